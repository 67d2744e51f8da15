// The system library's memory routines over the runtime's guest system heap: physical
// allocations, virtual-memory pages and the SDK's default allocator. Each kind keeps the blocks
// it handed out, so a release or size query of an address it did not hand out is refused
// instead of freeing someone else's block.
#include "rex/memory/memory.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "kernel_handles.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kPageSize = 0x1000;
// Virtual-memory reservations start on this granularity.
constexpr uint32_t kAllocationGranularity = 0x10000;
constexpr uint32_t kMemRelease = 0x8000;

// The blocks of one kind of allocation in the running guest memory, by address, with the byte
// count asked for.
class BlockSet {
 public:
  // 0 when the heap is exhausted or the alignment is not a power of two.
  uint32_t Allocate(uint32_t size, uint32_t alignment) {
    std::lock_guard lock(mutex_);
    rex::memory::Memory* memory = MemoryLocked();
    if (!memory) return 0;
    const uint32_t block = memory->SystemHeapAlloc(std::max<uint32_t>(size, 1), alignment);
    if (block) blocks_[block] = size;
    return block;
  }
  // False for an address that does not start a block of this set.
  bool Free(uint32_t address) {
    std::lock_guard lock(mutex_);
    rex::memory::Memory* memory = MemoryLocked();
    if (!memory || blocks_.erase(address) == 0) return false;
    memory->SystemHeapFree(address);
    return true;
  }
  // The byte count asked for, or 0 for an address that does not start a block of this set.
  uint32_t Size(uint32_t address) {
    std::lock_guard lock(mutex_);
    MemoryLocked();
    auto it = blocks_.find(address);
    return it == blocks_.end() ? 0 : it->second;
  }

 private:
  // The running guest memory; the blocks of an earlier one are forgotten.
  rex::memory::Memory* MemoryLocked() {
    rex::memory::Memory* memory = rex::memory::Memory::active();
    if (memory != memory_) {
      blocks_.clear();
      memory_ = memory;
    }
    return memory;
  }

  std::mutex mutex_;
  rex::memory::Memory* memory_ = nullptr;
  std::unordered_map<uint32_t, uint32_t> blocks_;
};

BlockSet& PhysicalBlocks() {
  static BlockSet set;
  return set;
}
BlockSet& VirtualBlocks() {
  static BlockSet set;
  return set;
}
BlockSet& DefaultBlocks() {
  static BlockSet set;
  return set;
}

// The alignment an SDK allocation's attribute word asks for: its bits 24-27 hold log2 of the
// alignment (0 = the default); physical memory (bit 31) comes in whole pages. Never below 16.
uint32_t AttributeAlignment(uint32_t attributes) {
  const uint32_t code = (attributes >> 24) & 0xF;
  uint32_t alignment = code ? 1u << code : 16;
  if (attributes & 0x80000000u) alignment = std::max(alignment, kPageSize);
  return std::max<uint32_t>(alignment, 16);
}

}  // namespace

// Physical allocation: r3 = size in bytes, r4 = highest acceptable address (every caller passes
// the whole range), r5 = alignment, r6 = protection. r3 = the block, in whole pages aligned as
// asked (at least a page), or 0 when memory is exhausted.
PPC_FUNC_IMPL(__imp__sub_825AF710) {
  const uint32_t size = ctx.r3.u32;
  const uint32_t alignment = ctx.r5.u32;
  if (size == 0 || (alignment & (alignment - 1)) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = PhysicalBlocks().Allocate(size, std::max(alignment, kPageSize));
}

// Physical release: r3 = a block of the allocation above, or 0 (nothing to do).
PPC_FUNC_IMPL(__imp__sub_825AF7A0) {
  if (ctx.r3.u32) PhysicalBlocks().Free(ctx.r3.u32);
}

// VirtualAlloc: r3 = address (0 = anywhere; a fixed address is not offered), r4 = size, r5 =
// allocation type (reserve and commit; top-down is a placement hint), r6 = protection. r3 = the
// committed, zeroed block, or 0 with the last error set.
PPC_FUNC_IMPL(__imp__sub_825B3AE8) {
  const uint32_t address = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  if (address != 0 || size == 0) {
    rex::kernel::SetLastError(sdk::system::kErrorInvalidParameter);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t block = VirtualBlocks().Allocate(size, kAllocationGranularity);
  if (!block) rex::kernel::SetLastError(sdk::system::kErrorNotEnoughMemory);
  ctx.r3.u64 = block;
}

// VirtualFree: r3 = address, r4 = size (0 when releasing), r5 = free type (0x8000 = release the
// whole block). r3 = 1, or 0 with the last error set for anything else.
PPC_FUNC_IMPL(__imp__sub_825B3B38) {
  const uint32_t address = ctx.r3.u32;
  const bool released =
      ctx.r5.u32 == kMemRelease && ctx.r4.u32 == 0 && VirtualBlocks().Free(address);
  if (!released) rex::kernel::SetLastError(sdk::system::kErrorInvalidParameter);
  ctx.r3.u64 = released ? 1 : 0;
}

// The SDK's default allocation: r3 = size, r4 = attribute word. r3 = a zeroed block aligned as
// the attribute word asks, or 0 when memory is exhausted.
PPC_FUNC_IMPL(__imp__sub_825AF920) {
  ctx.r3.u64 = DefaultBlocks().Allocate(ctx.r3.u32, AttributeAlignment(ctx.r4.u32));
}

// The SDK's default release: r3 = a block of the allocation above or 0, r4 = its attribute word.
PPC_FUNC_IMPL(__imp__sub_825AF9B8) {
  if (ctx.r3.u32) DefaultBlocks().Free(ctx.r3.u32);
}

// The SDK's default size query: r3 = a block of the allocation above, r4 = its attribute word.
// r3 = the byte count asked for, or 0 for an address it did not hand out.
PPC_FUNC_IMPL(__imp__sub_825AF9D8) { ctx.r3.u64 = DefaultBlocks().Size(ctx.r3.u32); }
