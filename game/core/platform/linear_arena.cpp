// The linear arena: aligned blocks bumped off a caller's memory range and reset as a whole; the
// same record serves the render code as a buffer that owns a block from the allocator table.
#include "game/core/platform/containers.h"
#include "game/core/presentation.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace containers;

namespace {
// The table of the four memory functions (allocate, free, reallocate, allocate zeroed), a saved
// copy of it and the record on whose release the copy is put back.
constexpr uint32_t kSavedAllocatorTable = 0x82D13110;
constexpr uint32_t kAllocatorTableOwner = 0x82D1336C;
constexpr uint32_t kFreeEntry = 1;
}  // namespace

// Request: r3 = arena, r4 = byte count. r3 = the block, or 0 when it runs past the end. The
// position moves past the request either way, so after one refusal every request fails until
// the next reset.
PPC_FUNC_IMPL(__imp__sub_823477B0) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  const uint32_t alignment = LoadU32(base, arena + kArenaAlignment);
  uint32_t p = LoadU32(base, arena + kArenaPosition);
  // An alignment of 0 leaves the position as it is (the rounding formula would give address 0).
  if (alignment != 0) p = (p + alignment - 1) & (0u - alignment);
  const uint32_t end = p + n;
  StoreU32(base, arena + kArenaPosition, end);
  const uint32_t result = end > LoadU32(base, arena + kArenaEnd) ? 0 : p;
  StoreU32(base, arena + kArenaLast, result);
  ctx.r3.u64 = result;
}

// Reset: r3 = arena; position = start.
PPC_FUNC_IMPL(__imp__sub_823477F8) {
  const uint32_t arena = ctx.r3.u32;
  StoreU32(base, arena + kArenaPosition, LoadU32(base, arena + kArenaStart));
}

// Set-up over an outside block: r3 = arena, r4 = address, r5 = size. Alignment 4; the owned
// block word is left alone.
PPC_FUNC_IMPL(__imp__sub_8234B6C0) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t address = ctx.r4.u32;
  StoreU32(base, arena + kArenaStart, address);
  StoreU32(base, arena + kArenaPosition, address);
  StoreU32(base, arena + kArenaEnd, address + ctx.r5.u32);
  StoreU32(base, arena + kArenaAlignment, 4);
  StoreU8(base, arena + kArenaAttached, 1);
}

// The address of the allocator table.
PPC_FUNC_IMPL(__imp__sub_8234A880) { ctx.r3.u64 = presentation::kAllocatorTable; }

// Prepares an empty buffer record: no owned block, nothing attached, alignment 4.
PPC_FUNC_IMPL(__imp__sub_8234B6A8) {
  const uint32_t record = ctx.r3.u32;
  StoreU32(base, record + kArenaOwnedBlock, 0);
  StoreU8(base, record + kArenaAttached, 0);
  StoreU32(base, record + kArenaAlignment, 4);
}

// Releases a buffer record: puts the saved allocator table back when the record owns the
// replacement, frees the owned block through the (possibly restored) table and empties the
// record. The alignment word stays.
PPC_FUNC_IMPL(__imp__sub_8234DCB0) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU32(base, kAllocatorTableOwner) == record) {
    StoreU32(base, kAllocatorTableOwner, 0);
    for (uint32_t i = 0; i < 16; i += 4)
      StoreU32(base, presentation::kAllocatorTable + i, LoadU32(base, kSavedAllocatorTable + i));
  }
  const uint32_t block = LoadU32(base, record + kArenaOwnedBlock);
  if (block != 0) {
    ctx.r3.u64 = block;
    ppc::CallIndirect(ctx, base, LoadU32(base, presentation::kAllocatorTable + 4 * kFreeEntry));
    StoreU32(base, record + kArenaOwnedBlock, 0);
  }
  StoreU32(base, record + kArenaStart, 0);
  StoreU32(base, record + kArenaEnd, 0);
  StoreU32(base, record + kArenaPosition, 0);
  StoreU8(base, record + kArenaAttached, 0);
}
