/*
 * Maps HANDLE values to shared objects through one process-wide table. Insert fills a slot and
 * packs its index and generation into the handle; LookupLocked and RemoveLocked unpack it and
 * refuse it once the generation differs. Insert takes the table's mutex itself, so it must not be
 * called with Lock() held, unlike the functions ending in Locked. A wait tests ReadyLocked and
 * then applies ConsumeLocked under the same hold of the lock, or another thread could take the
 * object in between.
 */
#include "handles.h"

#include <unistd.h>

#include <vector>

namespace base {
namespace {

struct Slot {
  uint32_t generation = 1;
  std::shared_ptr<Object> obj;
};

// Never destroyed: detached threads may still signal their handles while the process exits.
struct Table {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
};

Table& T() {
  static Table* t = new Table;
  return *t;
}

constexpr size_t kMaxSlots = 1u << 20;

// Handle value: generation in the high 32 bits, (slot + 1) << 2 in the low ones.
HANDLE Encode(uint32_t slot, uint32_t generation) {
  // Slot 0 in generation 1 gives 0x100000004. The + 1 keeps the low half from being zero.
  uint64_t v = (uint64_t(generation) << 32) | (uint64_t(slot + 1) << 2);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
}

bool Decode(HANDLE h, uint32_t* slot, uint32_t* generation) {
  uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
  uint32_t low = uint32_t(v);
  if (h == nullptr || (low & 3) != 0 || (low >> 2) == 0) return false;
  *slot = (low >> 2) - 1;
  *generation = uint32_t(v >> 32);
  return *slot < T().slots.size();
}

}  // namespace

std::mutex& Lock() { return T().lock; }
std::condition_variable& Changed() { return T().changed; }

HANDLE Insert(std::shared_ptr<Object> obj) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) return nullptr;
    slot = uint32_t(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[slot].obj = std::move(obj);
  return Encode(slot, t.slots[slot].generation);
}

std::shared_ptr<Object> LookupLocked(HANDLE h) {
  uint32_t slot, generation;
  if (!Decode(h, &slot, &generation)) return nullptr;
  Slot& s = T().slots[slot];
  if (s.generation != generation) return nullptr;
  return s.obj;
}

std::shared_ptr<Object> RemoveLocked(HANDLE h) {
  uint32_t slot, generation;
  if (!Decode(h, &slot, &generation)) return nullptr;
  Slot& s = T().slots[slot];
  if (s.generation != generation || !s.obj) return nullptr;
  std::shared_ptr<Object> obj = std::move(s.obj);
  s.obj.reset();
  // Makes each copy of the old handle stale before the slot is reused. Zero is skipped when the
  // counter wraps.
  if (++s.generation == 0) s.generation = 1;
  T().freeSlots.push_back(slot);
  return obj;
}

bool ReadyLocked(const Object& obj, DWORD tid) {
  if (obj.kind == Kind::Mutex) return obj.owner == 0 || obj.owner == tid;
  return obj.signalled;
}

// Call only after ReadyLocked returned true: the owner is overwritten without a check. An owner
// that waits again just raises recursion.
void ConsumeLocked(Object& obj, DWORD tid) {
  if (obj.kind == Kind::Event && !obj.manualReset) obj.signalled = false;
  if (obj.kind == Kind::Mutex) {
    obj.owner = tid;
    ++obj.recursion;
  }
}

DWORD CurrentThreadId() {
  thread_local DWORD id = DWORD(gettid());
  return id;
}

}  // namespace base
