// The one handle table of the base services: events, threads and mutexes, each a waitable
// object behind a handle that carries a generation, so a closed (stale) handle never
// reaches a newer object in the same slot.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "winbase.h"

namespace base {

enum class Kind { Event, Thread, Mutex };

// Every field below the kind is guarded by Lock(); whoever changes what a waiter could see
// calls Changed().notify_all() before unlocking.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;

  // Events: signalled state and reset mode; threads: signalled once the thread has ended.
  bool signalled = false;
  bool manualReset = false;
  std::string name;  // named events (process-local)

  // Threads.
  DWORD threadId = 0;
  DWORD exitCode = STILL_ACTIVE;

  // Mutexes: the owning thread (0: none) and how often it has acquired the mutex.
  DWORD owner = 0;
  unsigned recursion = 0;
};

std::mutex& Lock();
std::condition_variable& Changed();

// A new handle for obj (never null, never INVALID_HANDLE_VALUE); null when the table is full.
HANDLE Insert(std::shared_ptr<Object> obj);
// The object behind a live handle, or null (caller holds Lock()).
std::shared_ptr<Object> LookupLocked(HANDLE h);
// Takes the handle out of the table; the object lives on while anyone still uses it.
std::shared_ptr<Object> RemoveLocked(HANDLE h);

// The calling thread's identifier (the kernel's thread id).
DWORD CurrentThreadId();

// Whether a wait by thread tid on obj would be satisfied now, and the effect of a satisfied
// wait (an automatic event resets, a mutex is acquired). Caller holds Lock().
bool ReadyLocked(const Object& obj, DWORD tid);
void ConsumeLocked(Object& obj, DWORD tid);

// ---------------------------------------------------------------- worker threads (settle.cpp)
// Under the virtual clock each advance of the clock waits (a short while at most) until every
// thread made by CreateThread is idle again: blocked in a wait that nothing satisfies, in
// Sleep, or ended. All but SettleWorkers() are called with Lock() held.
struct WaitRecord {
  const std::shared_ptr<Object>* objs;
  DWORD count;
  bool all;
  DWORD tid;
};
void MarkWorkerThread();  // on the new thread, before its routine runs
bool IsWorkerThread();
void WorkerStartedLocked();
void WorkerEndedLocked();
// A worker goes idle in a wait (record) or in Sleep (null) and becomes busy again.
void BeginIdleLocked(const WaitRecord* record);
void EndIdleLocked(const WaitRecord* record);
// Waits until the workers are idle (see above); called on the thread that advances the clock.
void SettleWorkers();

}  // namespace base
