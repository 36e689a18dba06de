// Events, waits, threads and handles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "mmsystem.h"
#include "windows.h"

namespace {

// Owns a handle and closes it at the end of the scope, also when an ASSERT leaves the test early.
// Do not copy one: both copies would close the same handle.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE v) : h(v) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  // Lets the wrapper go straight into API calls and HANDLE arrays; ownership stays with the
  // wrapper.
  operator HANDLE() const { return h; }
};

TEST(Events, ManualResetStaysSignalledAutoResetWakesOneWait) {
  Handle manual(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  Handle autoReset(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  ASSERT_NE(manual.h, nullptr);
  ASSERT_NE(autoReset.h, nullptr);

  // A timeout of 0 only polls, so the state can be checked without blocking.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  // Initially signalled; the first wait consumes it.
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
  SetEvent(autoReset);
  SetEvent(autoReset);  // not counted: still one wake-up
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
}

// e2 is set before e1, yet index 1 is reported first: position in the array decides, not the order
// of signalling. As the events are auto-reset, each successful wait uses up one, giving 1, then 2,
// then a timeout.
TEST(Events, WaitAnyGivesLowestSignalledIndexAndConsumesOnlyThatOne) {
  Handle e0(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle e1(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle e2(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE all[3] = {e0, e1, e2};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(e2);
  SetEvent(e1);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Events, WaitAllTakesAllOrNothing) {
  Handle a(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE both[2] = {a, b};
  // Only a is set, so the wait for both must time out without touching it. The single wait that
  // follows proves a is still signalled and also consumes it, which is why a is set again below.
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a failed wait-all consumed a";
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  // A wait for all refuses an array that names the same object twice.
  HANDLE twice[2] = {a, a};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Events, FiniteTimeoutExpiresAndInfiniteWaitWakesOnSignal) {
  Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
  // Only the lower bound is checked, since a loaded machine may wake the thread late.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));

  Handle other(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // The delay gives the main thread time to block first. If it has not, the result is the same,
  // because the event stays signalled until a wait takes it.
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(e);
  });
  HANDLE pair[2] = {other, e};
  EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  // The thread uses e by reference, so it must end before e is closed.
  setter.join();
}

TEST(Handles, NullClosedAndStaleHandlesFailTheWindowsWay) {
  // Cleared first so that a code left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // A raw handle, because the test closes it itself and then goes on using the stale value.
  HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(e));
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(e));
  EXPECT_FALSE(CloseHandle(e));

  // A new object in the freed slot is not reached through the old handle.
  Handle fresh(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  EXPECT_NE(fresh.h, e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);

  // One bad handle among good ones fails the whole wait (the empty events of a failed
  // stream record).
  HANDLE mixed[3] = {fresh, nullptr, nullptr};
  // fresh is signalled and comes first, so a wait that looked at the handles one by one could
  // return index 0; the whole array has to be validated before that.
  EXPECT_EQ(WaitForMultipleObjects(3, mixed, FALSE, INFINITE), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ResetEvent(INVALID_HANDLE_VALUE));
}

TEST(Handles, NamedEventsAreSharedWithinTheProcess) {
  Handle a(CreateEventA(nullptr, TRUE, FALSE, "stream-ready"));
  // A successful creation must also set the last error, since that is how a caller tells a new
  // event from an existing one.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // Asks for auto-reset, but the name exists and the request is ignored. Setting a and waiting on
  // b shows that both handles reach one object, and the second wait succeeds only if it is
  // manual-reset.
  Handle b(CreateEventA(nullptr, FALSE, FALSE, "stream-ready"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "the first creator's reset mode holds";
}

// Returns its own thread id as the exit code so the test can compare it with the id from
// CreateThread; 0 marks a failed wait.
DWORD WINAPI Worker(LPVOID param) {
  HANDLE go = static_cast<HANDLE>(param);
  return WaitForSingleObject(go, INFINITE) == WAIT_OBJECT_0 ? GetCurrentThreadId() : 0;
}

TEST(Threads, HandleIsSignalledWhenTheThreadEnds) {
  Handle go(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  DWORD id = 0;
  Handle t(CreateThread(nullptr, 0, Worker, go.h, 0, &id));
  ASSERT_NE(t.h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  // The worker cannot finish before go is set, so the checks of the running state have to come
  // before SetEvent.
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);

  SetEvent(go);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, id) << "the id handed out is the thread's own GetCurrentThreadId";
}

TEST(Threads, ClosingTheHandleOfARunningThreadIsFine) {
  Handle go(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // Static, so it outlives the test even if the thread runs late, and the lambda can use it
  // without a capture, which it needs to convert to a plain function pointer.
  static std::atomic<int> ran{0};
  auto body = [](LPVOID p) -> DWORD {
    WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    ran = 1;
    return 0;
  };
  HANDLE t = CreateThread(nullptr, 64 * 1024, body, go.h, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(CloseHandle(t));
  SetEvent(go);
  // With the handle closed there is nothing to wait on, so the flag is polled. The limit of 2000
  // rounds turns a thread that never runs into a failed check, not a hang.
  for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ran.load(), 1);
  // Suspended creation is refused outright, so body does not run a second time.
  EXPECT_EQ(CreateThread(nullptr, 0, body, go.h, CREATE_SUSPENDED, nullptr), nullptr);
}

// A new thread starts with 0, and the 99 it sets must not replace the 1234 of the main thread.
TEST(Threads, LastErrorBelongsToEachThread) {
  SetLastError(1234);
  std::thread other([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(99);
  });
  other.join();
  EXPECT_EQ(GetLastError(), 1234u);
}

TEST(Time, RealClockAdvancesAndPeriodsAreChecked) {
  DWORD t0 = timeGetTime();
  Sleep(15);
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFA to 9 is
  // 15.
  DWORD elapsed = timeGetTime() - t0;
  EXPECT_GE(elapsed, 15u);
  EXPECT_EQ(timeBeginPeriod(1), MMRESULT(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), MMRESULT(TIMERR_NOERROR));
  EXPECT_EQ(timeBeginPeriod(0), MMRESULT(TIMERR_NOCANDO));
  EXPECT_EQ(timeEndPeriod(0), MMRESULT(TIMERR_NOCANDO));
}

}  // namespace
