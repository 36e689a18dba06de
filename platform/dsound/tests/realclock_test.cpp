// The mixer on the real clock: SDL's audio thread drives it, headless with the dummy driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dsound.h"
#include "dsound/mixer.h"
#include "testsupport/audio_capture.h"
#include "winbase.h"

namespace {

// A sound card is not needed: SDL's dummy driver unless the environment names another.
// Everything mixed goes to a capture file, read back by the test. The driver reads its
// switches once: set them before anything asks.
const std::string g_capturePath = [] {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return testsupport::CaptureAudio(false);
}();

// The captured stereo samples (after the 44-byte header).
std::vector<int16_t> ReadCapture() { return testsupport::CapturedSamples(); }

// The one-shot's samples: never 0, so the capture shows where it starts.
int16_t Sample(int i) { return int16_t(1000 + (i * 37) % 20000); }

TEST(RealClockMixer, PlaysAndNotifiesByItself) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds, nullptr));
  ASSERT_EQ(DS_OK, ds->SetCooperativeLevel(reinterpret_cast<HWND>(0x10), DSSCL_PRIORITY));
  constexpr int kFrames = 4410;  // 100 ms, mono at the device rate: copied as it is
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS;
  d.dwBufferBytes = kFrames * 2;
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, ds->CreateSoundBuffer(&d, &b, nullptr));
  void* p = nullptr;
  DWORD n = 0;
  ASSERT_EQ(DS_OK, b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
  ASSERT_EQ(DWORD(kFrames * 2), n);
  for (int i = 0; i < kFrames; ++i) static_cast<int16_t*>(p)[i] = Sample(i);
  ASSERT_EQ(DS_OK, b->Unlock(p, n, nullptr, 0));
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(DS_OK, b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
  HANDLE half = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DSBPOSITIONNOTIFY pts[2] = {{kFrames, half}, {DSBPN_OFFSETSTOP, stop}};
  ASSERT_EQ(DS_OK, notify->SetNotificationPositions(2, pts));

  // Nothing but the mixer's own thread moves the sound on: the test only waits, with room
  // for a machine that is busy with other work.
  const size_t before = ReadCapture().size();  // what was mixed before this play
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(half, 30000)) << "no notification at the middle";
  const double halfMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stop, 30000)) << "no notification at the end";
  RecordProperty("play_to_middle_ms", std::to_string(halfMs));
  printf("Play to the middle notification: %.1f ms (50 ms of sound)\n", halfMs);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(0u, status);
  DWORD play = 1;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(0u, play) << "a finished one-shot stands at its start";

  // The output holds the sound once, whole, on both sides, and nothing of it after.
  std::vector<int16_t> c = ReadCapture();
  size_t first = before & ~size_t(1);
  while (first < c.size() && c[first] == 0) ++first;
  ASSERT_LT(first, c.size()) << "the mixer did not run";
  first /= 2;
  ASSERT_GE(c.size() / 2, first + kFrames) << "the sound was cut short";
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(Sample(i), c[2 * (first + i)]) << "frame " << i;
    ASSERT_EQ(Sample(i), c[2 * (first + i) + 1]) << "frame " << i;
  }
  EXPECT_TRUE(std::all_of(c.begin() + long(2 * (first + kFrames)), c.end(),
                          [](int16_t s) { return s == 0; }));
  notify->Release();
  b->Release();
  CloseHandle(half);
  CloseHandle(stop);
  EXPECT_EQ(0u, ds->Release());
}

}  // namespace
