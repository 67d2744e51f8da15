// Measures on the link graph: running distance between two positions, the total width of the
// graphs side by side, a node's direction, the lateral fraction of a point across a section and
// a point's distance along a node.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

constexpr uint32_t kHalf = 0x820063D4;   // midpoint factor, and the fraction of a point section
constexpr uint32_t kScale = 0x82009594;  // scale of the closing direction and of the inset

float Length(const Point3& a, const Point3& b) {
  const float dy = a.y - b.y, dz = a.z - b.z, dx = a.x - b.x;
  const float yy = dy * dy, zz = dz * dz, xx = dx * dx;
  return std::sqrt(yy + zz + xx);
}
float Width(PPCContext& ctx, uint8_t* base, HandleRef handle, uint8_t refuse_end) {
  ppc::GuestStackFrame frame(ctx, base, 8);
  const HandleRef walk(frame.local(0));
  ppc::Call(ctx, base, sub_820A8850, handle, 0u, walk, refuse_end);
  float sum = LoadF32(base, image::kZeroFloat);
  for (uint32_t round = 0; round < kMaxGraphRounds; ++round) {
    const auto [first, second] = SectionPoints(base, walk, kHandleNode.Load(base, walk));
    sum = sum + Length(LoadPoint3(base, PointAddress(base, first)),
                       LoadPoint3(base, PointAddress(base, second)));
    if (!Cross(ctx, base, walk, 1, refuse_end)) break;
  }
  return sum;
}

}  // namespace

// Running distance from position b to position a of one graph, forward around a closed graph
// when a lies before b. r3 = the graph's slot, f1 = a, f2 = b.
PPC_FUNC_IMPL(__imp__sub_820C2DF8) {
  const uint32_t slot = ctx.r3.u32;
  const float a = static_cast<float>(ctx.f1.f64), b = static_cast<float>(ctx.f2.f64);
  const float at_a = ppc::Call(ctx, base, sub_820A85F8, slot, a).f32();
  const float at_b = ppc::Call(ctx, base, sub_820A85F8, slot, b).f32();
  float d = at_a - at_b;
  const ChainRef chain = ChainAtSlot(base, slot);
  if (kChainClosed.Load(base, chain) != 0 && a < b) {
    const float count = static_cast<float>(kChainNodeCount.Load(base, chain));
    d = d + ppc::Call(ctx, base, sub_820A85F8, slot, count).f32();
  }
  ctx.f1.f64 = d;
}

// Total width of the graphs side by side at the handle's section; crossings refuse end nodes.
// r3 = handle.
PPC_FUNC_IMPL(__imp__sub_820C3030) { ctx.f1.f64 = Width(ctx, base, HandleRef(ctx.r3.u32), 1); }

// The same width with crossings that do not refuse end nodes. r3 = handle.
PPC_FUNC_IMPL(__imp__sub_820C3120) { ctx.f1.f64 = Width(ctx, base, HandleRef(ctx.r3.u32), 0); }

// Direction of the handle's node: from its centre to the next node's, or to the closing
// section's midpoint at the end of an open graph. r3 = handle, r4 = 16-byte output.
PPC_FUNC_IMPL(__imp__sub_820C3418) {
  const HandleRef handle(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const HandleRef next(frame.local(0));
  const uint32_t centre = frame.local(16), next_centre = frame.local(32);
  ppc::Call(ctx, base, sub_820C3210, handle, 1, next, 0u);
  ppc::Call(ctx, base, sub_820AAB50, handle, centre);
  const Point3 c0 = LoadPoint3(base, centre);
  const ChainRef chain = ChainOf(base, handle);
  const uint32_t count = kChainNodeCount.Load(base, chain);
  if (kChainClosed.Load(base, chain) == 0 && kHandleNode.Load(base, handle) + 1u == count) {
    const auto [first, second] = SectionPoints(base, handle, count);
    const Point3 q1 = LoadPoint3(base, PointAddress(base, first));
    const Point3 q2 = LoadPoint3(base, PointAddress(base, second));
    const float half = LoadF32(base, kHalf), scale = LoadF32(base, kScale);
    auto component = [&](float a, float b, float c) { return ((a + b) * half - c) * scale; };
    StorePoint3(
        base, out,
        {component(q1.x, q2.x, c0.x), component(q1.y, q2.y, c0.y), component(q1.z, q2.z, c0.z)});
    return;
  }
  ppc::Call(ctx, base, sub_820AAB50, next, next_centre);
  StorePoint3(base, out, Sub(LoadPoint3(base, next_centre), c0));
}

// Lateral fraction of a point across the handle's section, with an inset d at both sides.
// r3 = handle, r4 = point, f1 = d.
PPC_FUNC_IMPL(__imp__sub_820C2E90) {
  const HandleRef handle(ctx.r3.u32);
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  const float inset = static_cast<float>(ctx.f1.f64);
  const auto [first, second] = SectionPoints(base, handle, kHandleNode.Load(base, handle));
  if (first == second) {
    ctx.f1.f64 = LoadF32(base, kHalf);
    return;
  }
  const Point3 a = LoadPoint3(base, PointAddress(base, first));
  const Point3 b = LoadPoint3(base, PointAddress(base, second));
  const float width = Length(a, b);
  const Point3 n = Normalised(base, Sub(b, a));
  const float tz = (p.z - a.z) * n.z, ty = (p.y - a.y) * n.y, tx = (p.x - a.x) * n.x;
  const float t = tz + ty + tx;
  const float scaled_inset = LoadF32(base, kScale) * inset;
  ctx.f1.f64 = (t - inset) / (width - scaled_inset);
}

// Distance of a point along the handle's node from its first section, at most the node's
// length. r3 = handle, r4 = point.
PPC_FUNC_IMPL(__imp__sub_820C32E0) {
  const HandleRef handle(ctx.r3.u32);
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  const uint32_t i = kHandleNode.Load(base, handle);
  const Point3 a = LoadPoint3(base, PointAddress(base, SectionPoints(base, handle, i).first));
  const Point3 d = Sub(p, a);
  ppc::GuestStackFrame frame(ctx, base, 16);
  ppc::Call(ctx, base, sub_820A8B20, handle, frame.local(0));
  const Point3 n = Normalised(base, LoadPoint3(base, frame.local(0)));
  const float ty = d.y * n.y, tz = d.z * n.z, tx = d.x * n.x;
  const float t = ty + tz + tx;
  const uint32_t running = kChainDistances.Load(base, ChainOf(base, handle));
  const float end = LoadF32(base, running + kChainDistanceStride * i);
  const float length = i == 0 ? end : end - LoadF32(base, running + kChainDistanceStride * (i - 1));
  ctx.f1.f64 = (t - length >= 0.0f) ? length : t;
}
