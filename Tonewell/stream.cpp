// Streaming: a two-second buffer whose halves a writer thread refills, one second ahead of
// the play cursor, from a WAVE file or from the Ogg decoder.
#include <string.h>

#include "OggVorbis.h"
#include "tonewell_internal.h"

namespace {

constexpr DWORD kStreamFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY |
                               DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2 |
                               DSBCAPS_LOCDEFER;

void Zero(StreamData* s) { memset(s, 0, sizeof *s); }

// Closes the source as ReleaseStreamData does: the decoder's stream, or the WAVE file.
void CloseSource(StreamData* s) {
  if (s->decoder) {
    DeleteOggStream(s);
  } else if (s->file) {
    fclose(s->file);
  }
  s->file = nullptr;
  s->decoder = nullptr;
}

// Fills one region from the WAVE data, going on from its first sample at its end. The data
// start is where the file stands less the bytes read since it.
void FillFromWave(BYTE* out, DWORD len, StreamData* s, BYTE silence) {
  while (len > 0) {
    if (s->readPos >= s->dataSize) {
      if (fseeko(s->file, -(off_t)s->readPos, SEEK_CUR) != 0) break;
      s->readPos = 0;
    }
    DWORD n = s->dataSize - s->readPos;
    if (n > len) n = len;
    size_t got = fread(out, 1, n, s->file);
    s->readPos += DWORD(got);
    out += got;
    len -= DWORD(got);
    if (got < n) break;  // the file shrank under us: silence for the rest
  }
  if (len > 0) memset(out, silence, len);
}

// Refills half 0 or 1; the number of bytes locked, 0 on failure.
DWORD WriteFunc(int half, StreamData* s, bool ogg) {
  if (!s->buffer) return 0;
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (FAILED(s->buffer->Lock(DWORD(half) * s->halfSize, s->halfSize, &p1, &n1, &p2, &n2, 0))) {
    tonewell::Box("サウンドバッファのロックに失敗しました", tonewell::kCaption);
    return 0;
  }
  if (ogg) {
    s->decoder->fill(p1, p2, n1, n2, s);
  } else {
    WAVEFORMATEX f;
    DWORD written = 0;
    BYTE silence = 0;
    if (SUCCEEDED(s->buffer->GetFormat(&f, sizeof f, &written)) && f.wBitsPerSample == 8)
      silence = 0x80;
    FillFromWave(static_cast<BYTE*>(p1), n1, s, silence);
    if (p2) FillFromWave(static_cast<BYTE*>(p2), n2, s, silence);
  }
  s->buffer->Unlock(p1, n1, p2, n2);
  return n1 + n2;
}

DWORD WINAPI StreamThreadProc(LPVOID param) {
  StreamData* s = static_cast<StreamData*>(param);
  const bool ogg = s->decoder != nullptr;
  for (;;) {
    DWORD r = WaitForMultipleObjects(3, s->events, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) {
      WriteFunc(1, s, ogg);
    } else if (r == WAIT_OBJECT_0 + 1) {
      WriteFunc(0, s, ogg);
    } else {
      return 1;
    }
  }
}

}  // namespace

WIN_EXTERN_C int CreateStreamSoundBuffer(IDirectSound8* device, StreamData* s, const char* path) {
  if (!s) return 0;
  Zero(s);
  const size_t len = path ? strlen(path) : 0;
  const bool ogg = len > 0 && (path[len - 1] == 'g' || path[len - 1] == 'G');
  WAVEFORMATEX format;
  if (ogg) {
    int r = LoadOggVorbisFileEx(path, OGG_MODE_16BIT, s, &format);
    if (r == -1 || r == 0) {
      tonewell::Box(r == -1 ? "指定されたファイルがみつかりません"
                            : "Oggファイルの情報を取得できませんでした",
                    tonewell::kCaption);
      Zero(s);
      return 0;
    }
  } else if (!tonewell::ReadWaveFile(path ? path : "", nullptr, &s->dataSize, &format, s)) {
    tonewell::Box("ファイルフォーマットが違います", tonewell::kCaption);
    Zero(s);
    return 0;
  }
  s->halfSize = format.nAvgBytesPerSec;

  const char* failure = nullptr;
  IDirectSoundNotify* notify = nullptr;
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = kStreamFlags;
  desc.dwBufferBytes = 2 * s->halfSize;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* plain = nullptr;
  if (s->halfSize > DSBSIZE_MAX / 2 || !device ||
      FAILED(device->CreateSoundBuffer(&desc, &plain, nullptr))) {
    failure = "バッファの作成に失敗しました";
  } else {
    HRESULT hr = plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&s->buffer));
    plain->Release();
    if (FAILED(hr)) {
      s->buffer = nullptr;
      failure = "IDirectSoundBUffer8インターフェイスの取得に失敗しました";
    } else if (FAILED(s->buffer->QueryInterface(IID_IDirectSoundNotify,
                                                reinterpret_cast<void**>(&notify)))) {
      failure = "IDirectSoundNotify8インターフェイスの取得に失敗";
    } else {
      for (HANDLE& e : s->events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
      DSBPOSITIONNOTIFY points[3] = {
          {DWORD(float(s->halfSize) * 0.2f), s->events[0]},
          {DWORD(float(s->halfSize) * 1.2f), s->events[1]},
          {DSBPN_OFFSETSTOP, s->events[2]},
      };
      if (!s->events[0] || !s->events[1] || !s->events[2] ||
          FAILED(notify->SetNotificationPositions(3, points)))
        failure = "イベントの設定に失敗しました";
    }
  }
  if (notify) notify->Release();
  if (!failure) return 1;

  tonewell::Box(failure, tonewell::kCaption);
  for (HANDLE e : s->events)
    if (e) CloseHandle(e);
  if (s->buffer) s->buffer->Release();
  CloseSource(s);
  Zero(s);
  return 0;
}

WIN_EXTERN_C int CreateWriteFuncThread(StreamData* s) {
  if (!s) return 0;
  WriteFunc(0, s, s->decoder != nullptr);
  s->thread = CreateThread(nullptr, 0, StreamThreadProc, s, 0, &s->threadId);
  if (!s->thread) {
    tonewell::Box("スレッドの作成に失敗しました", tonewell::kCaption);
    return 0;
  }
  return 1;
}

WIN_EXTERN_C void ReleaseStreamData(StreamData* s) {
  if (!s) return;
  if (s->buffer) {
    DWORD status = 0;
    if (SUCCEEDED(s->buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING))
      s->buffer->Stop();  // its stop notification ends the writer thread
  }
  if (s->thread) {
    // A stream that never played gets no stop notification: signal the stop event here, and
    // wait until the thread has left before anything it uses goes away.
    if (s->events[2]) SetEvent(s->events[2]);
    WaitForSingleObject(s->thread, INFINITE);
    CloseHandle(s->thread);
    s->thread = nullptr;
  }
  if (s->buffer) {
    s->buffer->Release();
    s->buffer = nullptr;
  }
  for (HANDLE& e : s->events) {
    if (e) CloseHandle(e);
    e = nullptr;
  }
  CloseSource(s);
}
