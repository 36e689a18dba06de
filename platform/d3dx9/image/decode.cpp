// Format recognition, the shared image allocation and whole-file reads.
#include "d3dx9/image/decode.h"

#include <cstdio>
#include <cstring>

#include "plat.h"

namespace d3dx {

// Picks a decoder from the first bytes of a file and supplies what decoders share: the size limits
// and the pixel buffer. ReadGameFile loads the bytes, which DecodeImage can then test against each
// signature in turn, with TGA as the fallback. AllocateImage repeats CheckImageSize, so a decoder
// may check early, before it trusts other fields, and still allocate through the same limits.
bool CheckImageSize(uint64_t width, uint64_t height, std::string* why) {
  if (width == 0 || height == 0) {
    *why = "image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  // The sides are tested first, so the product stays small enough not to overflow. 16384 x 4096 is
  // exactly the pixel limit and passes; one more row fails.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    *why = "image size " + std::to_string(width) + " x " + std::to_string(height) +
           " is beyond the loader's limit";
    return false;
  }
  return true;
}

bool AllocateImage(Image* img, uint64_t width, uint64_t height, std::string* why) {
  if (!CheckImageSize(width, height, why)) return false;
  img->width = uint32_t(width);
  img->height = uint32_t(height);
  img->argb.assign(size_t(width * height), 0);
  return true;
}

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* sig, size_t n) {
  return size >= n && memcmp(data, sig, n) == 0;
}

// A packed DIB starts with its info header, whose first field is its own size.
bool LooksLikeDib(const uint8_t* data, size_t size) {
  if (size < 4) return false;
  uint32_t hs = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                uint32_t(data[3]) << 24;
  // With no signature to go by, only these exact sizes count, a narrower set than the 40 to 124
  // that DecodeBmp takes after "BM".
  return hs == 12 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124;
}

}  // namespace

bool DecodeImage(const uint8_t* data, size_t size, Image* img, std::string* why) {
  if (size == 0) {
    *why = "file is empty";
    return false;
  }
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return DecodePng(data, size, img, why);
  if (StartsWith(data, size, "\xff\xd8\xff", 3)) return DecodeJpeg(data, size, img, why);
  if (StartsWith(data, size, "BM", 2) || LooksLikeDib(data, size))
    return DecodeBmp(data, size, img, why);
  if (StartsWith(data, size, "DDS ", 4)) return DecodeDds(data, size, img, why);
  // P1 and P4 are sent on as well, so that DecodePpm refuses them with a fitting reason and they
  // are not tried as TGA.
  if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6')
    return DecodePpm(data, size, img, why);
  // TGA has no signature: its header is checked field by field.
  return DecodeTga(data, size, img, why);
}

bool ReadGameFile(const char* gamePath, std::vector<uint8_t>* bytes, std::string* why) {
  if (!gamePath || !*gamePath) {
    *why = "no file name";
    return false;
  }
  std::string host = plat::HostPath(gamePath);
  FILE* f = fopen(host.c_str(), "rb");
  if (!f) {
    *why = "cannot open the file";
    return false;
  }
  // Failures before this point leave the caller's buffer as it was; later ones may leave part of
  // the file in it. An empty file succeeds with no bytes.
  bytes->clear();
  constexpr size_t kMaxFile = size_t(512) << 20;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes->size() + n > kMaxFile) {
      fclose(f);
      *why = "file is larger than the loader accepts";
      return false;
    }
    bytes->insert(bytes->end(), buf, buf + n);
  }
  // fread returns 0 both at the end and on an error, so the stream must be asked before it is
  // closed.
  bool err = ferror(f) != 0;
  fclose(f);
  if (err) {
    *why = "read error";
    return false;
  }
  return true;
}

}  // namespace d3dx
