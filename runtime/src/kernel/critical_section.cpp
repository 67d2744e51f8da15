// Console critical sections kept in guest memory and shared by every guest thread: a lock word
// (the owning host thread's id), a recursion count and a lock count, as the console lays them out
// (+16 lock count, +20 recursion count, +24 owning thread). Entering is recursive for the owner;
// other threads wait until the owner has left as many times as it entered. The uncontended paths
// are inline in the header; this file holds the first-use id, the wait and the imports.
#include "rex/kernel/critical_section.h"

#include <cstring>
#include <thread>

#include "rex/memory/be.h"

namespace rex::kernel::detail {

uint32_t AssignOwnerWord() {
  static std::atomic<uint32_t> next{1};
  if (t_owner_word == 0) t_owner_word = byte_swap(next.fetch_add(1, std::memory_order_relaxed));
  return t_owner_word;
}

void TakeContended(std::atomic_ref<uint32_t> owner, uint32_t me) {
  uint32_t expected = 0;
  while (!owner.compare_exchange_weak(expected, me, std::memory_order_acquire)) {
    expected = 0;
    std::this_thread::yield();
  }
}

}  // namespace rex::kernel::detail

PPC_FUNC(__imp__RtlInitializeCriticalSection) {
  const uint32_t record = ctx.r3.u32;
  for (uint32_t off = 0; off < rex::kernel::kCriticalSectionSize; off += 4)
    rex::StoreU32(base, record + off, 0);
  rex::StoreU32(base, record + rex::kernel::kCriticalSectionLockCount, 0xFFFFFFFFu);
}

PPC_FUNC(__imp__RtlEnterCriticalSection) { rex::kernel::EnterCriticalSection(base, ctx.r3.u32); }

PPC_FUNC(__imp__RtlLeaveCriticalSection) { rex::kernel::LeaveCriticalSection(base, ctx.r3.u32); }
