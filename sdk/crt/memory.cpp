// C runtime routines over guest memory: fills, copies and moves, and the binary search.
#include "guest_text.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;
using sdk::crt::Routine;

// memset: r3 = destination, r4 = byte value, r5 = count; returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259D300) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::FillBytes(base, dest, ctx.r4.u8, ctx.r5.u32, {"memset", 0x8259D300});
  ctx.r3.u64 = dest;
}

// The console's memory clearing: r3 = destination, r4 = count; sets count bytes to zero and
// returns the destination.
PPC_FUNC_IMPL(__imp__sub_825BF7F0) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::FillBytes(base, dest, 0, ctx.r4.u32, {"memory clear", 0x825BF7F0});
  ctx.r3.u64 = dest;
}

// memcpy: r3 = destination, r4 = source, r5 = count; returns the destination. Overlapping
// ranges end as memmove leaves them.
PPC_FUNC_IMPL(__imp__sub_8259D3A0) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::MoveBytes(base, dest, ctx.r4.u32, ctx.r5.u32, {"memcpy", 0x8259D3A0});
  ctx.r3.u64 = dest;
}

// memmove: r3 = destination, r4 = source, r5 = count; overlapping ranges in either direction
// end with the source's original bytes. Returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259DD00) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::MoveBytes(base, dest, ctx.r4.u32, ctx.r5.u32, {"memmove", 0x8259DD00});
  ctx.r3.u64 = dest;
}

// Small memory copy: r3 = destination, r4 = source, r5 = count. Copies one byte at a time in
// ascending address order, so a move to lower addresses within one array is safe, and a move to
// higher addresses over its own source repeats the first (destination - source) bytes. Returns
// the destination.
PPC_FUNC_IMPL(__imp__sub_8259D7C0) {
  const Routine routine{"small memory copy", 0x8259D7C0};
  const uint32_t dest = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  sdk::crt::CheckRange(dest, count, routine);
  sdk::crt::CheckRange(src, count, routine);
  for (uint32_t i = 0; i < count; ++i) StoreU8(base, dest + i, LoadU8(base, src + i));
  ctx.r3.u64 = dest;
}

// bsearch: r3 = address of the key, r4 = array base, r5 = element count, r6 = element size,
// r7 = comparison function, called with (key, element address) and answering a signed value:
// negative when the key comes before the element, 0 when equal. The array is sorted by that
// order. Returns the address of an equal element, or 0 when there is none.
PPC_FUNC_IMPL(__imp__sub_825A1088) {
  const Routine routine{"bsearch", 0x825A1088};
  const uint32_t key = ctx.r3.u32;
  const uint32_t array = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  const uint32_t size = ctx.r6.u32;
  const uint32_t compare = ctx.r7.u32;
  sdk::crt::CheckRange(array, uint64_t(count) * size, routine);
  uint32_t low = 0;
  uint32_t high = count;
  uint32_t found = 0;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const uint32_t element = array + middle * size;
    const int32_t order = ppc::CallAddress(ctx, base, compare, key, element).s32();
    if (order == 0) {
      found = element;
      break;
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  ctx.r3.u64 = found;
}
