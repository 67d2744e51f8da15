#include "rex/memory/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <new>

namespace rex::memory {

namespace {
std::atomic<Memory*> g_active{nullptr};
}

Memory::Memory() {
  void* p = mmap(nullptr, kReservationSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
  free_.emplace(kSystemHeapBase, kSystemHeapLimit - kSystemHeapBase);
}

Memory::~Memory() {
  Memory* self = this;
  g_active.compare_exchange_strong(self, nullptr);
  munmap(base_, kReservationSize);
}

uint32_t Memory::HostToGuestVirtual(const void* host) const {
  uint64_t offset = static_cast<const uint8_t*>(host) - base_;
  if (offset >= 0xE0000000ull + 0x1000) return static_cast<uint32_t>(offset - 0x1000);
  return static_cast<uint32_t>(offset);
}

uint32_t Memory::SystemHeapAlloc(uint32_t size, uint32_t alignment) {
  if (alignment < 16) alignment = 16;
  if ((alignment & (alignment - 1)) != 0) return 0;
  uint64_t rounded = (uint64_t(size) + 15) & ~uint64_t(15);
  if (rounded == 0) rounded = 16;
  std::lock_guard lock(heap_mutex_);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    uint64_t start = it->first;
    uint64_t end = start + it->second;
    uint64_t aligned = (start + alignment - 1) & ~uint64_t(alignment - 1);
    if (aligned + rounded > end) continue;
    free_.erase(it);
    if (aligned > start) free_.emplace(uint32_t(start), uint32_t(aligned - start));
    if (aligned + rounded < end)
      free_.emplace(uint32_t(aligned + rounded), uint32_t(end - aligned - rounded));
    used_.emplace(uint32_t(aligned), uint32_t(rounded));
    std::memset(TranslateVirtual(uint32_t(aligned)), 0, rounded);
    return uint32_t(aligned);
  }
  return 0;
}

void Memory::SystemHeapFree(uint32_t address) {
  std::lock_guard lock(heap_mutex_);
  auto used = used_.find(address);
  if (used == used_.end()) return;
  uint32_t start = used->first;
  uint32_t size = used->second;
  used_.erase(used);
  // Give the pages back and merge with free neighbours.
  auto next = free_.lower_bound(start);
  if (next != free_.end() && start + size == next->first) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      size += prev->second;
      free_.erase(prev);
    }
  }
  free_.emplace(start, size);
}

uint32_t Memory::SystemHeapSize(uint32_t address) const {
  std::lock_guard lock(heap_mutex_);
  auto it = used_.find(address);
  return it == used_.end() ? 0 : it->second;
}

Memory* Memory::active() { return g_active.load(); }
void Memory::set_active(Memory* memory) { g_active.store(memory); }

}  // namespace rex::memory
