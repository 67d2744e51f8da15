// Distance zones around a point with the blend weight between the inner and middle radius, and
// the height of a point above a link-graph node's surface.
#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

// Ring radii: inner +0, middle +4, outer +8; words +3100 and +3204 address the records whose
// float +144 scales the radii of the weight and of the zone.
constexpr uint32_t kRingRadii = 0x829231D8;
constexpr uint32_t kWeightScaleWord = 3100;
constexpr uint32_t kZoneScaleWord = 3204;
constexpr uint32_t kScaleField = 144;

constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kUpperValue = 0x8200ED18;  // double
constexpr uint32_t kLowerValue = 0x8200F9C0;  // double

// At or past one: the upper value; then below zero: the lower one (not a number stays).
double Clamp(const uint8_t* base, double v) {
  if (v - LoadF32(base, kOne) >= 0.0) v = LoadF64(base, kUpperValue);
  if (v < 0.0) v = LoadF64(base, kLowerValue);
  return v;
}

}  // namespace

// Zone 0..3 of an object around a point (3 nearest), and the blend weight. r3 = object,
// r4 = point, r5 = weight output.
PPC_FUNC_IMPL(__imp__sub_820BD008) {
  const Vec3f o = LoadVec3(base, ctx.r3.u32 + 64), p = LoadVec3(base, ctx.r4.u32);
  const float dx = o.x - p.x, dy = o.y - p.y, dz = o.z - p.z;
  const float xx = dx * dx, yy = dy * dy, zz = dz * dz;
  const float d2 = xx + yy + zz;
  const float inner = LoadF32(base, kRingRadii), middle = LoadF32(base, kRingRadii + 4),
              outer = LoadF32(base, kRingRadii + 8);
  const float c = LoadF32(base, LoadU32(base, kRingRadii + kWeightScaleWord) + kScaleField);
  const float a = inner * c, b = middle * c;
  const float bb = b * b, aa = a * a;
  double w = (bb - d2) / (bb - aa);
  // Not below one (a weight that is not a number included): the upper value.
  if (!(w < LoadF32(base, kOne))) w = LoadF64(base, kUpperValue);
  if (w < 0.0) w = LoadF64(base, kLowerValue);
  StoreF32(base, ctx.r5.u32, static_cast<float>(w));
  const float e = LoadF32(base, LoadU32(base, kRingRadii + kZoneScaleWord) + kScaleField);
  auto beyond = [&](float radius) {
    const float r = radius * e;
    return d2 > r * r;
  };
  ctx.r3.u64 = beyond(outer) ? 0 : beyond(middle) ? 1 : beyond(inner) ? 2 : 3;
}

// Height of y above the node's surface, bilinear over its four corner points.
// r4 = handle, f1 = y, f2 = s along the node, f3 = t across it.
PPC_FUNC_IMPL(__imp__sub_820BD970) {
  const HandleRef h(ctx.r4.u32);
  const float y = static_cast<float>(ctx.f1.f64);
  const float s = static_cast<float>(Clamp(base, static_cast<float>(ctx.f2.f64)));
  const float t = static_cast<float>(Clamp(base, static_cast<float>(ctx.f3.f64)));
  const uint32_t n = kHandleNode.Load(base, h);
  const auto near = graph_handles::SectionPoints(base, h, n);
  const auto far = graph_handles::SectionPoints(base, h, n + 1);
  auto height = [&](uint32_t point) { return LoadF32(base, PointAddress(base, point) + 4); };
  const float s0 = height(near.second), s1 = height(far.second);
  const float f0 = height(near.first), f1 = height(far.first);
  const float hs = s0 + (s1 - s0) * s;
  const float hf = f0 + (f1 - f0) * s;
  const float surface = hs + (hf - hs) * t;
  ctx.f1.f64 = y - surface;
}
