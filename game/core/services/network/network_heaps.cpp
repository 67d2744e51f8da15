// Memory entry points of the networking library: two dedicated network heaps, each used through
// its own pair of allocate and free.
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::ppc::Call;

namespace {

constexpr uint32_t kNetworkHeap0 = 0x82D2AE88;
constexpr uint32_t kNetworkHeap1 = 0x82D2B3A0;
constexpr uint32_t kAlignment = 4;

uint32_t Allocate(PPCContext& ctx, uint8_t* base, uint32_t heap, uint32_t size) {
  const uint32_t block = Call(ctx, base, sub_823478D8, heap, size, kAlignment).u32();
  if (block == 0) Call(ctx, base, sub_82347900, heap);
  return block;
}

// The heap's free is given no null block: both releases ignore 0.
void Release(PPCContext& ctx, uint8_t* base, uint32_t heap, uint32_t block) {
  if (block != 0) Call(ctx, base, sub_823478E8, heap, block);
}

}  // namespace

// r3 = size: a block of network heap 1, or 0.
PPC_FUNC_IMPL(__imp__sub_823665A0) { ctx.r3.u64 = Allocate(ctx, base, kNetworkHeap1, ctx.r3.u32); }

// r3 = block of network heap 1, or 0.
PPC_FUNC_IMPL(__imp__sub_82366600) { Release(ctx, base, kNetworkHeap1, ctx.r3.u32); }

// Answers its argument.
PPC_FUNC_IMPL(__imp__sub_8236661C) {}

// r3 = block of network heap 0.
PPC_FUNC_IMPL(__imp__sub_82366680) { Release(ctx, base, kNetworkHeap0, ctx.r3.u32); }
