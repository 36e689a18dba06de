// The one clock behind timeGetTime, Sleep, the frame pacing and the mixer.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <vector>

#include "plat.h"

namespace plat {
namespace {

// The virtual clock starts here, so that timeGetTime values look like a machine that has
// been up for a while (and tests see a non-zero start).
constexpr uint64_t kVirtualStartUs = 1'000'000'000ull;  // 1000 s

std::atomic<uint64_t> g_virtualUs{kVirtualStartUs};

struct Listener {
  ClockListener fn;
  void* user;
};
std::mutex g_listenerLock;
std::vector<Listener> g_listeners;

// steady_clock is the monotonic clock, which clock_nanosleep can wait on.
const std::chrono::steady_clock::time_point& Origin() {
  static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
  return origin;
}

uint64_t RealUs() {
  using namespace std::chrono;
  // Real time starts at the same offset as the virtual clock, so nothing depends on the mode.
  return kVirtualStartUs + duration_cast<microseconds>(steady_clock::now() - Origin()).count();
}

}  // namespace

uint64_t NowUs() { return Driver().virtualClock ? g_virtualUs.load() : RealUs(); }

void SleepUntilRealUs(uint64_t dueUs) {
  using namespace std::chrono;
  if (dueUs <= RealUs()) return;
  const nanoseconds at = (Origin() + microseconds(dueUs - kVirtualStartUs)).time_since_epoch();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(at.count() / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(at.count() % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

uint32_t NowMs() { return static_cast<uint32_t>(NowUs() / 1000); }

void AdvanceVirtualClock(uint64_t us) {
  if (!Driver().virtualClock || us == 0) return;
  uint64_t now = g_virtualUs.fetch_add(us) + us;
  std::vector<Listener> copy;
  {
    std::lock_guard<std::mutex> lock(g_listenerLock);
    copy = g_listeners;
  }
  for (const Listener& l : copy) l.fn(l.user, now);
}

void AddClockListener(ClockListener fn, void* user) {
  std::lock_guard<std::mutex> lock(g_listenerLock);
  g_listeners.push_back({fn, user});
}

void RemoveClockListener(ClockListener fn, void* user) {
  std::lock_guard<std::mutex> lock(g_listenerLock);
  g_listeners.erase(std::remove_if(g_listeners.begin(), g_listeners.end(),
                                   [&](const Listener& l) { return l.fn == fn && l.user == user; }),
                    g_listeners.end());
}

}  // namespace plat
