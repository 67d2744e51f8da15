// Geometry of the segment between a node's point pair and the next node's: the edge test, the
// centre, the end width, a point across the segment and the search for the nearest segment.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

constexpr uint32_t kCentreFactor = 0x8200F970;
constexpr uint32_t kSearchStartDistance = 0x8200F9F4;
constexpr uint32_t kSideFactorEstimate = 0x8200F9F8;
constexpr uint32_t kSideFactorDivisor = 0x82009594;
constexpr uint32_t kCornerFactorEstimate = 0x8200FA00;
constexpr uint32_t kCornerFactorDivisor = 0x8200D6E8;

Point3 Neg(const Point3& a) { return {-a.x, -a.y, -a.z}; }
float Dot(const Point3& v, const Point3& w) { return (v.x * w.x + v.y * w.y) + v.z * w.z; }

// 1/a refined twice from the estimate 1/e: r <- r * (one - (a*r - one)), the inner step fused.
float RefinedReciprocal(const uint8_t* base, uint32_t estimate_of, uint32_t divisor_at) {
  const float e = LoadF32(base, estimate_of);
  const float a = LoadF32(base, divisor_at);
  const float one = LoadF32(base, image::kOneFloat);
  float r = 1.0f / e;
  for (int i = 0; i < 2; ++i) r = r * (one - std::fmaf(a, r, -one));
  return r;
}

float EndWidth(const Point3& a, const Point3& b) {
  const Point3 d = Sub(a, b);
  float s = d.y * d.y;
  s = std::fmaf(d.z, d.z, s);
  s = std::fmaf(d.x, d.x, s);
  return std::sqrt(s);
}

}  // namespace

// Edge test: which of the segment's four edges the point lies beyond, as a mask (1 A side,
// 2 B side, 4 far end, 8 near end); 0 inside. A single-point end has no edge.
// r3 = handle, r4 = point.
PPC_FUNC_IMPL(__imp__sub_820A9700) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  const Point3 u = LoadPoint3(base, kEdgeAxis);
  const float c = LoadF32(base, image::kZeroFloat);
  uint32_t mask = 0;
  if (!q.far_single && Dot(Sub(p, q.a1), Neg(Cross(Sub(q.b1, q.a1), u))) > c) mask |= 4;
  if (Dot(Sub(p, q.a0), Neg(Cross(Sub(q.a1, q.a0), u))) > c) mask |= 1;
  if (Dot(Sub(p, q.b0), Cross(Sub(q.b1, q.b0), u)) > c) mask |= 2;
  if (!q.near_single && Dot(Sub(p, q.a0), Cross(Sub(q.b0, q.a0), u)) > c) mask |= 8;
  ctx.r3.u64 = mask;
}

// Centre of the segment: the four corners summed and scaled. r3 = handle, r4 = output.
PPC_FUNC_IMPL(__imp__sub_820AAB50) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const float k = LoadF32(base, kCentreFactor);
  StorePoint3(
      base, ctx.r4.u32,
      {(((q.a0.x + q.b0.x) + q.b1.x) + q.a1.x) * k, (((q.a0.y + q.b0.y) + q.b1.y) + q.a1.y) * k,
       (((q.a0.z + q.b0.z) + q.b1.z) + q.a1.z) * k});
}

// The larger of the widths across the segment's two ends. r3 = handle.
PPC_FUNC_IMPL(__imp__sub_820AAC50) {
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(ctx.r3.u32));
  const float near_width = EndWidth(q.a0, q.b0);
  const float far_width = EndWidth(q.a1, q.b1);
  ctx.f1.f64 = (far_width - near_width < 0.0f) ? near_width : far_width;
}

// A point across the segment at fraction t from its A side to its B side, between the two
// sides' midpoints; a single-point near end gives the centre of the three corners.
// r4 = record (+0 output, +16 handle), f1 = t.
PPC_FUNC_IMPL(__imp__sub_820AB1E0) {
  const uint32_t record = ctx.r4.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  const SegmentQuad q = LoadSegmentQuad(base, HandleRef(record + 16));
  if (!q.near_single) {
    const float h = RefinedReciprocal(base, kSideFactorEstimate, kSideFactorDivisor);
    const Point3 ma = {(q.a1.x + q.a0.x) * h, (q.a1.y + q.a0.y) * h, (q.a1.z + q.a0.z) * h};
    const Point3 mb = {(q.b0.x + q.b1.x) * h, (q.b0.y + q.b1.y) * h, (q.b0.z + q.b1.z) * h};
    StorePoint3(base, record,
                {(mb.x - ma.x) * t + ma.x, (mb.y - ma.y) * t + ma.y, (mb.z - ma.z) * t + ma.z});
  } else {
    const float h = RefinedReciprocal(base, kCornerFactorEstimate, kCornerFactorDivisor);
    StorePoint3(base, record,
                {(q.b1.x + (q.a1.x + q.a0.x)) * h, (q.b1.y + (q.a1.y + q.a0.y)) * h,
                 (q.b1.z + (q.a1.z + q.a0.z)) * h});
  }
}

// Sets a handle to the node whose segment centre lies nearest to a point, over every chain;
// the handle only loses its valid bit when no centre is nearer than the starting distance.
// r4 = handle, r5 = point.
PPC_FUNC_IMPL(__imp__sub_820AAD38) {
  const HandleRef handle(ctx.r4.u32);
  const Point3 p = LoadPoint3(base, ctx.r5.u32);
  kHandleFlags.Store(base, handle, kHandleFlags.Load(base, handle) & ~kHandleValid);
  if (LoadU32(base, kLinkEntryCount) == 0) return;
  const float c = LoadF32(base, image::kZeroFloat);
  if (p.x == c && p.y == c && p.z == c) return;
  float best = LoadF32(base, kSearchStartDistance);
  for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, kLinkEntryCount)); ++k) {
    const uint32_t slot = kLinkEntries + kLinkEntryStride * static_cast<uint32_t>(k);
    const ChainRef chain = ChainAtSlot(base, slot);
    if ((kNodeKind.Load(base, NodeAt(base, chain, 0)) & kNodeKindMask) == 5) continue;
    for (int32_t j = 0; j < static_cast<int32_t>(kChainNodeCount.Load(base, chain)); ++j) {
      if ((kNodeKind.Load(base, NodeAt(base, chain, j)) & kNodeKindMask) == 5) continue;
      const auto pairs_near = PairAt(base, chain, j);
      const auto pairs_far = PairAt(base, chain, j + 1);
      const Point3 a0 = LoadPoint3(base, PointAddress(base, kPairFirst.Load(base, pairs_near)));
      const Point3 b0 = LoadPoint3(base, PointAddress(base, kPairSecond.Load(base, pairs_near)));
      const Point3 a1 = LoadPoint3(base, PointAddress(base, kPairFirst.Load(base, pairs_far)));
      const Point3 b1 = LoadPoint3(base, PointAddress(base, kPairSecond.Load(base, pairs_far)));
      const float q = LoadF32(base, kCentreFactor);
      const Point3 centre = {q * (((a0.x + b0.x) + a1.x) + b1.x),
                             q * (((a0.y + b0.y) + a1.y) + b1.y),
                             q * (((a0.z + b0.z) + a1.z) + b1.z)};
      const float dx = centre.x - p.x, dy = centre.y - p.y, dz = centre.z - p.z;
      float dist = dy * dy;
      dist = std::fmaf(dz, dz, dist);
      dist = std::fmaf(dx, dx, dist);
      if (dist < best) {
        best = dist;
        kHandleChainSlot.Store(base, handle, slot);
        kHandleNode.Store(base, handle, static_cast<uint16_t>(j));
        kHandleFlags.Store(base, handle, kHandleValid);
      }
    }
  }
}
