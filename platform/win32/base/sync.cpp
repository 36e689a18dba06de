// Errors, events, waits and CloseHandle.
//
// Waits use one lock and one condition for the whole table, so a wait for all objects
// takes them all at once or none. A finite time-out is measured in real time, also under
// the test driver's virtual clock: the objects waited for are signalled by other threads
// (the mixer signals stream notifications as the virtual clock advances), and a wait that
// only the virtual clock could end would stop the thread that advances it.
#include <chrono>
#include <map>

#include "handles.h"
#include "plat.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// Process-local names of events, to their objects (guarded by base::Lock()).
std::map<std::string, std::weak_ptr<base::Object>>& EventNames() {
  static auto* names = new std::map<std::string, std::weak_ptr<base::Object>>;
  return *names;
}

BOOL SetEventState(HANDLE h, bool state, const char* call) {
  std::lock_guard<std::mutex> g(base::Lock());
  std::shared_ptr<base::Object> obj = base::LookupLocked(h);
  if (!obj || obj->kind != base::Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    plat::LogFailure(call, "not an event handle (%p)", h);
    return FALSE;
  }
  obj->signalled = state;
  if (state) base::Changed().notify_all();
  return TRUE;
}

}  // namespace

WIN_EXTERN_C_BEGIN

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::shared_ptr<base::Object> obj;
  {
    std::lock_guard<std::mutex> g(base::Lock());
    obj = base::RemoveLocked(hObject);
  }
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    plat::LogFailure("CloseHandle", "not an open handle (%p)", hObject);
    return FALSE;
  }
  return TRUE;  // obj (and a named mutex's lock) goes when the last user lets go
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName) {
  std::shared_ptr<base::Object> obj;
  bool existed = false;
  if (lpName != nullptr && *lpName != '\0') {
    std::lock_guard<std::mutex> g(base::Lock());
    auto& names = EventNames();
    auto it = names.find(lpName);
    if (it != names.end()) obj = it->second.lock();  // a name lives while its object does
    if (obj) {
      existed = true;
    } else {
      obj = std::make_shared<base::Object>(base::Kind::Event);
      obj->name = lpName;
      obj->manualReset = bManualReset != FALSE;
      obj->signalled = bInitialState != FALSE;
      names[lpName] = obj;
    }
  } else {
    obj = std::make_shared<base::Object>(base::Kind::Event);
    obj->manualReset = bManualReset != FALSE;
    obj->signalled = bInitialState != FALSE;
  }
  HANDLE h = base::Insert(obj);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    plat::LogFailure("CreateEventA", "handle table full");
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL WINAPI SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true, "SetEvent"); }
BOOL WINAPI ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false, "ResetEvent"); }

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  std::lock_guard<std::mutex> g(base::Lock());
  std::shared_ptr<base::Object> obj = base::LookupLocked(hMutex);
  if (!obj || obj->kind != base::Kind::Mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    plat::LogFailure("ReleaseMutex", "not a mutex handle (%p)", hMutex);
    return FALSE;
  }
  if (obj->owner != base::CurrentThreadId() || obj->recursion == 0) {
    SetLastError(ERROR_NOT_OWNER);
    plat::LogFailure("ReleaseMutex", "the calling thread does not own the mutex");
    return FALSE;
  }
  if (--obj->recursion == 0) {
    obj->owner = 0;
    base::Changed().notify_all();
  }
  return TRUE;
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  const char* call = nCount == 1 ? "WaitForSingleObject" : "WaitForMultipleObjects";
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    plat::LogFailure(call, "%u handles", unsigned(nCount));
    return WAIT_FAILED;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  const DWORD tid = base::CurrentThreadId();

  std::unique_lock<std::mutex> lock(base::Lock());
  // The objects are held for the whole wait: closing a handle meanwhile does not end it.
  std::shared_ptr<base::Object> objs[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    objs[i] = base::LookupLocked(lpHandles[i]);
    if (!objs[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      plat::LogFailure(call, "handle %u (%p) is not open", unsigned(i), lpHandles[i]);
      return WAIT_FAILED;
    }
    if (bWaitAll)
      for (DWORD j = 0; j < i; ++j)
        if (objs[j] == objs[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          plat::LogFailure(call, "the same object twice in a wait for all");
          return WAIT_FAILED;
        }
  }
  for (;;) {
    if (bWaitAll) {
      bool all = true;
      for (DWORD i = 0; i < nCount && all; ++i) all = base::ReadyLocked(*objs[i], tid);
      if (all) {
        for (DWORD i = 0; i < nCount; ++i) base::ConsumeLocked(*objs[i], tid);
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < nCount; ++i)
        if (base::ReadyLocked(*objs[i], tid)) {
          base::ConsumeLocked(*objs[i], tid);
          return WAIT_OBJECT_0 + i;
        }
    }
    if (dwMilliseconds == 0) return WAIT_TIMEOUT;
    const base::WaitRecord record{objs, nCount, bWaitAll != FALSE, tid};
    const bool worker = base::IsWorkerThread();
    if (worker) base::BeginIdleLocked(&record);
    if (dwMilliseconds == INFINITE) {
      base::Changed().wait(lock);
    } else if (base::Changed().wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: a signal may have come with the time-out.
      dwMilliseconds = 0;
    }
    if (worker) base::EndIdleLocked(&record);
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

WIN_EXTERN_C_END
