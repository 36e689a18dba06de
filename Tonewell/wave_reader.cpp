// The WAVE reader: a RIFF/WAVE header, the "fmt " chunk right after it, then the chunks
// up to "data", each skipped by its own size (and its pad byte, when the file has one).
// Every size read from the file is checked against the bytes the file really holds.
#include <stdlib.h>
#include <string.h>

#include "tonewell_internal.h"

namespace tonewell {
namespace {

// The KSDATAFORMAT_SUBTYPE_PCM sub-format of an extensible format chunk.
const BYTE kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

DWORD Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24; }

bool ReadExact(FILE* f, void* p, size_t n) { return fread(p, 1, n, f) == n; }

// Bytes from the current position to the end of the file.
long long Remaining(FILE* f) {
  long long here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  long long end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0) return -1;
  return end - here;
}

bool Skip(FILE* f, long long n) {
  long long left = Remaining(f);
  return left >= n && fseeko(f, n, SEEK_CUR) == 0;
}

// A chunk's body of `size` bytes, and the pad byte that follows an odd size. Writers that
// leave the pad out are common: a zero byte is the pad; anything else already begins the next
// chunk (whose name is printable), and the end of the file ends the chunks.
bool SkipChunk(FILE* f, long long size, DWORD sizeField) {
  if (!Skip(f, size)) return false;
  if (!(sizeField & 1)) return true;
  const int c = fgetc(f);
  if (c == EOF || c == 0) return true;
  return fseeko(f, -1, SEEK_CUR) == 0;
}

// "RIFF", a size, "WAVE", "fmt ".
bool CheckRiffHeader(FILE* f) {
  BYTE h[16];
  return ReadExact(f, h, sizeof h) && memcmp(h, "RIFF", 4) == 0 &&
         memcmp(h + 8, "WAVE", 4) == 0 && memcmp(h + 12, "fmt ", 4) == 0;
}

// The format chunk, then the chunks up to "data"; the file is left at the first sample.
bool ReadWaveChunks(FILE* f, WAVEFORMATEX* format, DWORD* dataSize) {
  BYTE b[4];
  if (!ReadExact(f, b, 4)) return false;
  const DWORD fmtSize = Le32(b);
  if (fmtSize < 16) return false;  // the fields up to the sample size must all be there
  BYTE chunk[40] = {};
  const DWORD stored = fmtSize < sizeof chunk ? fmtSize : DWORD(sizeof chunk);
  if (!ReadExact(f, chunk, stored)) return false;
  memset(format, 0, sizeof *format);
  memcpy(format, chunk, stored < sizeof *format ? stored : sizeof *format);
  if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && stored >= 40 &&
      memcmp(chunk + 24, kPcmSubFormat, 16) == 0) {
    // Extensible PCM is plain PCM; the extension is not kept, so it is not claimed.
    format->wFormatTag = WAVE_FORMAT_PCM;
  }
  if (format->wFormatTag == WAVE_FORMAT_PCM) format->cbSize = 0;
  if (!SkipChunk(f, (long long)fmtSize - stored, fmtSize)) return false;
  for (;;) {
    BYTE h[8];
    if (!ReadExact(f, h, sizeof h)) return false;
    const DWORD size = Le32(h + 4);
    if (memcmp(h, "data", 4) == 0) {
      // A size that claims more than the file holds is cut to what is there.
      long long left = Remaining(f);
      if (left <= 0) return false;
      *dataSize = (long long)size > left ? DWORD(left) : size;
      // Whole frames only: a stream that wraps inside a frame would swap bytes or sides.
      if (format->nBlockAlign > 1) *dataSize -= *dataSize % format->nBlockAlign;
      return *dataSize > 0;
    }
    if (!SkipChunk(f, size, size)) return false;
  }
}

}  // namespace

int ReadWaveFile(const char* path, BYTE** data, DWORD* size, WAVEFORMATEX* format,
                 StreamData* stream) {
  FILE* local = nullptr;
  FILE** holder = stream ? &stream->file : &local;
  if (path) {
    *holder = fopen(path, "rb");
    if (!*holder) {
      Box("指定されたファイルがみつかりません", kCaption);
      return 0;
    }
  }
  FILE* f = *holder;
  DWORD dataSize = 0;
  const bool header = f && CheckRiffHeader(f);
  if (!header || !ReadWaveChunks(f, format, &dataSize)) {
    if (path) {
      TellUnusable(path, !header ? "not a WAVE file (no RIFF/WAVE header with the \"fmt \" chunk first)"
                                 : "a broken WAVE file (a bad format chunk, a chunk that runs past "
                                   "the end, or no samples)");
    }
    if (f) fclose(f);
    *holder = nullptr;
    return 0;
  }
  *size = dataSize;
  if (!data) return 1;
  BYTE* block = static_cast<BYTE*>(malloc(dataSize));
  bool ok = block && ReadExact(f, block, dataSize);
  fclose(f);
  *holder = nullptr;
  if (!ok) {
    if (path) TellUnusable(path, block ? "its samples cannot be read" : "too large to load");
    free(block);
    return 0;
  }
  *data = block;
  return 1;
}

}  // namespace tonewell
