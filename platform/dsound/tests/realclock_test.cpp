// The mixer on the real clock: SDL's audio thread drives it, headless with the dummy driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "dsound.h"
#include "winbase.h"

namespace {

// A sound card is not needed: SDL's dummy driver unless the environment names another.
const bool g_env = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

TEST(RealClockMixer, PlaysAndNotifiesByItself) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds, nullptr));
  ASSERT_EQ(DS_OK, ds->SetCooperativeLevel(reinterpret_cast<HWND>(0x10), DSSCL_PRIORITY));
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS;
  d.dwBufferBytes = 4410 * 2;  // 100 ms
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, ds->CreateSoundBuffer(&d, &b, nullptr));
  IDirectSoundNotify* n = nullptr;
  ASSERT_EQ(DS_OK, b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)));
  HANDLE half = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DSBPOSITIONNOTIFY pts[2] = {{2205 * 2, half}, {DSBPN_OFFSETSTOP, stop}};
  ASSERT_EQ(DS_OK, n->SetNotificationPositions(2, pts));

  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  DWORD play = 0;
  while (play == 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
    b->GetCurrentPosition(&play, nullptr);
  }
  const double firstMixMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_NE(0u, play) << "the mixer did not run";
  RecordProperty("play_to_first_mix_ms", std::to_string(firstMixMs));
  printf("Play to first mix: %.1f ms\n", firstMixMs);
  // The one-shot reaches its middle and its end by itself.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(half, 5000));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stop, 5000));
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(0u, status);
  n->Release();
  b->Release();
  CloseHandle(half);
  CloseHandle(stop);
  EXPECT_EQ(0u, ds->Release());
}

}  // namespace
