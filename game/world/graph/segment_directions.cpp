// Outward directions of a segment's four edges, a position's progress through the segment and
// the test of whether a position lies inside it within a margin.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

constexpr uint32_t kMidpointFactor = 0x820063D4;
// Midpoint distances within [low, high] count as no length.
constexpr uint32_t kNoLengthLow = 0x8200ED28;
constexpr uint32_t kNoLengthHigh = 0x8200D574;
constexpr uint32_t kProgressAtEnd = 0x8200ED18;       // f64; also the "one" of the normalisation
constexpr uint32_t kHalf = 0x8200ED20;                // f64
constexpr uint32_t kProgressBelowStart = 0x8200F9C0;  // f64
constexpr uint32_t kLinearThreshold = 0x8200F9D8;
constexpr uint32_t kDiscriminantFactor = 0x8200F9A4;
constexpr uint32_t kRootDivisorFactor = 0x82009594;

// Plane cross product over x and z: x.x * y.z - x.z * y.x.
float PlaneCross(const Point3& x, const Point3& y) { return x.x * y.z - x.z * y.x; }

void Store(uint8_t* base, uint32_t out, const Point3& v) { StorePoint3(base, out, v); }

// n / |n| by the shared reciprocal square root with two refinement steps.
Point3 Normalise(const uint8_t* base, const Point3& n) {
  const float length_squared = (n.x * n.x + n.y * n.y) + n.z * n.z;
  const float y =
      ppc::ReciprocalSqrt(length_squared, 2, LoadF64(base, kProgressAtEnd), LoadF64(base, kHalf));
  return {n.x * y, n.y * y, n.z * y};
}

float DotZFirst(const Point3& d, const Point3& n) { return ((d.z * n.z) + d.y * n.y) + d.x * n.x; }

}  // namespace

// Outward direction of the far end: (A1 - B1) x U, or (A0 - B0) x U when the far end is a single
// point; with both ends single points, A1 - A0. r3 = handle, r4 = output.
PPC_FUNC_IMPL(__imp__sub_820A8B20) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const uint32_t out = ctx.r4.u32;
  if (q.far_single && q.near_single) {
    Store(base, out, Sub(q.a1, q.a0));
    return;
  }
  const Point3 d = q.far_single ? Sub(q.a0, q.b0) : Sub(q.a1, q.b1);
  Store(base, out, Cross(d, LoadPoint3(base, kEdgeAxis)));
}

// Outward direction of the near end: (B0 - A0) x U, or (B1 - A1) x U when the near end is a
// single point; with both ends single points, A0 - A1 (the reverse of the far end's).
// r3 = handle, r4 = output.
PPC_FUNC_IMPL(__imp__sub_820A90C0) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const uint32_t out = ctx.r4.u32;
  if (q.far_single && q.near_single) {
    Store(base, out, Sub(q.a0, q.a1));
    return;
  }
  const Point3 d = q.near_single ? Sub(q.b1, q.a1) : Sub(q.b0, q.a0);
  Store(base, out, Cross(d, LoadPoint3(base, kEdgeAxis)));
}

// Outward direction of the A side: (A0 - A1) x U. r3 = handle, r4 = output.
PPC_FUNC_IMPL(__imp__sub_820A9258) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  Store(base, ctx.r4.u32, Cross(Sub(q.a0, q.a1), LoadPoint3(base, kEdgeAxis)));
}

// Outward direction of the B side: (B1 - B0) x U. r3 = handle, r4 = output.
PPC_FUNC_IMPL(__imp__sub_820A9340) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  Store(base, ctx.r4.u32, Cross(Sub(q.b1, q.b0), LoadPoint3(base, kEdgeAxis)));
}

// Progress through the segment: the straight distance from the near end's midpoint over the
// distance between the two ends' midpoints, clamped. r3 = handle, r4 = position.
PPC_FUNC_IMPL(__imp__sub_820A8CA8) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  const float k = LoadF32(base, kMidpointFactor);
  const Point3 m0 = {k * (q.a0.x + q.b0.x), k * (q.a0.y + q.b0.y), k * (q.a0.z + q.b0.z)};
  const Point3 m1 = {k * (q.a1.x + q.b1.x), k * (q.a1.y + q.b1.y), k * (q.a1.z + q.b1.z)};
  const Point3 d = Sub(m1, m0);
  const float length = std::sqrt((d.y * d.y + d.z * d.z) + d.x * d.x);
  if (LoadF32(base, kNoLengthLow) <= length && length <= LoadF32(base, kNoLengthHigh)) {
    ctx.f1.f64 = LoadF32(base, image::kZeroFloat);
    return;
  }
  const Point3 e = Sub(p, m0);
  const float distance = std::sqrt((e.y * e.y + e.z * e.z) + e.x * e.x);
  double t = distance / length;
  if (static_cast<float>(t) - LoadF32(base, image::kOneFloat) >= 0.0f) {
    t = LoadF64(base, kProgressAtEnd);
  }
  if (t < 0.0) t = LoadF64(base, kProgressBelowStart);
  ctx.f1.f64 = t;
}

// Progress t through the segment in the x-z plane: the parameter along the A and B sides of
// the bilinear patch A0, B0, A1, B1 through the position, or of the triangle when one end is a
// single point. r3 = handle, r4 = position.
PPC_FUNC_IMPL(__imp__sub_820A8E28) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  if (q.far_single) {
    const Point3 v = Sub(q.b0, q.a0), w = Sub(p, q.a0), e = Sub(q.a1, q.a0);
    ctx.f1.f64 = PlaneCross(v, w) / PlaneCross(v, e);
    return;
  }
  if (q.near_single) {
    const Point3 v = Sub(q.b1, q.a1), w = Sub(p, q.a1), e = Sub(q.a0, q.a1);
    ctx.f1.f64 = PlaneCross(v, w) / PlaneCross(v, e);
    return;
  }
  const Point3 w = Sub(p, q.a0), v = Sub(q.b0, q.a0), e = Sub(q.a1, q.a0);
  const Point3 g = {((q.a0.x - q.b0.x) - q.a1.x) + q.b1.x, ((q.a0.y - q.b0.y) - q.a1.y) + q.b1.y,
                    ((q.a0.z - q.b0.z) - q.a1.z) + q.b1.z};
  const float k1 = PlaneCross(e, g);
  const float k3 = PlaneCross(v, w);
  const float kb = PlaneCross(g, w) + PlaneCross(e, v);
  float t;
  if (std::fabs(k1) < LoadF32(base, kLinearThreshold)) {
    t = -(k3 / kb);
  } else {
    const float disc = kb * kb - LoadF32(base, kDiscriminantFactor) * (k1 * k3);
    t = (std::sqrt(disc) - kb) / (k1 * LoadF32(base, kRootDivisorFactor));
  }
  ctx.f1.f64 = t;
}

// Which edges a position lies beyond by more than a margin, along the normalised outward edge
// directions: 1 A side, 2 B side, 4 far end, 8 near end; 0 inside.
// r3 = handle, r4 = position, f1 = margin.
PPC_FUNC_IMPL(__imp__sub_820A9428) {
  const HandleRef handle(ctx.r3.u32);
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  const float margin = static_cast<float>(ctx.f1.f64);
  const SegmentQuad q = LoadSegmentQuad(base, handle);

  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t direction = frame.local(0);
  auto beyond = [&](PPCFunc* routine, const Point3& corner) {
    ppc::Call(ctx, base, routine, handle, direction);
    const Point3 n = Normalise(base, LoadPoint3(base, direction));
    return DotZFirst(Sub(p, corner), n) > margin;
  };
  uint32_t mask = 0;
  if (beyond(sub_820A8B20, q.a1)) mask |= 4;
  if (beyond(sub_820A9258, q.a1)) mask |= 1;
  if (beyond(sub_820A9340, q.b0)) mask |= 2;
  if (beyond(sub_820A90C0, q.b0)) mask |= 8;
  ctx.r3.u64 = mask;
}
