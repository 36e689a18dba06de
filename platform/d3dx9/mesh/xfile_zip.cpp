// The compressed .x forms: after the 16-byte header, a DWORD with the size of the whole
// uncompressed file (header included), then blocks of a WORD uncompressed size, a WORD
// compressed size and the compressed block: the signature "CK" and a raw deflate stream that
// may refer back into the previous 32 KB of output. Every size is checked against the bytes
// left and the declared total before anything is inflated.
#include <zlib.h>

#include <algorithm>

#include "d3dx9/mesh/xfile.h"
#include "d3dx9/mesh/xfile_tokens.h"

namespace d3dx {
namespace {

constexpr size_t kWindow = 32768;

struct Inflater {
  z_stream z{};
  bool ok = false;
  Inflater() { ok = inflateInit2(&z, -15) == Z_OK; }
  ~Inflater() { if (ok) inflateEnd(&z); }
};

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

bool InflateXFile(const uint8_t* p, size_t n, std::vector<char>* out, std::string* why) {
  out->clear();
  if (n < 4) { *why = "compressed .x: the file ends before its uncompressed size"; return false; }
  uint32_t total = Le16(p) | Le16(p + 2) << 16;
  if (total < 16) { *why = "compressed .x: uncompressed size " + std::to_string(total) + " is smaller than the header"; return false; }
  if (total > kMaxXFileBytes) {
    *why = "compressed .x: uncompressed size " + std::to_string(total) + " is larger than the loader accepts";
    return false;
  }
  size_t want = total - 16;
  // Deflate cannot expand more than about 1032 to 1: a larger claim is a lie, not a reason
  // to reserve memory.
  out->reserve(std::min<uint64_t>(want, uint64_t(n) * 1032));
  Inflater inf;
  if (!inf.ok) { *why = "compressed .x: cannot start the decompressor"; return false; }
  size_t off = 4;
  for (uint32_t block = 0; out->size() < want; ++block) {
    std::string at = "compressed .x, block " + std::to_string(block) + ": ";
    if (n - off < 4) {
      *why = at + "the file ends with " + std::to_string(out->size()) + " of " + std::to_string(want) + " bytes decompressed";
      return false;
    }
    uint32_t usize = Le16(p + off), csize = Le16(p + off + 2);
    off += 4;
    if (usize == 0 || usize > want - out->size()) {
      *why = at + "uncompressed size " + std::to_string(usize) + " does not fit the " +
             std::to_string(want - out->size()) + " bytes still to come";
      return false;
    }
    if (csize < 3 || csize > n - off) {
      *why = at + "compressed size " + std::to_string(csize) + " does not fit the " + std::to_string(n - off) + " bytes left";
      return false;
    }
    if (p[off] != 'C' || p[off + 1] != 'K') { *why = at + "no 'CK' signature"; return false; }
    if (inflateReset(&inf.z) != Z_OK) { *why = at + "cannot reset the decompressor"; return false; }
    if (!out->empty()) {
      size_t dict = std::min(kWindow, out->size());
      inflateSetDictionary(&inf.z, reinterpret_cast<const Bytef*>(out->data() + out->size() - dict), uInt(dict));
    }
    // The compressed size counts the signature; a writer that counts only the deflate data
    // is recognised by where the deflate stream ends.
    size_t avail = std::min<size_t>(csize, n - off - 2);
    size_t start = out->size();
    out->resize(start + usize);
    inf.z.next_in = const_cast<Bytef*>(p + off + 2);
    inf.z.avail_in = uInt(avail);
    inf.z.next_out = reinterpret_cast<Bytef*>(out->data() + start);
    inf.z.avail_out = uInt(usize);
    int rc = inflate(&inf.z, Z_FINISH);
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
      *why = at + "corrupt deflate data (" + (inf.z.msg ? inf.z.msg : "bad stream") + ")";
      return false;
    }
    if (rc != Z_STREAM_END) {
      *why = inf.z.avail_out == 0 ? at + "inflates to more than its " + std::to_string(usize) + " bytes"
                                  : at + "the deflate data ends early";
      return false;
    }
    if (inf.z.avail_out != 0) {
      *why = at + "inflates to " + std::to_string(usize - inf.z.avail_out) + " bytes, its header says " + std::to_string(usize);
      return false;
    }
    size_t used = avail - inf.z.avail_in;
    if (used + 2 == csize) {
      off += csize;
    } else if (used == csize) {
      off += 2 + csize;
    } else {
      *why = at + "compressed size " + std::to_string(csize) + " does not match its " + std::to_string(used) + " bytes of deflate data";
      return false;
    }
  }
  if (off != n) {
    *why = "compressed .x: " + std::to_string(n - off) + " bytes after the last block";
    return false;
  }
  return true;
}

}  // namespace d3dx
