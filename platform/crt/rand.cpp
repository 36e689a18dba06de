// rand and srand as the game expects them (see crt.h).
#include <atomic>
#include <cstdint>

#include "crt.h"

namespace {

std::atomic<uint32_t> g_state{1};

}  // namespace

extern "C" int __wrap_rand(void) {
  uint32_t state = g_state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = state * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return int((next >> 16) & 0x7FFF);
}

extern "C" void __wrap_srand(unsigned int seed) { g_state.store(seed, std::memory_order_relaxed); }
