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
using ArenaRef = GuestRef<LinearArena>;
}  // namespace

// Request: r3 = arena, r4 = byte count. r3 = the block, or 0 when it runs past the end. The
// position moves past the request either way, so after one refusal every request fails until
// the next reset.
PPC_FUNC_IMPL(__imp__sub_823477B0) {
  LinearArena& arena = *ArenaRef(ctx.r3.u32).get(base);
  const uint32_t n = ctx.r4.u32;
  const uint32_t alignment = arena.alignment;
  uint32_t p = arena.position;
  // An alignment of 0 leaves the position as it is (the rounding formula would give address 0).
  if (alignment != 0) p = (p + alignment - 1) & (0u - alignment);
  const uint32_t end = p + n;
  arena.position = end;
  const uint32_t result = end > arena.end ? 0 : p;
  arena.last = result;
  ctx.r3.u64 = result;
}

// Reset: r3 = arena; position = start.
PPC_FUNC_IMPL(__imp__sub_823477F8) {
  LinearArena& arena = *ArenaRef(ctx.r3.u32).get(base);
  arena.position = arena.start;
}

// Set-up over an outside block: r3 = arena, r4 = address, r5 = size. Alignment 4; the owned
// block word is left alone.
PPC_FUNC_IMPL(__imp__sub_8234B6C0) {
  LinearArena& arena = *ArenaRef(ctx.r3.u32).get(base);
  const uint32_t address = ctx.r4.u32;
  arena.start = address;
  arena.position = address;
  arena.end = address + ctx.r5.u32;
  arena.alignment = 4;
  arena.attached = 1;
}

// The address of the allocator table.
PPC_FUNC_IMPL(__imp__sub_8234A880) { ctx.r3.u64 = presentation::kAllocatorTable.address(); }

// Prepares an empty buffer record: no owned block, nothing attached, alignment 4.
PPC_FUNC_IMPL(__imp__sub_8234B6A8) {
  LinearArena& record = *ArenaRef(ctx.r3.u32).get(base);
  record.owned_block = 0;
  record.attached = 0;
  record.alignment = 4;
}

// Releases a buffer record: puts the saved allocator table back when the record owns the
// replacement, frees the owned block through the (possibly restored) table and empties the
// record. The alignment word stays.
PPC_FUNC_IMPL(__imp__sub_8234DCB0) {
  const ArenaRef record(ctx.r3.u32);
  if (LoadU32(base, presentation::kAllocatorTableOwner) == record.address()) {
    StoreU32(base, presentation::kAllocatorTableOwner, 0);
    *presentation::kAllocatorTable.get(base) = *presentation::kSavedAllocatorTable.get(base);
  }
  const uint32_t block = record.get(base)->owned_block;
  if (block != 0) {
    ppc::CallAddress(ctx, base, presentation::kAllocatorTable.get(base)->free, block);
    record.get(base)->owned_block = 0;
  }
  LinearArena& r = *record.get(base);
  r.start = 0;
  r.end = 0;
  r.position = 0;
  r.attached = 0;
}
