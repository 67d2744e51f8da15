// The online heaps: two allocator objects of the networking code (heap 0, the networking
// library's; heap 1, the online manager's), their set-up over a block and shut-down by index,
// and the allocate and release services lent to the networking library.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kOnlineHeaps = 0x82D2AE88;  // two `HeapAllocator`s end to end
constexpr uint32_t kOnlineHeapSize = 1304;
constexpr uint32_t kHeapSetUpFlags = 0x82D2A9D8;  // one byte per heap
constexpr uint32_t kAlignment = 4;

constexpr uint32_t Heap(uint32_t index) { return kOnlineHeaps + kOnlineHeapSize * index; }

// Allocates from an online heap; a failure runs the heap's report (which consolidates it) and
// answers 0.
uint32_t Allocate(PPCContext& ctx, uint8_t* base, uint32_t heap, uint32_t size) {
  const uint32_t block = rex::ppc::Call(ctx, base, sub_823478D8, heap, size, kAlignment).u32();
  if (block == 0) rex::ppc::Call(ctx, base, sub_82347900, heap);
  return block;
}

}  // namespace

// Sets online heap r4 up over the block r5 of r6 bytes, cleared first.
PPC_FUNC_IMPL(__imp__sub_82366A00) {
  const uint32_t index = ctx.r4.u32;
  const uint32_t block = ctx.r5.u32;
  const uint32_t size = ctx.r6.u32;
  rex::ppc::Call(ctx, base, sub_8259D300, block, 0u, size);
  rex::ppc::Call(ctx, base, sub_82347808, Heap(index), block, size);
  rex::StoreU8(base, kHeapSetUpFlags + index, 1);
}

// Shuts online heap r4 down. r3 = the allocator's answer.
PPC_FUNC_IMPL(__imp__sub_82366A60) {
  const uint32_t index = ctx.r4.u32;
  const uint32_t result = rex::ppc::Call(ctx, base, sub_82347860, Heap(index)).u32();
  rex::StoreU8(base, kHeapSetUpFlags + index, 0);
  ctx.r3.u64 = result;
}

// The set-up flag of online heap r4.
PPC_FUNC_IMPL(__imp__sub_82366AB0) { ctx.r3.u64 = rex::LoadU8(base, kHeapSetUpFlags + ctx.r4.u32); }

// Allocation for the networking library: r3 = size. r3 = the block from heap 0, or 0.
PPC_FUNC_IMPL(__imp__sub_82366620) { ctx.r3.u64 = Allocate(ctx, base, Heap(0), ctx.r3.u32); }

// Allocation for the online manager: r3 = manager (unused), r4 = size. r3 = the block from heap
// 1, or 0.
PPC_FUNC_IMPL(__imp__sub_823695F8) { ctx.r3.u64 = Allocate(ctx, base, Heap(1), ctx.r4.u32); }

// Release for the online manager: r3 = manager (unused), r4 = block (0: nothing).
PPC_FUNC_IMPL(__imp__sub_82369650) {
  const uint32_t block = ctx.r4.u32;
  if (block != 0) rex::ppc::Call(ctx, base, sub_823478E8, Heap(1), block);
}
