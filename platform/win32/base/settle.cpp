// Worker threads under the virtual clock.
//
// A stream's writer thread is woken by a notification that the mixer signals while the
// virtual clock advances, and refills a half of its buffer. For runs to be the same every
// time, that work must be done before the clock moves much further, however the threads are
// scheduled. So each advance of the virtual clock first waits until every thread made by
// CreateThread is idle: blocked in a wait that nothing satisfies, in Sleep, or ended. A
// worker that stays busy longer than kSettleLimit (a long computation, a lock held
// elsewhere) is not waited for any longer; one line on stderr says so, once.
#include <algorithm>
#include <chrono>
#include <vector>

#include "handles.h"
#include "plat.h"

namespace base {
namespace {

constexpr auto kSettleLimit = std::chrono::milliseconds(250);

thread_local bool t_worker = false;
int g_liveWorkers = 0;
int g_sleepingWorkers = 0;
std::vector<const WaitRecord*>& Waiting() {
  static auto* waiting = new std::vector<const WaitRecord*>;
  return *waiting;
}

bool SatisfiedLocked(const WaitRecord& r) {
  for (DWORD i = 0; i < r.count; ++i) {
    bool ready = ReadyLocked(*r.objs[i], r.tid);
    if (ready && !r.all) return true;
    if (!ready && r.all) return false;
  }
  return r.all;
}

bool AllIdleLocked() {
  int idle = g_sleepingWorkers;
  for (const WaitRecord* r : Waiting()) idle += SatisfiedLocked(*r) ? 0 : 1;
  return idle >= g_liveWorkers;
}

}  // namespace

void MarkWorkerThread() { t_worker = true; }
bool IsWorkerThread() { return t_worker; }
void WorkerStartedLocked() { ++g_liveWorkers; }
void WorkerEndedLocked() {
  --g_liveWorkers;
  Changed().notify_all();
}

void BeginIdleLocked(const WaitRecord* record) {
  if (record) Waiting().push_back(record);
  else ++g_sleepingWorkers;
  Changed().notify_all();
}

void EndIdleLocked(const WaitRecord* record) {
  if (record) {
    auto& w = Waiting();
    w.erase(std::find(w.begin(), w.end(), record));
  } else {
    --g_sleepingWorkers;
  }
}

void SettleWorkers() {
  if (t_worker) return;  // a worker that advances the clock cannot wait for itself
  std::unique_lock<std::mutex> lock(Lock());
  const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  while (!AllIdleLocked()) {
    if (Changed().wait_until(lock, deadline) == std::cv_status::timeout) {
      if (AllIdleLocked()) return;
      static bool logged = false;
      if (!logged) {
        logged = true;
        plat::LogFailure("virtual clock", "a worker thread stayed busy; the clock moves on");
      }
      return;
    }
  }
}

}  // namespace base
