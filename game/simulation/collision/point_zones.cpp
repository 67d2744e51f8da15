// Bounds and centre of a point list, the centre alone, and the place of a ground point relative to
// a rectangle: the triangle of the rectangle's diagonals that holds it and the corner zone it lies
// in.
#include "game/simulation/collision/point_bounds.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

// Image constants.
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kZoneLow = 0x8203C3F8;
constexpr uint32_t kZoneHigh = 0x82010CBC;

}  // namespace

namespace {

void StoreCentre(uint8_t* base, uint32_t out, const PointBounds& b) {
  const float c = LoadF32(base, kHalf);
  Store3(base, out, {(b.lo[0] + b.hi[0]) * c, (b.lo[1] + b.hi[1]) * c, (b.lo[2] + b.hi[2]) * c});
}

}  // namespace

// r3 = centre out, r4 = first point, r5 = count: the centre of the box around the points.
PPC_FUNC_IMPL(__imp__sub_82236FE0) {
  StoreCentre(base, ctx.r3.u32, BoundsOf(base, ctx.r4.u32, ctx.r5.s32));
}

// r3 = centre out, r4 = minimum out, r5 = maximum out, r6 = points, r7 = count. The bounds carry
// point 0's fourth word.
PPC_FUNC_IMPL(__imp__sub_82237140) {
  const uint32_t points = ctx.r6.u32;
  const PointBounds b = BoundsOf(base, points, ctx.r7.s32);
  const uint32_t fourth = LoadU32(base, points + 12);
  Store3(base, ctx.r4.u32, {b.lo[0], b.lo[1], b.lo[2]});
  StoreU32(base, ctx.r4.u32 + 12, fourth);
  Store3(base, ctx.r5.u32, {b.hi[0], b.hi[1], b.hi[2]});
  StoreU32(base, ctx.r5.u32 + 12, fourth);
  StoreCentre(base, ctx.r3.u32, b);
}

// r4 = point, r5 = rectangle (corner C1 at +0, C0 at +16; x and z used), r6 = triangle out,
// r7 = corner zone out.
PPC_FUNC_IMPL(__imp__sub_822379A8) {
  const V3 p = Load3(base, ctx.r4.u32);
  const V3 c1 = Load3(base, ctx.r5.u32), c0 = Load3(base, ctx.r5.u32 + 16);
  const uint32_t triangle_out = ctx.r6.u32, zone_out = ctx.r7.u32;
  const float u = (p.x - c0.x) / (c1.x - c0.x);
  const float v = (p.z - c0.z) / (c1.z - c0.z);
  const float k1 = LoadF32(base, kOne);
  const bool below_other = k1 - u < v;
  uint32_t triangle;
  if (u < v) {
    triangle = below_other ? 0 : 2;
  } else {
    triangle = below_other ? 3 : 1;
  }
  StoreU32(base, triangle_out, triangle);
  StoreU32(base, zone_out, 0);
  const float a = LoadF32(base, kZoneLow), b = LoadF32(base, kZoneHigh);
  uint32_t zone = 0;
  if (a > u) {
    zone = a > v ? 2 : (v > b ? 1 : 0);
  } else if (u > b) {
    zone = a > v ? 4 : (v > b ? 3 : 0);
  }
  if (zone != 0) StoreU32(base, zone_out, zone);
}
