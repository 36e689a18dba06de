// Threads and Sleep.
//
// A thread runs detached; its handle is signalled when the start routine returns, and
// closing the handle while the thread runs is fine (the thread keeps its object).
//
// Sleep under the test driver's virtual clock: on the process's main thread it advances
// the clock by the time asked and returns at once; on any other thread it sleeps in real
// time and leaves the clock alone, so that only the main thread's course moves the clock
// and runs stay deterministic. Sleep(0) gives up the rest of the time slice in both modes.
// Each advance of the virtual clock lets the worker threads settle first (settle.cpp).
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "handles.h"
#include "plat.h"

namespace {

struct Start {
  std::shared_ptr<base::Object> obj;
  LPTHREAD_START_ROUTINE routine;
  LPVOID param;
};

void* ThreadMain(void* arg) {
  Start* start = static_cast<Start*>(arg);
  std::shared_ptr<base::Object> obj = std::move(start->obj);
  LPTHREAD_START_ROUTINE routine = start->routine;
  LPVOID param = start->param;
  delete start;
  base::MarkWorkerThread();
  {
    std::lock_guard<std::mutex> g(base::Lock());
    obj->threadId = base::CurrentThreadId();
    base::Changed().notify_all();
  }
  DWORD code = routine(param);
  std::lock_guard<std::mutex> g(base::Lock());
  obj->exitCode = code;
  obj->signalled = true;
  base::WorkerEndedLocked();
  return nullptr;
}

void SettleOnAdvance(void*, uint64_t) { base::SettleWorkers(); }

bool OnMainThread() { return base::CurrentThreadId() == DWORD(getpid()); }

void RealSleep(DWORD ms) {
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

WIN_EXTERN_C_BEGIN

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (lpStartAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    plat::LogFailure("CreateThread", "no start routine");
    return nullptr;
  }
  if (dwCreationFlags & ~DWORD(STACK_SIZE_PARAM_IS_A_RESERVATION)) {
    // CREATE_SUSPENDED would need ResumeThread, which nothing calls.
    SetLastError(ERROR_INVALID_PARAMETER);
    plat::LogFailure("CreateThread", "creation flags 0x%x not supported", unsigned(dwCreationFlags));
    return nullptr;
  }
  auto obj = std::make_shared<base::Object>(base::Kind::Thread);
  HANDLE h = base::Insert(obj);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    plat::LogFailure("CreateThread", "handle table full");
    return nullptr;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize != 0) {
    size_t size = dwStackSize < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : dwStackSize;
    size = (size + 65535) & ~size_t(65535);
    pthread_attr_setstacksize(&attr, size);
  }
  if (plat::Driver().virtualClock) {
    static std::once_flag listening;
    std::call_once(listening, [] { plat::AddClockListener(SettleOnAdvance, nullptr); });
  }
  Start* start = new Start{obj, lpStartAddress, lpParameter};
  {
    std::lock_guard<std::mutex> g(base::Lock());
    base::WorkerStartedLocked();
  }
  pthread_t thread;
  int err = pthread_create(&thread, &attr, ThreadMain, start);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete start;
    {
      std::lock_guard<std::mutex> g(base::Lock());
      base::WorkerEndedLocked();
      base::RemoveLocked(h);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    plat::LogFailure("CreateThread", "%s", strerror(err));
    return nullptr;
  }
  // The identifier is the new thread's own; wait the moment it takes to report it.
  std::unique_lock<std::mutex> lock(base::Lock());
  base::Changed().wait(lock, [&] { return obj->threadId != 0; });
  if (lpThreadId) *lpThreadId = obj->threadId;
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  std::lock_guard<std::mutex> g(base::Lock());
  std::shared_ptr<base::Object> obj = base::LookupLocked(hThread);
  if (!obj || obj->kind != base::Kind::Thread || lpExitCode == nullptr) {
    SetLastError(obj ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    plat::LogFailure("GetExitCodeThread", "not a thread handle (%p)", hThread);
    return FALSE;
  }
  *lpExitCode = obj->exitCode;
  return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) { return base::CurrentThreadId(); }

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  const bool virtualClock = plat::Driver().virtualClock;
  if (virtualClock && OnMainThread()) {
    if (dwMilliseconds == INFINITE) {
      for (;;) pause();
    }
    plat::AdvanceVirtualClock(uint64_t(dwMilliseconds) * 1000);
    return;
  }
  // A worker asleep counts as idle for the virtual clock.
  const bool worker = virtualClock && base::IsWorkerThread();
  if (worker) {
    std::lock_guard<std::mutex> g(base::Lock());
    base::BeginIdleLocked(nullptr);
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  RealSleep(dwMilliseconds);
  if (worker) {
    std::lock_guard<std::mutex> g(base::Lock());
    base::EndIdleLocked(nullptr);
  }
}

WIN_EXTERN_C_END
