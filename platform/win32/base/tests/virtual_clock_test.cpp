// Sleep and timeGetTime under the test driver's virtual clock (this program switches it on
// before anything reads the environment).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "mmsystem.h"
#include "windows.h"

namespace {

const bool g_virtual = [] { return setenv("STARGLADE_CLOCK", "virtual", 1) == 0; }();

TEST(VirtualClock, MainThreadSleepAdvancesTheClockOnly) {
  ASSERT_TRUE(g_virtual);
  DWORD t0 = timeGetTime();
  Sleep(0);
  EXPECT_EQ(timeGetTime(), t0);
  Sleep(250);
  EXPECT_EQ(timeGetTime(), t0 + 250);
  Sleep(1);
  EXPECT_EQ(timeGetTime(), t0 + 251);

  // Another thread's Sleep really sleeps and leaves the clock alone.
  std::thread other([] { Sleep(5); });
  other.join();
  EXPECT_EQ(timeGetTime(), t0 + 251);
}

TEST(VirtualClock, FiniteWaitTimesOutInRealTime) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD t0 = timeGetTime();
  EXPECT_EQ(WaitForSingleObject(e, 20), WAIT_TIMEOUT);
  EXPECT_EQ(timeGetTime(), t0) << "a wait does not move the virtual clock";
  CloseHandle(e);
}

// A writer-like worker: woken by an event, it works for a while (spinning, so that only
// the settling can make the main thread wait for it) and counts the refills it made.
struct Writer {
  HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> refills{0};
  static DWORD WINAPI Run(LPVOID p) {
    Writer* w = static_cast<Writer*>(p);
    HANDLE both[2] = {w->wake, w->stop};
    while (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
      while (std::chrono::steady_clock::now() < until) {
      }
      ++w->refills;
    }
    return 0;
  }
};

TEST(VirtualClock, AdvanceWaitsForWokenWorkersToFinish) {
  Writer w;
  HANDLE t = CreateThread(nullptr, 0, Writer::Run, &w, 0, nullptr);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 3; ++i) {
    SetEvent(w.wake);
    Sleep(16);  // the next frame: the refill asked for has been made
    EXPECT_EQ(w.refills.load(), i);
  }
  SetEvent(w.stop);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  CloseHandle(t);
  CloseHandle(w.wake);
  CloseHandle(w.stop);
}

}  // namespace
