// Portable pixmaps and greymaps: P2/P3 (text) and P5/P6 (binary), maxval up to 65535.
#include <cctype>

#include "d3dx9/image/decode.h"

namespace d3dx {
namespace {

// Reads a portable pixmap or greymap into opaque ARGB. Cursor walks the bytes, giving DecodePpm
// its three header numbers and, in the text kinds, every sample as well. Binary samples are
// instead addressed by index from where the header ended. Both kinds go through one `sample`
// lambda that scales to 8 bits. Text samples come in cursor order whatever index is passed, so
// they must be requested in file order.
struct Cursor {
  const uint8_t* d;
  size_t n, i;
  void Skip() {
    while (i < n) {
      if (d[i] == '#') {
        while (i < n && d[i] != '\n' && d[i] != '\r') ++i;
      } else if (isspace(d[i])) {
        ++i;
      } else {
        break;
      }
    }
  }
  // Fails at the end of the data, on a non-digit, or above 32 bits. The limit is tested after each
  // digit, so x cannot overflow however long the number is. The cursor stops on the byte right
  // after the last digit.
  bool Number(uint32_t* v) {
    Skip();
    if (i >= n || !isdigit(d[i])) return false;
    uint64_t x = 0;
    while (i < n && isdigit(d[i])) {
      x = x * 10 + (d[i++] - '0');
      if (x > 0xFFFFFFFFu) return false;
    }
    *v = uint32_t(x);
    return true;
  }
};

}  // namespace

bool DecodePpm(const uint8_t* data, size_t size, Image* img, std::string* why) {
  img->fileFormat = FileFormat::Ppm;
  char kind = size >= 2 ? char(data[1]) : 0;
  if (size < 2 || data[0] != 'P' || !(kind == '2' || kind == '3' || kind == '5' || kind == '6')) {
    *why = "unsupported portable image kind (only P2, P3, P5 and P6)";
    return false;
  }
  Cursor c{data, size, 2};
  uint32_t w, h, maxval;
  if (!c.Number(&w) || !c.Number(&h) || !c.Number(&maxval) || maxval == 0 || maxval > 65535) {
    *why = "portable image header is malformed";
    return false;
  }
  if (!CheckImageSize(w, h, why)) return false;
  bool colour = kind == '3' || kind == '6', text = kind == '2' || kind == '3';
  uint32_t channels = colour ? 3 : 1;
  size_t samples = size_t(w) * h * channels;
  // A 10 x 10 colour image has 300 samples, so a file under 300 bytes is refused before the pixels
  // are allocated.
  if (samples > size) {  // every sample takes at least a byte, in either form
    *why = "portable image data is truncated";
    return false;
  }
  if (!AllocateImage(img, w, h, why)) return false;
  uint32_t sampleBytes = maxval > 255 ? 2 : 1;
  if (!text) {
    if (c.i >= size || !isspace(data[c.i])) {
      *why = "portable image header is malformed";
      return false;
    }
    // Skip must not be used here: a first sample that happens to equal a space or '#' would be
    // swallowed.
    ++c.i;  // exactly one whitespace byte before the binary samples
    if (size - c.i < samples * sampleBytes) {
      *why = "portable image data is truncated";
      return false;
    }
  }
  auto sample = [&](size_t k, uint32_t* out) -> bool {
    uint32_t v;
    if (text) {
      if (!c.Number(&v)) return false;
    } else {
      const uint8_t* p = data + c.i + k * sampleBytes;
      // Two-byte samples are stored high byte first.
      v = sampleBytes == 2 ? uint32_t(p[0]) << 8 | p[1] : p[0];
    }
    // Values above maxval are clamped, which keeps the result within 255. Adding maxval / 2 rounds
    // to nearest: 50 of 100 gives (12750 + 50) / 100 = 128, where plain division gives 127.
    if (v > maxval) v = maxval;
    *out = uint32_t((uint64_t(v) * 255 + maxval / 2) / maxval);
    return true;
  };
  size_t k = 0;
  for (size_t p = 0; p < size_t(w) * h; ++p) {
    uint32_t rgb[3];
    for (uint32_t ch = 0; ch < channels; ++ch) {
      if (!sample(k++, &rgb[ch])) {
        *why = "portable image data is truncated or malformed";
        return false;
      }
    }
    // Greymaps read one sample per pixel and repeat it in all three channels.
    if (!colour) rgb[1] = rgb[2] = rgb[0];
    img->argb[p] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
  }
  img->srcFormat = colour ? srcfmt::X8R8G8B8 : srcfmt::L8;
  img->hasAlpha = false;
  return true;
}

}  // namespace d3dx
