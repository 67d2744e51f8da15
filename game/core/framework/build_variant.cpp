// Build variant tests. A variant code is the image's base word plus an offset 1..5; this
// program's variant is base + 2. Every test compares two such sums, read afresh.
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kVariantBase = 0x82825DB4;

uint32_t Variant(const uint8_t* base, uint32_t k) { return LoadU32(base, kVariantBase) + k; }

}  // namespace

// r3 = address of a word: receives this program's variant code.
PPC_FUNC_IMPL(__imp__sub_8210B050) { StoreU32(base, ctx.r3.u32, Variant(base, 2)); }

// r3 = address of a word, r4 = a variant code: 1 when they are equal.
PPC_FUNC_IMPL(__imp__sub_8210B068) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32) + 1 == ctx.r4.u32 + 1 ? 1 : 0;
}

// The text of this program's variant: the first of the five codes that matches.
PPC_FUNC_IMPL(__imp__sub_8210B0B0) {
  struct Choice {
    uint32_t k;
    uint32_t text;
  };
  constexpr Choice kChoices[] = {
      {5, 0x82013EB4}, {4, 0x82013EA8}, {1, 0x82013E9C}, {2, 0x82013E8C}, {3, 0x82013E7C},
  };
  const uint32_t selector = Variant(base, 2);
  for (const Choice& c : kChoices) {
    if (selector == Variant(base, c.k)) {
      ctx.r3.u64 = c.text;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// 1 when this program's variant is code 2 or code 3.
PPC_FUNC_IMPL(__imp__sub_8210B298) {
  const uint32_t selector = Variant(base, 2);
  ctx.r3.u64 = (selector == Variant(base, 2) || selector == Variant(base, 3)) ? 1 : 0;
}

// 1 when this program's variant is code 2.
PPC_FUNC_IMPL(__imp__sub_8210B358) { ctx.r3.u64 = Variant(base, 2) == Variant(base, 2) ? 1 : 0; }
