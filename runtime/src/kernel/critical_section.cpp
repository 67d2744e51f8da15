// Console critical sections kept in guest memory and shared by every guest thread: a lock word
// (the owning host thread's id), a recursion count and a lock count, as the console lays them out
// (+16 lock count, +20 recursion count, +24 owning thread). Entering is recursive for the owner;
// other threads wait until the owner has left as many times as it entered.
#include "rex/kernel/critical_section.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "rex/memory/be.h"

namespace {

constexpr uint32_t kLockCount = 16;
constexpr uint32_t kRecursionCount = 20;
constexpr uint32_t kOwningThread = 24;
constexpr uint32_t kRecordSize = 28;

// A non-zero id per host thread.
uint32_t ThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local uint32_t id = next.fetch_add(1);
  return id;
}

std::atomic_ref<uint32_t> OwnerWord(uint8_t* base, uint32_t record) {
  return std::atomic_ref<uint32_t>(
      *reinterpret_cast<uint32_t*>(rex::GuestToHost(base, record + kOwningThread)));
}

}  // namespace

PPC_FUNC(__imp__RtlInitializeCriticalSection) {
  const uint32_t record = ctx.r3.u32;
  std::memset(rex::GuestToHost(base, record), 0, kRecordSize);
  rex::StoreU32(base, record + kLockCount, 0xFFFFFFFFu);
}

PPC_FUNC(__imp__RtlEnterCriticalSection) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t me = rex::byte_swap(ThreadId());
  auto owner = OwnerWord(base, record);
  if (owner.load(std::memory_order_acquire) != me) {
    uint32_t expected = 0;
    while (!owner.compare_exchange_weak(expected, me, std::memory_order_acquire)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  rex::StoreU32(base, record + kRecursionCount, rex::LoadU32(base, record + kRecursionCount) + 1);
  rex::StoreU32(base, record + kLockCount, rex::LoadU32(base, record + kLockCount) + 1);
}

PPC_FUNC(__imp__RtlLeaveCriticalSection) {
  const uint32_t record = ctx.r3.u32;
  auto owner = OwnerWord(base, record);
  if (owner.load(std::memory_order_relaxed) != rex::byte_swap(ThreadId())) return;  // not ours
  const uint32_t depth = rex::LoadU32(base, record + kRecursionCount) - 1;
  rex::StoreU32(base, record + kRecursionCount, depth);
  rex::StoreU32(base, record + kLockCount, rex::LoadU32(base, record + kLockCount) - 1);
  if (depth == 0) owner.store(0, std::memory_order_release);
}
