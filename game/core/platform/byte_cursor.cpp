// The byte buffer cursor: reads and writes of byte ranges into a caller's buffer that either fit
// whole or are refused with the overflow flag, each advance padded to the cursor's alignment, and
// the highest position ever reached kept as a mark.
#include "game/core/platform/containers.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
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

using CursorRef = GuestRef<ByteBufferCursor>;

int32_t BytesLeft(const ByteBufferCursor& c) {
  return static_cast<int32_t>(c.capacity - (c.position - c.base));
}

void Advance(ByteBufferCursor& c, uint32_t position) {
  c.position = position;
  if (c.mark < position) c.mark = position;
}

// One transfer between the position and `other`; `to_buffer` writes into the buffer.
void Transfer(PPCContext& ctx, uint8_t* base, bool to_buffer) {
  const CursorRef cursor(ctx.r3.u32);
  const uint32_t other = ctx.r4.u32;
  const int32_t n = ctx.r5.s32;
  if (BytesLeft(*cursor.get(base)) < n) {
    cursor.get(base)->overflow = 1;
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t position = cursor.get(base)->position;
  ppc::Call(ctx, base, sub_8259D3A0, to_buffer ? position : other, to_buffer ? other : position,
            static_cast<uint32_t>(n));  // memcpy
  ByteBufferCursor& c = *cursor.get(base);
  Advance(c, position + static_cast<uint32_t>(PaddedLength(n, c.alignment)));
  ctx.r3.u64 = 1;
}

}  // namespace

// Set-up: r3 = cursor, r4 = buffer, r5 = capacity, r6 = alignment.
PPC_FUNC_IMPL(__imp__sub_82347590) {
  ByteBufferCursor& c = *CursorRef(ctx.r3.u32).get(base);
  c.base = ctx.r4.u32;
  c.capacity = ctx.r5.u32;
  c.alignment = ctx.r6.u32;
  c.position = ctx.r4.u32;
  c.mark = ctx.r4.u32;
  c.overflow = 0;
}

// Seek: r3 = cursor, r4 = offset from the base. No bounds check; the mark follows when passed.
PPC_FUNC_IMPL(__imp__sub_823475C8) {
  ByteBufferCursor& c = *CursorRef(ctx.r3.u32).get(base);
  Advance(c, c.base + ctx.r4.u32);
}

// Write: r3 = cursor, r4 = source, r5 = length (signed). r3 = 1 when written, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_82347618) { Transfer(ctx, base, true); }

// Read: r3 = cursor, r4 = destination, r5 = length (signed). r3 = 1 when read, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_823476E0) { Transfer(ctx, base, false); }

// Bytes used: position - base.
PPC_FUNC_IMPL(__imp__sub_823475B0) {
  const ByteBufferCursor& c = *CursorRef(ctx.r3.u32).get(base);
  ctx.r3.u64 = c.position - c.base;
}

// The position (also the +8 getter of many other records).
PPC_FUNC_IMPL(__imp__sub_823475C0) { ctx.r3.u64 = CursorRef(ctx.r3.u32).get(base)->position; }

// The capacity.
PPC_FUNC_IMPL(__imp__sub_823475E8) { ctx.r3.u64 = CursorRef(ctx.r3.u32).get(base)->capacity; }

// Bytes left: capacity - (position - base).
PPC_FUNC_IMPL(__imp__sub_823475F0) {
  ctx.r3.u64 = static_cast<uint32_t>(BytesLeft(*CursorRef(ctx.r3.u32).get(base)));
}

// The mark as a byte count: mark - base.
PPC_FUNC_IMPL(__imp__sub_82347608) {
  const ByteBufferCursor& c = *CursorRef(ctx.r3.u32).get(base);
  ctx.r3.u64 = c.mark - c.base;
}

// Stores the word +20 of a record: the alignment of a cursor or an arena. r3 = record, r4 = value.
PPC_FUNC_IMPL(__imp__sub_823477A8) { CursorRef(ctx.r3.u32).get(base)->alignment = ctx.r4.u32; }
