// Scans of fixed-size bit sets of big-endian words, bit k being the bit of value 2^(k mod 32) of
// word k / 32: the first member or the first free bit, and the next member after an index.
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

bool Member(const uint8_t* base, uint32_t set, int32_t k) {
  return (LoadU32(base, set + 4 * static_cast<uint32_t>(k / 32)) >> (k % 32) & 1) != 0;
}

// The lowest bit of the first word that differs from `skip`, with that bit's value != skip's.
int32_t FirstDifferent(const uint8_t* base, uint32_t set, uint32_t words, uint32_t skip) {
  for (uint32_t d = 0; d < words; ++d) {
    const uint32_t w = LoadU32(base, set + 4 * d) ^ skip;
    if (w == 0) continue;
    for (int32_t i = 0; i < 32; ++i)
      if ((w >> i & 1) != 0) return static_cast<int32_t>(32 * d) + i;
  }
  return -1;
}

// The smallest member above p, -1 when none; an index below -1 starts at member 0.
int32_t NextMember(const uint8_t* base, uint32_t set, int32_t p, int32_t n) {
  for (int32_t i = p < -1 ? 0 : p + 1; i < n; ++i)
    if (Member(base, set, i)) return i;
  return -1;
}

}  // namespace

// r3 = 96-bit set: r3 := its smallest member, -1 when empty.
PPC_FUNC_IMPL(__imp__sub_820D6210) { ctx.r3.s64 = FirstDifferent(base, ctx.r3.u32, 3, 0); }

// r3 = 96-bit mask: r3 := its lowest clear bit, -1 when full.
PPC_FUNC_IMPL(__imp__sub_820D6280) { ctx.r3.s64 = FirstDifferent(base, ctx.r3.u32, 3, 0xFFFFFFFF); }

// r3 = 512-bit mask: r3 := its lowest set bit, -1 when empty.
PPC_FUNC_IMPL(__imp__sub_820D6348) { ctx.r3.s64 = FirstDifferent(base, ctx.r3.u32, 16, 0); }

// r3 = set, r4 = previous index: r3 := the next member, -1 when none (96, 512, 2048 bits).
PPC_FUNC_IMPL(__imp__sub_820D62E8) { ctx.r3.s64 = NextMember(base, ctx.r3.u32, ctx.r4.s32, 96); }
PPC_FUNC_IMPL(__imp__sub_820D63B8) { ctx.r3.s64 = NextMember(base, ctx.r3.u32, ctx.r4.s32, 512); }
PPC_FUNC_IMPL(__imp__sub_820D6418) { ctx.r3.s64 = NextMember(base, ctx.r3.u32, ctx.r4.s32, 2048); }
