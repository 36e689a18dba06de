// The Ogg Vorbis decoder library on libvorbisfile: whole files to PCM, and looping streams
// written into a sound library's stream record.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OggVorbis.h"
#include "Tonewell.h"
#include "plat.h"

namespace {

constexpr uint64_t kMaxDecodedBytes = 1ull << 30;  // a whole-file decode larger than this fails

size_t ReadCb(void* ptr, size_t size, size_t n, void* src) {
  return fread(ptr, size, n, static_cast<FILE*>(src));
}
int SeekCb(void* src, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<FILE*>(src), off_t(offset), whence);
}
long TellCb(void* src) { return long(ftello(static_cast<FILE*>(src))); }
// The file belongs to whoever opened it; ov_clear leaves it open.
const ov_callbacks kCallbacks = {ReadCb, SeekCb, nullptr, TellCb};

struct Decoder : OggStreamState {
  OggVorbis_File vf;
  int word = 2;       // bytes per sample
  int channels = 0;
  long rate = 0;
  bool failed = false;  // a decode error: the rest is silence
};

bool ModeWord(const char* call, int mode, int* word) {
  if (mode != OGG_MODE_8BIT && mode != OGG_MODE_16BIT) {
    plat::LogFailure(call, "mode %d: only 1 (8-bit) or 2 (16-bit) samples", mode);
    return false;
  }
  *word = mode;
  return true;
}

// Opens path as an Ogg Vorbis stream of at most two channels. 1, -1 (no file) or 0.
int Open(const char* call, const char* path, int word, FILE** file, OggVorbis_File* vf,
         WAVEFORMATEX* format) {
  *file = path ? plat::OpenGameFile(path, "rb") : nullptr;
  if (!*file) return -1;
  int r = ov_open_callbacks(*file, vf, nullptr, 0, kCallbacks);
  if (r < 0) {
    plat::LogFailure(call, "%s: not an Ogg Vorbis file (%d)", path, r);
    fclose(*file);
    *file = nullptr;
    return 0;
  }
  vorbis_info* vi = ov_info(vf, -1);
  if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < DSBFREQUENCY_MIN ||
      vi->rate > DSBFREQUENCY_MAX) {
    plat::LogFailure(call, "%s: %d channels at %ld Hz; mono or stereo only", path,
                     vi ? vi->channels : 0, vi ? vi->rate : 0);
    ov_clear(vf);
    fclose(*file);
    *file = nullptr;
    return 0;
  }
  memset(format, 0, sizeof *format);
  format->wFormatTag = WAVE_FORMAT_PCM;
  format->nChannels = WORD(vi->channels);
  format->nSamplesPerSec = DWORD(vi->rate);
  format->wBitsPerSample = WORD(word * 8);
  format->nBlockAlign = WORD(vi->channels * word);
  format->nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
  return 1;
}

// Decodes up to n bytes into out. Returns the bytes written, 0 at the end of the data, or
// -1 on an error (a changed format in a chained file counts as one). Holes are skipped.
long DecodeSome(OggVorbis_File* vf, int word, int channels, long rate, char* out, long n) {
  for (;;) {
    int link = 0;
    long r = ov_read(vf, out, int(std::min<long>(n, 1 << 20)), 0, word, word == 2 ? 1 : 0, &link);
    if (r == OV_HOLE) continue;
    if (r < 0) return -1;
    if (r > 0) {
      vorbis_info* vi = ov_info(vf, link);
      if (!vi || vi->channels != channels || vi->rate != rate) return -1;
    }
    return r;
  }
}

// The stream's fill function: decodes into each region, starting again from the beginning
// of the file at its end, so the music loops without a gap.
int Fill(void* r1, void* r2, DWORD n1, DWORD n2, StreamData* s) {
  Decoder* d = static_cast<Decoder*>(s->decoder);
  int total = 0;
  void* regions[2] = {r1, r2};
  DWORD sizes[2] = {r1 ? n1 : 0, r2 ? n2 : 0};
  for (int i = 0; i < 2; ++i) {
    char* out = static_cast<char*>(regions[i]);
    long left = long(sizes[i]);
    bool restarted = false;  // guards a file that yields nothing after a restart
    while (left > 0 && !d->failed) {
      long r = DecodeSome(&d->vf, d->word, d->channels, d->rate, out, left);
      if (r > 0) {
        out += r;
        left -= r;
        total += int(r);
        s->readPos += DWORD(r);
        restarted = false;
        continue;
      }
      if (r == 0 && !restarted && ov_pcm_seek(&d->vf, 0) == 0) {
        restarted = true;
        s->readPos = 0;
        continue;
      }
      plat::LogFailure("OggFillFn", "decoding failed; the stream goes on silent");
      d->failed = true;
    }
    if (left > 0) memset(out, d->word == 1 ? 0x80 : 0, size_t(left));
  }
  return total;
}

}  // namespace

WIN_EXTERN_C int LoadOggVorbisFile(const char* path, int mode, BYTE** data, DWORD* size,
                                   WAVEFORMATEX* format) {
  const char* call = "LoadOggVorbisFile";
  int word;
  if (!data || !size || !format) {
    plat::LogFailure(call, "null out-pointer");
    return 0;
  }
  if (!ModeWord(call, mode, &word)) return 0;
  FILE* file;
  OggVorbis_File vf;
  WAVEFORMATEX f;
  int r = Open(call, path, word, &file, &vf, &f);
  if (r <= 0) return r;
  vorbis_info* vi = ov_info(&vf, -1);
  const int channels = vi->channels;
  const long rate = vi->rate;
  // Grow as decoded: the stream's own length claims are not trusted for the allocation.
  size_t cap = 1 << 16, used = 0;
  char* block = static_cast<char*>(malloc(cap));
  bool ok = block != nullptr;
  while (ok) {
    if (cap - used < 4096) {
      if (cap >= kMaxDecodedBytes) {
        plat::LogFailure(call, "%s decodes to more than %llu bytes", path,
                         (unsigned long long)kMaxDecodedBytes);
        ok = false;
        break;
      }
      char* bigger = static_cast<char*>(realloc(block, cap * 2));
      if (!bigger) {
        ok = false;
        break;
      }
      block = bigger;
      cap *= 2;
    }
    long got = DecodeSome(&vf, word, channels, rate, block + used, long(cap - used));
    if (got < 0) {
      plat::LogFailure(call, "%s: corrupt audio data", path);
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      used += size_t(got);
    }
  }
  ov_clear(&vf);
  fclose(file);
  if (ok && used < f.nBlockAlign) {
    plat::LogFailure(call, "%s holds no audio", path);
    ok = false;
  }
  if (!ok) {
    free(block);
    return 0;
  }
  *data = reinterpret_cast<BYTE*>(block);
  *size = DWORD(used - used % f.nBlockAlign);
  *format = f;
  return 1;
}

WIN_EXTERN_C int LoadOggVorbisFileEx(const char* path, int mode, StreamData* stream,
                                     WAVEFORMATEX* format) {
  const char* call = "LoadOggVorbisFileEx";
  int word;
  if (!stream || !format) {
    plat::LogFailure(call, "null argument");
    return 0;
  }
  if (!ModeWord(call, mode, &word)) return 0;
  Decoder* d = new (std::nothrow) Decoder();
  if (!d) return 0;
  FILE* file;
  int r = Open(call, path, word, &file, &d->vf, format);
  if (r <= 0) {
    delete d;
    return r;
  }
  d->fill = Fill;
  d->word = word;
  d->channels = format->nChannels;
  d->rate = long(format->nSamplesPerSec);
  stream->file = file;
  stream->decoder = d;
  stream->readPos = 0;
  return 1;
}

WIN_EXTERN_C void DeleteOggStream(StreamData* stream) {
  if (!stream || !stream->decoder) return;
  Decoder* d = static_cast<Decoder*>(stream->decoder);
  ov_clear(&d->vf);
  delete d;
  if (stream->file) fclose(stream->file);
  stream->file = nullptr;
  stream->decoder = nullptr;
}
