// A racer's graph tracker: reset of its graph fields, the fresh locate of a point, the target
// point sideways across a node, the lateral fraction of its fourth point and its limit value.
#include "game/world/stream/graph_tracker.h"

#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/sim_entity.h"
#include "game/world/common/racer_state.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/graph_handles.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace graph_tracker;

namespace {

constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kFarAway = 0x8200F9F4;     // the starting best distance of a fresh locate
constexpr uint32_t kDegenerate = 0x8200D594;  // squared section width below which it is a point
constexpr uint32_t kAlternateScale = 0x8200D6D8;
constexpr uint32_t kScale = 0x82002C04;
constexpr uint32_t kUpperClamp = 0x8200ED18;  // double
constexpr uint32_t kLowerClamp = 0x8200F9C0;  // double
constexpr uint32_t kDistanceWeight = 0x8276F974;
constexpr uint32_t kSidewaysDivisor = 0x8276F984;

constexpr uint32_t kScanLength = 8;
constexpr uint32_t kScanMask = 2;

float Zero(const uint8_t* base) { return LoadF32(base, image::kZeroFloat); }
HandleRef HandleAt(uint32_t address) { return HandleRef(address); }
race_world::PlayerRef PlayerOf(const uint8_t* base, TrackerRef tracker) {
  return race_world::PlayerRef(kTrackerPlayer.Load(base, tracker));
}
// A value brought to [lower, upper]: at or past one it becomes the upper constant, below zero
// (or not a number) the lower one.
double Clamped(const uint8_t* base, double value) {
  if (value - LoadF32(base, kOne) >= 0.0) value = LoadF64(base, kUpperClamp);
  if (!(value >= 0.0)) value = LoadF64(base, kLowerClamp);
  return value;
}
void SetZeroPoint(uint8_t* base, uint32_t point) {
  const float zero = Zero(base);
  StorePoint3(base, point, {zero, zero, zero});
}
Point3 Midpoint(const uint8_t* base, uint32_t p, uint32_t q) {
  const Point3 a = LoadPoint3(base, PointAddress(base, p));
  const Point3 b = LoadPoint3(base, PointAddress(base, q));
  const float half = LoadF32(base, kHalf);
  return {(a.x + b.x) * half, (a.y + b.y) * half, (a.z + b.z) * half};
}

}  // namespace

// Reset of the tracker's graph fields; the third and fourth points start at the own node's
// centre when the own handle is placed. r3 = tracker.
PPC_FUNC_IMPL(__imp__sub_820C4680) {
  const TrackerRef tracker(ctx.r3.u32);
  kSkipDistanceTerm.Store(base, tracker, 2);
  kPlayerLimitOnly.Store(base, tracker, 2);
  kTrackerWord500.Store(base, tracker, 5);
  kTrackerByte499.Store(base, tracker, 0);
  for (const uint32_t slot : {kTrackedPointA, kTrackedPointB}) {
    SetZeroPoint(base, tracker + slot);
    ClearMoved(base, HandleAt(tracker + slot + kTrackedHandle));
  }
  const HandleRef own = HandleAt(tracker + kOwnHandle);
  for (const uint32_t slot : {kTrackedPointC, kTrackedPointD}) {
    if (Moved(base, own)) {
      ppc::Call(ctx, base, sub_820AAB50, own, tracker + slot);
      CopyHandle(base, own, HandleAt(tracker + slot + kTrackedHandle));
    } else {
      SetZeroPoint(base, tracker + slot);
      ClearMoved(base, HandleAt(tracker + slot + kTrackedHandle));
    }
  }
  for (const uint32_t extra : kExtraHandles) ClearMoved(base, HandleAt(tracker + extra));
  for (uint32_t i = 0; i < 3; ++i) {
    StoreU32(base, tracker + kResetCounts + 4 * i, kResetCount);
    StoreF32(base, tracker + kResetFloats + 4 * i, Zero(base));
  }
}

// Fresh locate: the node of the outermost slot-0 graph whose centre lies nearest the point,
// marked and refined by the locate walk. r3 = point, r4 = result handle.
PPC_FUNC_IMPL(__imp__sub_820C4480) {
  const uint32_t point = ctx.r3.u32;
  const HandleRef h(ctx.r4.u32);
  kHandleChainSlot.Store(base, h, kLinkEntries);
  kHandleNode.Store(base, h, 0);
  kHandleFlags.Store(base, h, kHandleValid);
  ppc::Call(ctx, base, sub_820A8850, h, 0u, h, 0u);

  ppc::GuestStackFrame frame(ctx, base, 32);
  const HandleRef candidate(frame.local(0));
  const uint32_t centre = frame.local(16);
  const uint32_t result = frame.local(8);
  const Point3 p = LoadPoint3(base, point);
  float best = LoadF32(base, kFarAway);
  const uint32_t count = kChainNodeCount.Load(base, ChainOf(base, h));
  for (uint32_t j = 0; j < count; ++j) {
    StoreU64(base, candidate.address(), LoadU64(base, h.address()));
    kHandleNode.Store(base, candidate, static_cast<uint16_t>(j));
    kHandleFlags.Store(base, candidate, kHandleValid);
    ppc::Call(ctx, base, sub_820AAB50, candidate, centre);
    const Point3 c = LoadPoint3(base, centre);
    const float dx = c.x - p.x, dz = c.z - p.z, dy = c.y - p.y;
    const float xx = dx * dx, zz = dz * dz, yy = dy * dy;
    const float q = xx + zz + yy;
    if (q < best) {
      best = q;
      StoreU64(base, h.address(), LoadU64(base, candidate.address()));
    }
  }
  kHandleFlags.Store(base, h, kHandleFlags.Load(base, h) | kHandleByCourse);
  ppc::Call(ctx, base, sub_820C35E0, h, point, h, 0u, 0u, result);
}

// Sideways target: a point across the chosen node from one side's midpoint towards the other,
// at a distance from the tracker's base quantity, located on the graph. r3 = tracker,
// r5 = start handle, r6 = side code (1: the first points' side, slot 0), r7 = output point.
PPC_FUNC_IMPL(__imp__sub_820C49D8) {
  const TrackerRef tracker(ctx.r3.u32);
  const HandleRef start(ctx.r5.u32);
  const bool first_side = ctx.r6.u32 == 1;
  const uint32_t out = ctx.r7.u32;
  const uint32_t slot = first_side ? 0 : 1;

  ppc::GuestStackFrame frame(ctx, base, 48);
  const HandleRef chosen(frame.local(0)), crossed(frame.local(8));
  const uint32_t target = frame.local(16), result = frame.local(32);
  StoreU64(base, chosen.address(), LoadU64(base, start.address()));
  auto cross_from = [&](HandleRef from) {
    ppc::Call(ctx, base, sub_820A8720, from, slot, crossed, 0u);
    return ppc::Call(ctx, base, sub_820C3980, crossed, kScanLength, kScanMask).u32() == 0;
  };
  // The neighbours on the side are taken while they scan clean; the last clean one is chosen.
  if (cross_from(chosen)) {
    for (uint32_t round = 0; round < kMaxGraphRounds && cross_from(chosen); ++round) {
      StoreU64(base, chosen.address(), LoadU64(base, crossed.address()));
    }
  }

  const uint32_t i = kHandleNode.Load(base, chosen);
  const auto near = SectionPoints(base, chosen, i);
  const auto far = SectionPoints(base, chosen, i + 1);
  const Point3 firsts = Midpoint(base, near.first, far.first);
  const Point3 seconds = Midpoint(base, near.second, far.second);
  const Point3 m1 = first_side ? firsts : seconds;
  const Point3 m2 = first_side ? seconds : firsts;
  const Point3 d = Sub(m2, m1);

  const float quotient = kBaseQuantity.Load(base, tracker) / LoadF32(base, kSidewaysDivisor);
  const double t = Clamped(base, quotient);
  const float factor = race_world::kSampleWeightRow1.Load(base, PlayerOf(base, tracker));
  const float s = static_cast<float>(t * factor);
  const float xx = d.x * d.x, yy = d.y * d.y, zz = d.z * d.z;
  const float squared = xx + yy + zz;
  Point3 offset;
  if (squared < LoadF32(base, kDegenerate)) {
    offset = {Zero(base), Zero(base), Zero(base)};
  } else {
    const Point3 n = Normalised(base, d);
    offset = {n.x * s, n.y * s, n.z * s};
  }
  StorePoint3(base, target, {m1.x + offset.x, m1.y + offset.y, m1.z + offset.z});
  ppc::Call(ctx, base, sub_820C35E0, chosen, target, chosen, 0u, 0u, result);
  StorePoint3(base, out, LoadPoint3(base, target));
  StoreU64(base, out + kTrackedHandle, LoadU64(base, chosen.address()));
}

// Lateral fraction of the fourth tracked point, kept within the clamp constants. r3 = tracker.
PPC_FUNC_IMPL(__imp__sub_820C4CF8) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t slot = tracker + kTrackedPointD;
  const float f = ppc::Call(ctx, base, sub_820C2E90, slot + kTrackedHandle, slot, Zero(base)).f32();
  kLateralFraction.Store(base, tracker, static_cast<float>(Clamped(base, f)));
}

// Limit value: the base quantity scaled, plus a distance term towards the first tracked point,
// at most the racer's own limit. r3 = tracker.
PPC_FUNC_IMPL(__imp__sub_820C47E0) {
  const TrackerRef tracker(ctx.r3.u32);
  const race_world::PlayerRef player = PlayerOf(base, tracker);
  const float limit = race_world::kTrackerLimit.Load(base, player);
  const float quantity = kBaseQuantity.Load(base, tracker);
  float v = limit;
  if (kPlayerLimitOnly.Load(base, tracker) == 0 && quantity > Zero(base)) {
    const float scale =
        LoadF32(base, kAlternateFactor.Load(base, tracker) != 0 ? kAlternateScale : kScale);
    v = quantity * scale;
    if (kSkipDistanceTerm.Load(base, tracker) == 0) {
      const HandleRef own = HandleAt(tracker + kOwnHandle);
      const HandleRef first = HandleAt(tracker + kTrackedPointA + kTrackedHandle);
      ppc::GuestStackFrame frame(ctx, base, 8);
      const HandleRef sideways(frame.local(0));
      StoreU64(base, sideways.address(), LoadU64(base, own.address()));
      ppc::Call(ctx, base, sub_820A8968, own, first, sideways, 0u);
      const float ahead = ppc::Call(ctx, base, sub_820AB040, sideways, first).f32();
      const auto body =
          sim_entity::EntityRef(race_world::kSimulationObject.Load(base, player).address());
      const uint32_t position =
          sim_entity::kMatrix.Load(base, body).address() + sim_entity::kMatrixPositionRow;
      const float along = ppc::Call(ctx, base, sub_820C32E0, own, position).f32();
      const float term = (ahead - along) * LoadF32(base, kDistanceWeight);
      v = v + term;
    }
  }
  kLimitValue.Store(base, tracker, v);
  kLimitValue.Store(base, tracker, (v - limit >= 0.0f) ? limit : v);
}
