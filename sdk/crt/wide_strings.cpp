// C runtime routines over UTF-16 (big-endian) texts in guest memory: length, copies and
// comparisons. Units compare as unsigned 16-bit values.
#include <cstdint>

#include "guest_text.h"
#include "rex/memory/be.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;
using sdk::crt::Routine;
using sdk::crt::WideUnit;

namespace {

// Compares at most `limit` units of two texts, stopping after a terminator. The difference of
// the first pair that differs, or 0.
int32_t CompareWide(const uint8_t* base, uint32_t a, uint32_t b, uint64_t limit,
                    const Routine& routine) {
  for (uint64_t i = 0; i < limit; ++i) {
    const uint16_t x = WideUnit(base, a, i, routine);
    const uint16_t y = WideUnit(base, b, i, routine);
    if (x != y) return int32_t(x) - int32_t(y);
    if (x == 0) break;
  }
  return 0;
}

// Copies units of `src` to `dest` up to and including the terminator, at most `limit` of them;
// answers the number copied.
uint64_t CopyWide(uint8_t* base, uint32_t dest, uint32_t src, uint64_t limit,
                  const Routine& routine) {
  uint64_t i = 0;
  while (i < limit) {
    const uint16_t c = WideUnit(base, src, i, routine);
    sdk::crt::CheckRange(static_cast<uint32_t>(dest + 2 * i), 2, routine);
    StoreU8(base, static_cast<uint32_t>(dest + 2 * i), static_cast<uint8_t>(c >> 8));
    StoreU8(base, static_cast<uint32_t>(dest + 2 * i + 1), static_cast<uint8_t>(c));
    ++i;
    if (c == 0) break;
  }
  return i;
}

}  // namespace

// wcslen: r3 = text; returns the number of units before the terminator.
PPC_FUNC_IMPL(__imp__sub_8259DE20) {
  ctx.r3.u64 = sdk::crt::WideLength(base, ctx.r3.u32, {"wcslen", 0x8259DE20});
}

// wcsncpy: r3 = destination, r4 = source, r5 = count of units. Copies up to count units, stops
// after the terminator and pads the rest of the count with zeros; returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259DDC0) {
  const Routine routine{"wcsncpy", 0x8259DDC0};
  const uint32_t dest = ctx.r3.u32;
  const uint32_t count = ctx.r5.u32;
  sdk::crt::CheckRange(dest, 2 * uint64_t(count), routine);
  const uint64_t copied = CopyWide(base, dest, ctx.r4.u32, count, routine);
  sdk::crt::FillBytes(base, static_cast<uint32_t>(dest + 2 * copied), 0,
                      static_cast<uint32_t>(2 * (count - copied)), routine);
  ctx.r3.u64 = dest;
}

// wcscpy: r3 = destination, r4 = source; copies including the terminator; returns the
// destination.
PPC_FUNC_IMPL(__imp__sub_8259DBB0) {
  const uint32_t dest = ctx.r3.u32;
  CopyWide(base, dest, ctx.r4.u32, ~0ull, {"wcscpy", 0x8259DBB0});
  ctx.r3.u64 = dest;
}

// wcscmp: r3, r4 = texts. Returns the difference of the first pair of units that differs
// (negative when the first text sorts before the second), else 0.
PPC_FUNC_IMPL(__imp__sub_825A11B0) {
  ctx.r3.s64 = CompareWide(base, ctx.r3.u32, ctx.r4.u32, ~0ull, {"wcscmp", 0x825A11B0});
}

// wcsncmp: r3, r4 = texts, r5 = at most this many units; as wcscmp within the count.
PPC_FUNC_IMPL(__imp__sub_825A11F8) {
  ctx.r3.s64 = CompareWide(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, {"wcsncmp", 0x825A11F8});
}
