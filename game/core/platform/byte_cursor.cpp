// The byte buffer cursor: reads and writes of byte ranges into a caller's buffer that either fit
// whole or are refused with the overflow flag, each advance padded to the cursor's alignment, and
// the highest position ever reached kept as a mark.
#include "game/core/platform/containers.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace containers;

namespace {

// The advance of a transfer of n bytes: n raised to the next multiple of the alignment.
int32_t PaddedLength(int32_t n, uint32_t alignment) {
  if (alignment == 0) return n;
  const int32_t a = static_cast<int32_t>(alignment);
  const int32_t remainder = n - ppc::DivS32(n, a) * a;
  return remainder != 0 ? n + (a - remainder) : n;
}

int32_t BytesLeft(const uint8_t* base, uint32_t cursor) {
  const uint32_t used =
      LoadU32(base, cursor + kCursorPosition) - LoadU32(base, cursor + kCursorBase);
  return static_cast<int32_t>(LoadU32(base, cursor + kCursorCapacity) - used);
}

void Advance(uint8_t* base, uint32_t cursor, uint32_t position) {
  StoreU32(base, cursor + kCursorPosition, position);
  if (LoadU32(base, cursor + kCursorMark) < position)
    StoreU32(base, cursor + kCursorMark, position);
}

// One transfer between the position and `other`; `to_buffer` writes into the buffer.
void Transfer(PPCContext& ctx, uint8_t* base, bool to_buffer) {
  const uint32_t cursor = ctx.r3.u32;
  const uint32_t other = ctx.r4.u32;
  const int32_t n = ctx.r5.s32;
  if (BytesLeft(base, cursor) < n) {
    StoreU32(base, cursor + kCursorOverflow, 1);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t position = LoadU32(base, cursor + kCursorPosition);
  ctx.r3.u64 = to_buffer ? position : other;
  ctx.r4.u64 = to_buffer ? other : position;
  ctx.r5.u64 = static_cast<uint32_t>(n);
  sub_8259D3A0(ctx, base);  // memcpy
  Advance(
      base, cursor,
      position + static_cast<uint32_t>(PaddedLength(n, LoadU32(base, cursor + kCursorAlignment))));
  ctx.r3.u64 = 1;
}

}  // namespace

// Set-up: r3 = cursor, r4 = buffer, r5 = capacity, r6 = alignment.
PPC_FUNC_IMPL(__imp__sub_82347590) {
  const uint32_t cursor = ctx.r3.u32;
  StoreU32(base, cursor + kCursorBase, ctx.r4.u32);
  StoreU32(base, cursor + kCursorCapacity, ctx.r5.u32);
  StoreU32(base, cursor + kCursorAlignment, ctx.r6.u32);
  StoreU32(base, cursor + kCursorPosition, ctx.r4.u32);
  StoreU32(base, cursor + kCursorMark, ctx.r4.u32);
  StoreU32(base, cursor + kCursorOverflow, 0);
}

// Seek: r3 = cursor, r4 = offset from the base. No bounds check; the mark follows when passed.
PPC_FUNC_IMPL(__imp__sub_823475C8) {
  const uint32_t cursor = ctx.r3.u32;
  Advance(base, cursor, LoadU32(base, cursor + kCursorBase) + ctx.r4.u32);
}

// Write: r3 = cursor, r4 = source, r5 = length (signed). r3 = 1 when written, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_82347618) { Transfer(ctx, base, true); }

// Read: r3 = cursor, r4 = destination, r5 = length (signed). r3 = 1 when read, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_823476E0) { Transfer(ctx, base, false); }

// Bytes used: position - base.
PPC_FUNC_IMPL(__imp__sub_823475B0) {
  ctx.r3.u64 =
      LoadU32(base, ctx.r3.u32 + kCursorPosition) - LoadU32(base, ctx.r3.u32 + kCursorBase);
}

// The position (also the +8 getter of many other records).
PPC_FUNC_IMPL(__imp__sub_823475C0) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kCursorPosition); }

// The capacity.
PPC_FUNC_IMPL(__imp__sub_823475E8) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kCursorCapacity); }

// Bytes left: capacity - (position - base).
PPC_FUNC_IMPL(__imp__sub_823475F0) {
  ctx.r3.u64 = static_cast<uint32_t>(BytesLeft(base, ctx.r3.u32));
}

// The mark as a byte count: mark - base.
PPC_FUNC_IMPL(__imp__sub_82347608) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kCursorMark) - LoadU32(base, ctx.r3.u32 + kCursorBase);
}

// Stores the word +20 of a record: the alignment of a cursor or an arena. r3 = record, r4 = value.
PPC_FUNC_IMPL(__imp__sub_823477A8) { StoreU32(base, ctx.r3.u32 + kCursorAlignment, ctx.r4.u32); }
