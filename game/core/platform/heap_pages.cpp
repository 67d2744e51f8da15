// Page routines shaped as a heap region's memory source and release function: whole pages from
// the console runtime's virtual-memory routines.
#include "game/core/platform/game_heap.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

namespace {
constexpr uint32_t kCommitReserve = 0x3000;
constexpr uint32_t kTopDown = 0x100000;
constexpr uint32_t kReadWrite = 4;
constexpr uint32_t kRelease = 0x8000;
}  // namespace

// (state, size, size out) -> address of size fresh bytes, or 0.
PPC_FUNC_IMPL(__imp__sub_823FDAF8) {
  const uint32_t state = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  const uint32_t size_out = ctx.r5.u32;
  ctx.r3.u64 = 0;
  ctx.r4.u64 = size;
  ctx.r5.u64 =
      kCommitReserve | (rex::LoadU8(base, state + game_heap::kPagesTopDown) ? kTopDown : 0);
  ctx.r6.u64 = kReadWrite;
  sub_825B3AE8(ctx, base);
  const uint32_t address = ctx.r3.u32;
  if (address != 0 && size_out != 0) rex::StoreU32(base, size_out, size);
  ctx.r3.u64 = address;
}

// (state, address): gives pages from the routine above back.
PPC_FUNC_IMPL(__imp__sub_823FDB68) {
  ctx.r3.u64 = ctx.r4.u32;
  ctx.r4.u64 = 0;
  ctx.r5.u64 = kRelease;
  sub_825B3B38(ctx, base);
}
