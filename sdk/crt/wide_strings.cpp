// C runtime routines over UTF-16 (big-endian) texts in guest memory: length and copies.
#include "rex/memory/be.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;

// wcslen: r3 = text; returns the number of units before the terminator.
PPC_FUNC_IMPL(__imp__sub_8259DE20) {
  const uint32_t text = ctx.r3.u32;
  uint32_t n = 0;
  while (LoadU16(base, text + 2 * n) != 0) ++n;
  ctx.r3.u64 = n;
}

// wcsncpy: r3 = destination, r4 = source, r5 = count of units. Copies up to count units, stops
// after the terminator and pads the rest of the count with zeros; returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259DDC0) {
  const uint32_t dest = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  uint32_t i = 0;
  for (; i < count; ++i) {
    const uint16_t c = LoadU16(base, src + 2 * i);
    StoreU16(base, dest + 2 * i, c);
    if (c == 0) break;
  }
  for (; i < count; ++i) StoreU16(base, dest + 2 * i, 0);
  ctx.r3.u64 = dest;
}

// wcscpy: r3 = destination, r4 = source; copies including the terminator; returns the
// destination.
PPC_FUNC_IMPL(__imp__sub_8259DBB0) {
  const uint32_t dest = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  for (uint32_t i = 0;; ++i) {
    const uint16_t c = LoadU16(base, src + 2 * i);
    StoreU16(base, dest + 2 * i, c);
    if (c == 0) break;
  }
  ctx.r3.u64 = dest;
}
