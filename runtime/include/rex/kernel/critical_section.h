// Console critical sections in guest memory: the kernel imports the guest program calls to
// initialise, enter and leave them (r3 = the guest address of the 28-byte record), and the same
// enter and leave for host code that holds a guest lock without going through guest registers.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "rex/memory/be.h"
#include "rex/ppc/context.h"

PPC_EXTERN_FUNC(__imp__RtlInitializeCriticalSection);
PPC_EXTERN_FUNC(__imp__RtlEnterCriticalSection);
PPC_EXTERN_FUNC(__imp__RtlLeaveCriticalSection);

namespace rex::kernel {

// Record layout as the console keeps it: +16 lock count (-1 when free), +20 recursion count,
// +24 owning thread (0 when free). The owner word holds a non-zero id per host thread.
inline constexpr uint32_t kCriticalSectionLockCount = 16;
inline constexpr uint32_t kCriticalSectionRecursionCount = 20;
inline constexpr uint32_t kCriticalSectionOwningThread = 24;
inline constexpr uint32_t kCriticalSectionSize = 28;

namespace detail {

// The calling thread's id as the owner word stores it (big-endian), 0 until the thread first
// enters a critical section.
inline constinit thread_local uint32_t t_owner_word = 0;
uint32_t AssignOwnerWord();
// Waits until the section is free and takes it.
void TakeContended(std::atomic_ref<uint32_t> owner, uint32_t me);

// The three words from +16 of a record; they are contiguous in host memory unless the record
// straddles guest 0xE0000000, where the host mapping inserts a page.
struct CountWords {
  uint8_t* lock_count;
  uint8_t* recursion;
  uint8_t* owner;
};
inline CountWords Words(uint8_t* base, uint32_t record) {
  const uint32_t first = record + kCriticalSectionLockCount;
  if (first - (0xE0000000u - 11u) < 11u) {
    return {GuestToHost(base, first), GuestToHost(base, first + 4), GuestToHost(base, first + 8)};
  }
  uint8_t* p = GuestToHost(base, first);
  return {p, p + 4, p + 8};
}
inline void AddBigEndian(uint8_t* word, uint32_t delta) {
  uint32_t v;
  std::memcpy(&v, word, 4);
  v = byte_swap(byte_swap(v) + delta);
  std::memcpy(word, &v, 4);
}

}  // namespace detail

// Enters a critical section whose counter words are found already: recursive for the owner;
// other threads wait until the owner has left as often as it entered.
inline void EnterCriticalSection(const detail::CountWords& w) {
  uint32_t me = detail::t_owner_word;
  if (me == 0) me = detail::AssignOwnerWord();
  std::atomic_ref<uint32_t> owner(*reinterpret_cast<uint32_t*>(w.owner));
  if (owner.load(std::memory_order_relaxed) != me) {
    uint32_t expected = 0;
    if (!owner.compare_exchange_strong(expected, me, std::memory_order_acquire))
      detail::TakeContended(owner, me);
  }
  detail::AddBigEndian(w.recursion, 1);
  detail::AddBigEndian(w.lock_count, 1);
}

// Leaves it once; a thread that does not own it changes nothing.
inline void LeaveCriticalSection(const detail::CountWords& w) {
  const uint32_t me = detail::t_owner_word;
  std::atomic_ref<uint32_t> owner(*reinterpret_cast<uint32_t*>(w.owner));
  if (me == 0 || owner.load(std::memory_order_relaxed) != me) return;
  detail::AddBigEndian(w.recursion, 0xFFFFFFFFu);
  detail::AddBigEndian(w.lock_count, 0xFFFFFFFFu);
  uint32_t depth;
  std::memcpy(&depth, w.recursion, 4);
  if (depth == 0) owner.store(0, std::memory_order_release);
}

// The same for the critical section at guest address `record`.
inline void EnterCriticalSection(uint8_t* base, uint32_t record) {
  EnterCriticalSection(detail::Words(base, record));
}
inline void LeaveCriticalSection(uint8_t* base, uint32_t record) {
  LeaveCriticalSection(detail::Words(base, record));
}

}  // namespace rex::kernel
