// The racer's lateral scan: the road's cross-section at the racer from the edges of the road
// piece under it, and the marking of road pieces into the 256 bins across it.
#include "game/world/stream/lateral_scan.h"

#include <cmath>

#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace lateral_scan;
using race_world::PlayerRef;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kShort = 0x8200D594;
constexpr uint32_t kAxis = 0x8268E5F0;            // G
constexpr uint32_t kUpperParameter = 0x8200ED18;  // double
constexpr uint32_t kLowerParameter = 0x8200F9C0;  // double
constexpr uint32_t kLevelScale = 0x8200ED38;
constexpr uint32_t kLevelByte1 = 0x8200ED3C, kLevelByte2 = 0x820063D8;
constexpr uint32_t kSecondScale = 0x8200ED40;
constexpr uint32_t kSecondTop = 0x8200D5F4, kSecondTopValue = 0x8200ED58;  // the value: double
constexpr uint32_t kSecondBottom = 0x8200ED4C, kSecondBottomValue = 0x8200ED50;
constexpr uint32_t kSecond1 = 0x8200ED48, kSecond2 = 0x8200ED44;

constexpr race_world::PlayerField<float> kNodeParameter{15168};
constexpr race_world::PlayerField<uint8_t> kCurrentHandle{15165};
constexpr uint32_t kFallbackDirection = 15184;
constexpr uint32_t kSimTransform = 516;
constexpr uint32_t kTransformPosition = 48;

Point3 Lerp(const Point3& a, const Point3& b, float u) {
  return {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z)};
}
Point3 PointAt(const uint8_t* base, uint32_t index) {
  return LoadPoint3(base, PointAddress(base, index));
}
uint8_t LinkByte(const uint8_t* base, HandleRef h, uint32_t slot) {
  return LoadU8(base, NodeAt(base, ChainOf(base, h), kHandleNode.Load(base, h)).address() +
                          kNodeLinkOffset + slot);
}
void CopyWhole(uint8_t* base, HandleRef from, HandleRef to) {
  StoreU64(base, to.address(), LoadU64(base, from.address()));
}

}  // namespace

// Cross-section at the racer: the edge points, the unit direction across, the road width and
// the racer's distances from both edges. r3 = scan block.
PPC_FUNC_IMPL(__imp__sub_820C1EA8) {
  const uint32_t scan = ctx.r3.u32;
  const PlayerRef player(scan - kLateralScan.offset);
  const HandleRef h0(race_world::kRouteBlock.In(player) + 8u * kCurrentHandle.Load(base, player));
  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef a(frame.local(0)), b(frame.local(8));

  // Each edge: the outermost graph across one slot's links, reached from the neighbour across
  // the other slot when the piece itself has no link that way.
  auto edge = [&](uint32_t slot) {
    CopyWhole(base, h0, a);
    if (LinkByte(base, a, slot) == kNoLink) {
      ppc::Call(ctx, base, sub_820A8720, a, 1u - slot, b, 0u);
    } else if (slot == 0) {
      CopyWhole(base, h0, b);
      ClearMoved(base, b);
    } else {
      ClearMoved(base, b);
    }
    if (Moved(base, b)) {
      ppc::Call(ctx, base, sub_820A8850, b, slot, b, 1u);
      CopyWhole(base, b, a);
    } else {
      ppc::Call(ctx, base, sub_820A8850, a, slot, a, 1u);
    }
  };
  edge(0);
  const auto [ia, ib] = std::pair{SectionPoints(base, a, kHandleNode.Load(base, a)).first,
                                  SectionPoints(base, a, kHandleNode.Load(base, a) + 1).first};
  edge(1);
  const auto [ic, id] = std::pair{SectionPoints(base, a, kHandleNode.Load(base, a)).second,
                                  SectionPoints(base, a, kHandleNode.Load(base, a) + 1).second};

  float u = kNodeParameter.Load(base, player);
  if (ia == ic) {
    u = LoadF32(base, kOne);
  } else if (ib == id) {
    u = LoadF32(base, kZero);
  }
  const Point3 p1 = Lerp(PointAt(base, ia), PointAt(base, ib), u);
  const Point3 p2 = Lerp(PointAt(base, ic), PointAt(base, id), u);
  StorePoint3(base, scan + kFirstEdge, p1);
  StorePoint3(base, scan + kSecondEdge, p2);
  Point3 d = Sub(p1, p2);
  d.y = LoadF32(base, kZero);
  auto squared = [](const Point3& v) {
    const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
    return xx + yy + zz;
  };
  if (squared(d) < LoadF32(base, kShort)) {
    const Point3 f = LoadPoint3(base, player.address() + kFallbackDirection);
    const Point3 g = LoadPoint3(base, kAxis);
    d = {f.y * g.z - f.z * g.y, f.z * g.x - f.x * g.z, f.x * g.y - f.y * g.x};
  }
  const float width = std::sqrt(squared(d));
  // A piece without width in either direction keeps its direction unscaled.
  if (width != 0.0f) {
    const float k = LoadF32(base, kOne) / width;
    d = {d.x * k, d.y * k, d.z * k};
  }
  StorePoint3(base, scan + kDirection, d);
  kRoadWidth.Store(base, ScanRef(scan), width);

  const uint32_t sim = race_world::kSimulationObject.Load(base, player).address();
  // A racer without a simulation record keeps its last position.
  if (sim != 0) {
    const uint32_t position = LoadU32(base, sim + kSimTransform) + kTransformPosition;
    StoreU64(base, scan + kPosition, LoadU64(base, position));
    StoreU64(base, scan + kPosition + 8, LoadU64(base, position + 8));
  }
  const Point3 pos = LoadPoint3(base, scan + kPosition);
  const float s1 = (pos.y - p2.y) * d.y, s2 = d.z * (pos.z - p2.z), s3 = (pos.x - p2.x) * d.x;
  kBeyondSecond.Store(base, ScanRef(scan), (s1 + s2) + s3);
  const float t1 = (pos.y - p1.y) * d.y, t2 = d.z * (pos.z - p1.z), t3 = d.x * (pos.x - p1.x);
  kBeyondFirst.Store(base, ScanRef(scan), -((t1 + t2) + t3));
}

// Marks one road piece into the bins it covers at the racer's cross-section. r3 = scan block,
// r4 = handle of the piece's node, f1 = level value, f2 = second value.
PPC_FUNC_IMPL(__imp__sub_820C1A50) {
  const uint32_t scan = ctx.r3.u32;
  const HandleRef node(ctx.r4.u32);
  const float level = static_cast<float>(ctx.f1.f64), second = static_cast<float>(ctx.f2.f64);
  ppc::GuestStackFrame frame(ctx, base, 8);
  const HandleRef probe(frame.local(0));
  ppc::Call(ctx, base, sub_820A8720, node, 0u, probe, 0u);
  uint8_t kind = 1;
  if (Moved(base, probe)) {
    ppc::Call(ctx, base, sub_820A8720, node, 1u, probe, 0u);
    if (Moved(base, probe)) kind = 2;
  }
  double u = kNodeParameter.Load(base, kScanOwner.Load(base, ScanRef(scan)));
  if (u - LoadF32(base, kOne) >= 0.0) u = LoadF64(base, kUpperParameter);
  if (u < 0.0) u = LoadF64(base, kLowerParameter);
  const float uf = static_cast<float>(u);
  const uint32_t i = kHandleNode.Load(base, node);
  const auto near = SectionPoints(base, node, i), far = SectionPoints(base, node, i + 1);
  const Point3 l = Lerp(PointAt(base, near.first), PointAt(base, far.first), uf);
  const Point3 r = Lerp(PointAt(base, near.second), PointAt(base, far.second), uf);
  const Point3 p2 = LoadPoint3(base, scan + kSecondEdge);
  const Point3 d = LoadPoint3(base, scan + kDirection);
  const float beyond = kBeyondSecond.Load(base, ScanRef(scan));
  auto offset = [&](const Point3& x) {
    const Point3 v = Sub(x, p2);
    const float yy = v.y * d.y, zz = v.z * d.z, xx = v.x * d.x;
    return beyond - ((yy + zz) + xx);
  };
  const float per_unit = LoadF32(base, kBinsPerUnit);
  const int32_t a =
      static_cast<int32_t>(static_cast<uint32_t>(ppc::TruncToS32(per_unit * offset(l))) + kOwnBin);
  const int32_t bb =
      static_cast<int32_t>(static_cast<uint32_t>(ppc::TruncToS32(per_unit * offset(r))) + kOwnBin);
  if (a == bb && (a < 0 || a > 255)) return;
  const int32_t lo = a <= 0 ? 0 : a > 254 ? 255 : a;
  const int32_t hi = bb < 1 ? 0 : bb >= 255 ? 255 : bb;
  if (lo > hi) return;
  const float level_scale = LoadF32(base, kLevelScale), second_scale = LoadF32(base, kSecondScale);
  for (int32_t bin = lo; bin <= hi; ++bin) {
    const uint32_t at = static_cast<uint32_t>(bin);
    if (level < level_scale * LoadU8(base, scan + kBinLevels + at)) {
      StoreU8(base, scan + kBinKinds + at, kind);
      const float scaled = (level * LoadF32(base, kLevelByte1)) * LoadF32(base, kLevelByte2);
      StoreU8(base, scan + kBinLevels + at, static_cast<uint8_t>(ppc::TruncToS64(scaled)));
    }
    const int16_t current = static_cast<int16_t>(LoadU16(base, scan + kBinSeconds + 2 * at));
    if (second < second_scale * static_cast<float>(current)) {
      double x = second;
      if (x - LoadF32(base, kSecondTop) >= 0.0) x = LoadF64(base, kSecondTopValue);
      if (x - LoadF32(base, kSecondBottom) < 0.0) x = LoadF64(base, kSecondBottomValue);
      const float scaled =
          LoadF32(base, kSecond2) * static_cast<float>(x * LoadF32(base, kSecond1));
      StoreU16(base, scan + kBinSeconds + 2 * at, static_cast<uint16_t>(ppc::TruncToS32(scaled)));
    }
  }
}

// Walks sideways from a node through one slot's links and marks every end-kind node reached
// (not the start). r3 = scan block, r4 = start handle, r5 = slot, f1, f2 = the marking values.
PPC_FUNC_IMPL(__imp__sub_820C1DD0) {
  const uint32_t scan = ctx.r3.u32;
  const HandleRef start(ctx.r4.u32);
  const uint32_t slot = ctx.r5.u32;
  const double level = ctx.f1.f64, second = ctx.f2.f64;
  ppc::GuestStackFrame frame(ctx, base, 8);
  const HandleRef h(frame.local(0));
  ppc::Call(ctx, base, sub_820A8720, start, slot, h, 0u);
  for (uint32_t round = 0; round < kMaxGraphRounds && Moved(base, h); ++round) {
    if (IsEndKind(NodeKind(base, h))) {
      ppc::Call(ctx, base, sub_820C1A50, scan, h, level, second);
    }
    ppc::Call(ctx, base, sub_820A8720, h, slot, h, 0u);
  }
}
