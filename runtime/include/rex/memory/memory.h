// Guest memory: one reservation of 4 GiB plus one page, committed on use, and the system heap
// from which the runtime hands blocks to the guest.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "rex/memory/be.h"

namespace rex::memory {

class Memory {
 public:
  static constexpr uint64_t kReservationSize = 0x100000000ull + 0x1000;
  // The system heap's range of guest addresses.
  static constexpr uint32_t kSystemHeapBase = 0x40000000;
  static constexpr uint32_t kSystemHeapLimit = 0x7F000000;

  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t* virtual_membase() const { return base_; }
  uint8_t* TranslateVirtual(uint32_t address) const { return GuestToHost(base_, address); }
  // Guest address of a host pointer inside the reservation.
  uint32_t HostToGuestVirtual(const void* host) const;

  // A zeroed block of the system heap; 0 when the heap is exhausted. Alignment is a power of
  // two (at least 16).
  uint32_t SystemHeapAlloc(uint32_t size, uint32_t alignment = 16);
  void SystemHeapFree(uint32_t address);
  // Size of an allocated block, or 0 when the address does not start one.
  uint32_t SystemHeapSize(uint32_t address) const;

  // The process-wide memory used by the running program (null before one is created).
  static Memory* active();
  static void set_active(Memory* memory);

 private:
  uint8_t* base_ = nullptr;
  mutable std::mutex heap_mutex_;
  std::map<uint32_t, uint32_t> free_;  // address -> size
  std::map<uint32_t, uint32_t> used_;  // address -> size
};

}  // namespace rex::memory
