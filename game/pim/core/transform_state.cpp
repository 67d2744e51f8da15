// The transform state stack's primitives, and composing and widening the 2D affine part of a
// Matrix44.
#include "game/pim/transform_state.h"

#include <cmath>

#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;

namespace {

constexpr uint32_t kZero = 0x82000B30;  // float 0.0
constexpr uint32_t kOne = 0x82000B34;   // float 1.0

uint32_t ElementAt(const uint8_t* base, uint16_t depth) {
  return LoadU32(base, kTransformStackBase) + kTransformElementSize * depth;
}

void SetDepth(uint8_t* base, uint16_t depth) { StoreU16(base, kTransformStackDepth, depth); }

}  // namespace

// Push: the new top element.
PPC_FUNC_IMPL(__imp__sub_82424AF8) {
  const uint16_t depth = static_cast<uint16_t>(LoadU16(base, kTransformStackDepth) + 1);
  SetDepth(base, depth);
  ctx.r3.u64 = ElementAt(base, depth);
}

// Pop: the element now on top.
PPC_FUNC_IMPL(__imp__sub_82424B28) {
  const uint16_t depth = static_cast<uint16_t>(LoadU16(base, kTransformStackDepth) - 1);
  SetDepth(base, depth);
  ctx.r3.u64 = ElementAt(base, depth);
}

PPC_FUNC_IMPL(__imp__sub_82424B60) {
  ctx.r3.u64 = ElementAt(base, LoadU16(base, kTransformStackDepth));
}

PPC_FUNC_IMPL(__imp__sub_82424B88) {
  ctx.r3.u64 = LoadU16(base, kTransformStackDepth) == 0 ? 1 : 0;
}

// Compose: r3 = destination, r4 = A, r5 = B; B applied first, then A. Only the six affine
// elements of the destination are written; A and B are read first, so either may be it.
PPC_FUNC_IMPL(__imp__sub_82424BA0) {
  const uint32_t dest = ctx.r3.u32;
  float a[16], b[16];
  for (uint32_t k = 0; k < 16; ++k) {
    a[k] = LoadF32(base, ctx.r4.u32 + 4 * k);
    b[k] = LoadF32(base, ctx.r5.u32 + 4 * k);
  }
  // Each sum of two products: the second product, then a fused multiply-add of the first.
  const auto dot = [](float x0, float y0, float x1, float y1) {
    return std::fmaf(x0, y0, x1 * y1);
  };
  StoreF32(base, dest + 0, dot(a[0], b[0], a[4], b[1]));
  StoreF32(base, dest + 4, dot(a[1], b[0], a[5], b[1]));
  StoreF32(base, dest + 16, dot(a[0], b[4], a[4], b[5]));
  StoreF32(base, dest + 20, dot(a[1], b[4], a[5], b[5]));
  StoreF32(base, dest + 48, dot(a[0], b[12], a[4], b[13]) + a[12]);
  StoreF32(base, dest + 52, dot(a[1], b[12], a[5], b[13]) + a[13]);
}

// Widen an Affine2x3 (r4) to a Matrix44 (r3).
PPC_FUNC_IMPL(__imp__sub_82424C70) {
  const uint32_t dest = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const uint32_t one = LoadU32(base, kOne);
  const uint32_t zero = LoadU32(base, kZero);
  const uint32_t affine[6] = {0, 1, 4, 5, 12, 13};
  for (uint32_t k = 0; k < 16; ++k) StoreU32(base, dest + 4 * k, zero);
  StoreU32(base, dest + 40, one);
  StoreU32(base, dest + 60, one);
  for (uint32_t i = 0; i < 6; ++i)
    StoreU32(base, dest + 4 * affine[i], LoadU32(base, source + 4 * i));
}
