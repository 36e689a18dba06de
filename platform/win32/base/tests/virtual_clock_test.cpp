// Sleep and timeGetTime under the test driver's virtual clock (this program switches it on
// before anything reads the environment).
#include <gtest/gtest.h>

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

}  // namespace
