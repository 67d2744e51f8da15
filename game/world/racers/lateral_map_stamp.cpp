// Stamping of one obstacle into the lateral map of a lane map block: the obstacle is found on the
// link graph ahead of the block's racer, its two poses become lateral positions against the
// block's reference line (lane by lane when its lane piece connects sideways to the racer's,
// else from the road edges), each widened by the obstacle's box across the road, and every bin
// of their union keeps the smaller time and distance codes.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/lane_map.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/route_cursor.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace race_world;

namespace {

constexpr uint32_t kLookAheadNodes = 0x8201105C;  // nodes per unit of look-ahead distance
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kAlongWeight = 0x8202C4F8;
constexpr uint32_t kNarrowLow = 0x8200ED28;
constexpr uint32_t kNarrowHigh = 0x8200D574;
constexpr uint32_t kTimeTarget = 0x8200D5F0;
constexpr uint32_t kDistanceTarget = 0x8200D5F4;
constexpr uint32_t kDistanceScale = 0x8200F9B0;
constexpr uint32_t kTimeCodeUnit = 0x8200ED38;
constexpr uint32_t kTimeCodeScaleA = 0x8200ED3C;
constexpr uint32_t kTimeCodeScaleB = 0x820063D8;
constexpr uint32_t kDistanceCodeUnit = 0x8200ED40;
constexpr uint32_t kDistanceCodeLimit = 0x8200ED4C;
constexpr uint32_t kDistanceCodeCap = 0x8200ED58;    // double
constexpr uint32_t kDistanceCodeFloor = 0x8200ED50;  // double
constexpr uint32_t kDistanceCodeScaleA = 0x8200ED48;
constexpr uint32_t kDistanceCodeScaleB = 0x8200ED44;

struct Stamp {
  PPCContext& ctx;
  uint8_t* base;
  float zero;

  float F(uint32_t address) const { return LoadF32(base, address); }

  // The horizontal unit of a vector; its y is the image's zero times the factor.
  Point3 GroundUnit(const Point3& v) const {
    const float xx = v.x * v.x, zz = v.z * v.z;
    const float k =
        ppc::ReciprocalSqrt(xx + zz, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
    return {v.x * k, zero * k, v.z * k};
  }
  // Offset of X from P along the horizontal unit n.
  float GroundOffset(const Point3& x, const Point3& p, const Point3& n) const {
    const float a = (x.x - p.x) * n.x;
    const float b = (x.z - p.z) * n.z;
    const float ab = a + b;
    return ab + zero * n.y;
  }
  bool Degenerate(float w) const { return F(kNarrowLow) <= w && w <= F(kNarrowHigh); }
  float Rescaled(float offset, float from, float to) const {
    if (Degenerate(from) || Degenerate(to)) return zero;
    return to * (offset / from);
  }
  // Width of the cross-section of a handle's node: the length between its two points.
  float SectionWidth(HandleRef handle) const {
    const auto [a, b] = SectionPoints(base, handle, kHandleNode.Load(base, handle));
    const Point3 pa = LoadPoint3(base, PointAddress(base, a));
    const Point3 pb = LoadPoint3(base, PointAddress(base, b));
    const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
    const float xx = dx * dx, yy = dy * dy, zz = dz * dz;
    return std::sqrt(xx + yy + zz);
  }
  Point3 SectionPoint(HandleRef handle, bool second) const {
    const auto [a, b] = SectionPoints(base, handle, kHandleNode.Load(base, handle));
    return LoadPoint3(base, PointAddress(base, second ? b : a));
  }
  // The graph direction at a handle crossed with the up vector, as the lateral direction routine
  // of the graph gives it.
  Point3 DirectionCrossUp(const Point3& d) const {
    const Point3 u = LoadPoint3(base, kEdgeAxis);
    return {d.z * u.y - d.y * u.z, d.x * u.z - d.z * u.x, d.y * u.x - d.x * u.y};
  }
  Point3 Direction(HandleRef handle, uint32_t scratch) const {
    ppc::Call(ctx, base, sub_820C3418, handle, scratch);
    return LoadPoint3(base, scratch);
  }
  bool SamePiece(HandleRef a, HandleRef b) const {
    return kHandleChainSlot.Load(base, a) == kHandleChainSlot.Load(base, b);
  }
  // Crosses sideways from the own handle in one direction until a handle in the piece of
  // `target` is reached; true with `walk` there.
  bool ReachSideways(HandleRef own, HandleRef target, uint32_t direction, HandleRef walk) const {
    CopyHandle(base, own, walk);
    for (uint32_t round = 0; round < kMaxGraphRounds; ++round) {
      if (!Cross(ctx, base, walk, direction, 1)) return false;
      if (SamePiece(walk, target)) return true;
    }
    return false;
  }
};

float AbsDot(const Point3& d, const Point3& h) {
  const float xx = d.x * h.x, zz = d.z * h.z;
  const float xz = xx + zz;
  return std::fabs(xz + d.y * h.y);
}

}  // namespace

// Stamps one obstacle into a lane map block's lateral map. r3 = block, r4 = tag, r8 = P2 (the
// pose that guides the search), r9 = P1, r10 = heading H2, ninth argument (r1 + 0x54) = heading
// H1, tenth (r1 + 0x5C) = the obstacle box; f1 = look-ahead distance, f2 = distance value,
// f3 = time value. A range that leaves the map on either side writes nothing.
PPC_FUNC_IMPL(__imp__sub_820E4A88) {
  const uint32_t block = ctx.r3.u32;
  const uint8_t tag = ctx.r4.u8;
  const Point3 p2 = LoadPoint3(base, ctx.r8.u32);
  const Point3 p1 = LoadPoint3(base, ctx.r9.u32);
  const Point3 h2 = LoadPoint3(base, ctx.r10.u32);
  const Point3 h1 = LoadPoint3(base, ppc::StackArgU32(ctx, base, 9));
  const uint32_t box = ppc::StackArgU32(ctx, base, 10);
  const uint32_t guide = ctx.r8.u32;
  const float look_ahead = static_cast<float>(ctx.f1.f64);
  const float distance_value = static_cast<float>(ctx.f2.f64);
  const float time_value = static_cast<float>(ctx.f3.f64);

  const GuestRef<LaneMapBlock> lane(block);
  const Stamp s{ctx, base, LoadF32(base, image::kZeroFloat)};
  const float zero = s.zero;
  const uint32_t racer = kLaneRacer.Load(base, lane).address();
  const HandleRef own(CurrentRouteHandle(base, racer));

  ppc::GuestStackFrame frame(ctx, base, 96);
  const HandleRef probe(frame.local(0));
  const HandleRef lane0(frame.local(8));
  const HandleRef walk(frame.local(16));
  const HandleRef edge(frame.local(24));
  const uint32_t result = frame.local(32);
  const uint32_t scratch = frame.local(48);

  // 1. Probe: ahead along the own lane by the look-ahead distance, then to the guiding pose.
  const float ahead = look_ahead < zero ? zero : look_ahead;
  const int32_t nodes = ppc::TruncToS32(ahead * s.F(kLookAheadNodes));
  CopyHandle(base, own, probe);
  ppc::Call(ctx, base, sub_820D8568, probe, static_cast<int16_t>(nodes), probe, 0);
  ppc::Call(ctx, base, sub_820C35E0, probe, guide, probe, 1, 0, result);
  SetMoved(base, probe);

  // 2. Lane connection: the own handle or a sideways neighbour in the probe's piece.
  bool connected = false;
  if (LoadU32(base, result) == 0) {
    if (s.SamePiece(own, probe)) {
      CopyHandle(base, own, lane0);
      connected = true;
    } else if (s.ReachSideways(own, probe, 0, walk) || s.ReachSideways(own, probe, 1, walk)) {
      CopyHandle(base, walk, lane0);
      connected = true;
    }
  }

  const float edge1 = kLaneEdge1Distance.Load(base, lane);
  float c1 = 0, c2 = 0;
  Point3 along{}, across{};
  if (connected) {
    // 3. Lane by lane across the connected pieces.
    ppc::Call(ctx, base, sub_820D66D0, probe, scratch);
    const Point3 lt1 = s.GroundUnit(LoadPoint3(base, scratch));
    const Point3 b_point = s.SectionPoint(probe, true);
    const float o2 =
        s.Rescaled(s.GroundOffset(p2, b_point, lt1), s.SectionWidth(probe), s.SectionWidth(lane0));
    float beyond = zero;
    CopyHandle(base, lane0, walk);
    for (uint32_t round = 0; round < kMaxGraphRounds && Cross(ctx, base, walk, 1, 1); ++round) {
      beyond = beyond + s.SectionWidth(walk);
    }
    c2 = edge1 - (beyond + o2);
    along = s.GroundUnit(s.Direction(probe, scratch));
    ppc::Call(ctx, base, sub_820D6758, probe, scratch);
    across = s.GroundUnit(LoadPoint3(base, scratch));
    const float o1 =
        s.Rescaled(s.GroundOffset(p1, b_point, lt1), s.SectionWidth(probe), s.SectionWidth(lane0));
    c1 = edge1 - (beyond + o1);
  } else {
    // 4. From the road edges at a handle advanced along the road.
    const HandleRef at = probe;
    if (!IsEndKind(NodeKind(base, at))) {
      float remaining = ahead;
      for (int i = 0; i < 16 && !(remaining < zero); ++i) {
        const ChainRef chain = ChainOf(base, at);
        const uint32_t node = kHandleNode.Load(base, at);
        const uint32_t values = kChainDistances.Load(base, chain);
        float length = LoadF32(base, values + kChainDistanceStride * node);
        if (node > 0) length = length - LoadF32(base, values + kChainDistanceStride * (node - 1));
        remaining = remaining - length;
        if (Step(ctx, base, at, 1, 0)) continue;
        SetMoved(base, at);
        ppc::Call(ctx, base, sub_820A8720, at, 0, walk, 1);
        if (!Moved(base, walk)) ppc::Call(ctx, base, sub_820A8720, at, 1, walk, 1);
        if (Moved(base, walk)) CopyHandle(base, walk, at);
      }
    }
    ppc::Call(ctx, base, sub_820A8850, at, 1, edge, 0);
    const Point3 edge1_point = s.SectionPoint(edge, true);
    const Point3 direction = s.Direction(at, scratch);
    const Point3 lt = s.GroundUnit(s.DirectionCrossUp(direction));
    const float o = s.GroundOffset(p2, edge1_point, lt);
    const float road = ppc::Call(ctx, base, sub_820C3030, at).f32();
    const bool narrow = s.Degenerate(road);
    const float own_road = narrow ? zero : ppc::Call(ctx, base, sub_820C3030, own).f32();
    const float edge0 = kLaneEdge0Distance.Load(base, lane);
    if (o > kLaneRoadWidth.Load(base, lane) * s.F(kHalf)) {
      ppc::Call(ctx, base, sub_820A8850, at, 0, edge, 0);
      const Point3 edge0_point = s.SectionPoint(edge, false);
      ppc::Call(ctx, base, sub_820D6758, at, scratch);
      const float o0 = s.GroundOffset(p2, edge0_point, s.GroundUnit(LoadPoint3(base, scratch)));
      c2 = narrow ? zero - edge0 : own_road * (o0 / road) - edge0;
    } else {
      c2 = narrow ? edge1 - zero : edge1 - own_road * (o / road);
    }
    along = s.GroundUnit(direction);
    across = s.GroundUnit(s.DirectionCrossUp(direction));
    const float e1 = s.GroundOffset(p1, edge1_point, lt);
    c1 = narrow ? edge1 - zero : edge1 - own_road * (e1 / road);
  }

  // 5. Half-widths of the box across the road for each heading.
  const float ex = LoadF32(base, box) - LoadF32(base, box + 0x10);
  const float ez = LoadF32(base, box + 8) - LoadF32(base, box + 0x18);
  const auto half = [&](const Point3& h) {
    const float side = (ex * AbsDot(along, h)) * s.F(kHalf);
    const float length = (ez * AbsDot(across, h)) * s.F(kAlongWeight);
    return side + length;
  };
  const float half2 = half(h2), half1 = half(h1);

  // 6. The covered bins.
  const float left = c2 > c1 ? c1 - half1 : c2 - half2;
  const float right = c2 > c1 ? c2 + half2 : c1 + half1;
  const float per_unit = LoadF32(base, kLateralBinsPerUnit);
  const int64_t e = ppc::TruncToS32(right * per_unit);
  const int64_t b = ppc::TruncToS32(left * per_unit);
  if (e + 128 > 255 || b + 128 < 0) return;
  const int64_t first = b + 127 < 0 ? 0 : b + 127;
  const int64_t last = e + 129 > 255 ? 255 : e + 129;

  // 7. Codes blended towards the image's targets.
  const float blend = kLaneCodeBlend.Load(base, lane);
  const float vtime = time_value + (s.F(kTimeTarget) - time_value) * blend;
  const float vdist = distance_value + (s.F(kDistanceTarget) - distance_value) * blend;
  const float x = vdist * s.F(kDistanceScale);

  // 8. Each bin keeps the strictly smaller codes; the tag follows the time code.
  for (int64_t i = first; i <= last; ++i) {
    const uint32_t bin = static_cast<uint32_t>(i);
    const uint32_t time_at = block + kLateralTimeCodes + bin;
    if (vtime < static_cast<float>(LoadU8(base, time_at)) * s.F(kTimeCodeUnit)) {
      StoreU8(base, block + kLateralTags + bin, tag);
      const float code = (vtime * s.F(kTimeCodeScaleA)) * s.F(kTimeCodeScaleB);
      StoreU8(base, time_at, static_cast<uint8_t>(ppc::TruncToS64(code)));
    }
    const uint32_t distance_at = block + kLateralDistanceCodes + 2 * bin;
    if (x < static_cast<float>(static_cast<int16_t>(LoadU16(base, distance_at))) *
                s.F(kDistanceCodeUnit)) {
      const double x1 = (x - s.F(kDistanceTarget)) < 0.0f ? static_cast<double>(x)
                                                          : LoadF64(base, kDistanceCodeCap);
      const double x2 = static_cast<float>(x1 - s.F(kDistanceCodeLimit)) < 0.0f
                            ? LoadF64(base, kDistanceCodeFloor)
                            : x1;
      const float scaled = static_cast<float>(x2 * s.F(kDistanceCodeScaleA));
      const float code = scaled * s.F(kDistanceCodeScaleB);
      StoreU16(base, distance_at, static_cast<uint16_t>(ppc::TruncToS32(code)));
    }
  }
}
