// The target tracker's set-up, the refresh of the values derived from its target, the state
// changes other code forces on it (drop the target and turn away, wait, or keep the target), the
// choice of a target, the chase test and the chase point beside the target.
#include "game/world/racers/target_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/route_cursor.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kMarker = 0x8200D098;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kStartDuration = 0x8276F9D0;
constexpr uint32_t kTurnAwayDuration = 0x8276F9F8;
constexpr uint32_t kWaitHigh = 0x8276F9B4, kWaitLow = 0x8276F9B0;
constexpr uint32_t kWaitLimit = 0x8200ED80;

void Arm(uint8_t* base, TrackerRef tracker, float duration) {
  const float now = LoadF32(base, kWorldClock);
  kTimerArmed.Store(base, tracker, now);
  kTimerExpiry.Store(base, tracker, duration == LoadF32(base, kMarker) ? duration : now + duration);
}

void Refresh(PPCContext& ctx, uint8_t* base, TrackerRef tracker) {
  ppc::Call(ctx, base, sub_820D6F70, tracker);
}

}  // namespace

// Set-up for an owner racer. r3 = tracker, r4 = owner; answers 1.
PPC_FUNC_IMPL(__imp__sub_820E40E8) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t owner = ctx.r4.u32;
  kTrackerOwner.Store(base, tracker, PlayerRef(owner));
  const float c0 = LoadF32(base, image::kZeroFloat), marker = LoadF32(base, kMarker);
  for (uint32_t at : {kAimPoint, kAimPoint + 4, kAimPoint + 8, kSideSign.offset, kTracker76.offset,
                      kTracker80.offset}) {
    StoreF32(base, tracker.address() + at, c0);
  }
  for (const auto& field : {kTimer40, kTimerExpiry, kTimerArmed})
    field.Store(base, tracker, marker);
  kTargetState.Store(base, tracker, 0);
  kTrackerTarget.Store(base, tracker, PlayerRef(0));
  kTracker84.Store(base, tracker, 0);
  for (const auto& field :
       {kAimReady, kEngaged, kStateDisplay, kEndClear, kStartClear, kTracker88}) {
    field.Store(base, tracker, 0);
  }
  kNearPlayer.Store(base, tracker, 1);
  world_random::kLastDraw.Store(base, world_random::kWorldRandomState, 0xFD462907);
  world_random::kRunningSum.Store(base, world_random::kWorldRandomState, 0x02B9D6F8);
  Refresh(ctx, base, tracker);
  kTargetState.Store(base, tracker, 5);
  Arm(base, tracker, LoadF32(base, kStartDuration));
  ctx.r3.u64 = 1;
}

// Refresh of the target's measures, test and class. r3 = tracker.
PPC_FUNC_IMPL(__imp__sub_820D6F70) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t owner = kTrackerOwner.Load(base, tracker).address();
  const uint32_t target = kTrackerTarget.Load(base, tracker).address();
  if (target == 0) {
    const float c0 = LoadF32(base, image::kZeroFloat);
    kTargetLateral.Store(base, tracker, c0);
    kTargetMeasure.Store(base, tracker, c0);
    kTargetTest.Store(base, tracker, 0);
    kTargetClass.Store(base, tracker, 0);
    return;
  }
  kTargetLateral.Store(base, tracker, ppc::Call(ctx, base, sub_820C2428, owner, target).f32());
  kTargetMeasure.Store(base, tracker, ppc::Call(ctx, base, sub_820C2530, owner, target).f32());
  kTargetTest.Store(base, tracker, ppc::Call(ctx, base, sub_820A6000, tracker).u8());
  kTargetClass.Store(base, tracker, ppc::Call(ctx, base, sub_820D6DE0, tracker).u8());
}

// Forced state change. r3 = tracker, r4 = a (turn away), r5 = b (no keeping of the target).
PPC_FUNC_IMPL(__imp__sub_820E46E0) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32;
  const PlayerRef owner = kTrackerOwner.Load(base, tracker);
  const uint32_t target = kTrackerTarget.Load(base, tracker).address();
  if (a != 0) {
    kTargetState.Store(base, tracker, 6);
    Arm(base, tracker, LoadF32(base, kTurnAwayDuration));
    kSideSign.Store(base, tracker, -kSideSign.Load(base, tracker));
  } else {
    const float k1 = LoadF32(base, kWaitHigh), k2 = LoadF32(base, kWaitLow);
    const float d = k1 + (k2 - k1) * kTrackerWeight.Load(base, owner);
    if (b == 0 && (d < LoadF32(base, kWaitLimit) || kDriveMode.Load(base, owner) != 0) &&
        target != 0 && kStampsSuppressed.Load(base, PlayerRef(target)) == 0) {
      const float now = LoadF32(base, kWorldClock);
      kTargetState.Store(base, tracker, 2);
      kTimerArmed.Store(base, tracker, now);
      kTimerExpiry.Store(base, tracker, now + LoadF32(base, image::kOneFloat));
      return;
    }
    kTargetState.Store(base, tracker, 5);
    Arm(base, tracker, d);
    kAimReady.Store(base, tracker, 0);
    kEngagedDisplay.Store(base, owner, 0);
  }
  kEngaged.Store(base, tracker, 0);
  kStateDisplay.Store(base, tracker, 0);
  kTrackerTarget.Store(base, tracker, PlayerRef(0));
  Refresh(ctx, base, tracker);
}

namespace {

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr uint32_t kOpponentCount = 0x82CE0010;
constexpr uint32_t kOpponentRecords = 0x82CE9630;
constexpr uint32_t kOpponentRecordSize = 18288;
constexpr uint32_t kOpponentTracker = 15920;  // a target tracker in each 18288-byte record
constexpr uint32_t kRelativeValues = 15068;   // float per other racer's slot
constexpr uint32_t kChoiceLowWeight = 0x8276F9AC;
constexpr uint32_t kChoiceAnyWeight = 0x828BA572;  // byte of the game object
constexpr uint32_t kChoiceStart = 0x8200F9F4;
constexpr uint32_t kChoiceFar = 0x82010DDC;
constexpr uint32_t kGapAbove = 0x8276F9BC, kGapBelow = 0x8276F9B8;
constexpr uint32_t kLeastSpeed = 0x8276F9C0;
constexpr uint32_t kChaseSpeedGap = 0x8200F990;
constexpr uint32_t kChaseReach = 0x8276F9E0;
constexpr uint32_t kChaseLateral = 0x8200D73C;
constexpr uint32_t kChaseScale = 0x8200D5D0;
constexpr uint32_t kMaxOpponents = 5;

float Measure(PPCContext& ctx, uint8_t* base, uint32_t racer) {
  return ppc::Call(ctx, base, sub_820D0018, racer + kProgressRecord.offset).f32();
}
float SpeedFigure(PPCContext& ctx, uint8_t* base, uint32_t racer) {
  const uint32_t entry =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kRacerSlot.Load(base, PlayerRef(racer)))
          .u32();
  return LoadF32(base, entry + 188) * LoadF32(base, kSpeedScale);
}

bool Chosen(PPCContext& ctx, uint8_t* base, TrackerRef tracker) {
  const uint32_t p = kTrackerOwner.Load(base, tracker).address();
  const PlayerRef owner(p);
  if (kTrackerWeight.Load(base, owner) < LoadF32(base, kChoiceLowWeight) &&
      LoadU8(base, kChoiceAnyWeight) == 0) {
    return false;
  }
  const int32_t players = static_cast<int32_t>(LoadU32(base, kParticipantCounts));
  uint32_t c = 0;
  if (players == 1) {
    c = kPlayerRecords;
  } else {
    float best = LoadF32(base, kChoiceStart);
    for (int32_t i = 0; i < players && i < 2; ++i) {
      const uint32_t record = kPlayerRecords + kPlayerRecordSize * static_cast<uint32_t>(i);
      if (record == p) continue;
      const int32_t k = kRacerSlot.Load(base, PlayerRef(record));
      const float v = std::fabs(LoadF32(base, p + kRelativeValues + 4 * static_cast<uint32_t>(k)));
      if (!(v > best) && kStampsSuppressed.Load(base, PlayerRef(record)) == 0) {
        c = record;
        best = v;
      }
    }
    if (best > LoadF32(base, kChoiceFar)) {
      c = ppc::Call(ctx, base, sub_822337D0, kSimulationObject.Load(base, owner)).u32();
    }
  }
  if (c == 0 || c == p) return false;
  const PlayerRef candidate(c);
  if (kParticipantKind.Load(base, candidate) == 0 && kSpecialMode.Load(base, candidate) != 0) {
    return false;
  }
  if (kDriveMode.Load(base, owner) == 0) {
    const float t = std::fabs(ppc::Call(ctx, base, sub_820C2530, p, c).f32());
    uint32_t crowding = 0;
    const uint32_t opponents = std::min<uint32_t>(LoadU32(base, kOpponentCount), kMaxOpponents);
    for (uint32_t j = 0; j < opponents; ++j) {
      const uint32_t record = kOpponentRecords + kOpponentRecordSize * j;
      if (record == p) continue;
      const TrackerRef other(record + kOpponentTracker);
      if (kTrackerTarget.Load(base, other).address() == c &&
          std::fabs(kTargetMeasure.Load(base, other)) < t) {
        ++crowding;
      }
    }
    if (crowding >= 2) return false;
    const float g = Measure(ctx, base, c) - Measure(ctx, base, p);
    if (g > LoadF32(base, kGapAbove) || g < -LoadF32(base, kGapBelow)) return false;
    if (SpeedFigure(ctx, base, c) < LoadF32(base, kLeastSpeed)) return false;
  }
  kTrackerTarget.Store(base, tracker, candidate);
  Refresh(ctx, base, tracker);
  return true;
}

bool Chaseable(PPCContext& ctx, uint8_t* base, TrackerRef tracker) {
  const uint32_t p = kTrackerOwner.Load(base, tracker).address();
  const uint32_t q = kTrackerTarget.Load(base, tracker).address();
  if (q == 0) return false;
  if (std::fabs(SpeedFigure(ctx, base, q) - SpeedFigure(ctx, base, p)) >
      LoadF32(base, kChaseSpeedGap)) {
    return false;
  }
  const float d = (Measure(ctx, base, q) - Measure(ctx, base, p)) * LoadF32(base, kMarker);
  const float gap = kPulseScale.Load(base, PlayerRef(p));
  if (d < gap || d > gap + LoadF32(base, kChaseReach)) return false;
  const link_graph::HandleRef current(CurrentRouteHandle(base, p));
  const auto node = link_graph::NodeAt(base, link_graph::ChainOf(base, current),
                                       link_graph::kHandleNode.Load(base, current));
  if (LoadU8(base, node.address() + 2) != 0xFF) return false;
  return !(kTargetLateral.Load(base, tracker) > LoadF32(base, kChaseLateral));
}

}  // namespace

// Chooses and binds a target. r3 = tracker; answers 1 when bound.
PPC_FUNC_IMPL(__imp__sub_820E41E8) {
  const TrackerRef tracker(ctx.r3.u32);
  kTrackerTarget.Store(base, tracker, PlayerRef(0));
  ctx.r3.u64 = Chosen(ctx, base, tracker) ? 1 : 0;
}

// Chase test. r3 = tracker; answers 1 when the target can be chased.
PPC_FUNC_IMPL(__imp__sub_820D6AA0) {
  ctx.r3.u64 = Chaseable(ctx, base, TrackerRef(ctx.r3.u32)) ? 1 : 0;
}

// Chase point beside the target. r3 = tracker; answers 1 when the point was set.
PPC_FUNC_IMPL(__imp__sub_820D6BE8) {
  const TrackerRef tracker(ctx.r3.u32);
  if (!Chaseable(ctx, base, tracker)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t p = kTrackerOwner.Load(base, tracker).address();
  const uint32_t q = kTrackerTarget.Load(base, tracker).address();
  const Vec3f pp = LoadVec3(base, p + 64), qp = LoadVec3(base, q + 64);
  const Vec3f diff{pp.x - qp.x, pp.y - qp.y, pp.z - qp.z};
  const float xy = diff.x * diff.x + diff.y * diff.y;
  const float k1 = LoadF32(base, image::kOneFloat) / std::sqrt(xy + diff.z * diff.z);
  const Vec3f n{diff.x * k1, diff.y * k1, diff.z * k1};
  const float f = (Measure(ctx, base, p) - Measure(ctx, base, q)) /
                  (kPulseScale.Load(base, PlayerRef(p)) + LoadF32(base, kChaseReach));
  const Vec3f side = LoadVec3(base, p + 16);
  const float sx = side.x * n.x, sy = side.y * n.y;
  const float dot = (sx + sy) + side.z * n.z;
  const float s = std::signbit(dot) ? -1.0f : 1.0f;
  const float c = LoadF32(base, kChaseScale);
  const float k = c * f + c;
  const Vec3f q_forward = LoadVec3(base, q + 48), q_side = LoadVec3(base, q + 16);
  StoreVec3(base, tracker.address() + kAimPoint,
            {(qp.x + k * q_forward.x) - s * q_side.x, (qp.y + k * q_forward.y) - s * q_side.y,
             (qp.z + k * q_forward.z) - s * q_side.z});
  kAimReady.Store(base, tracker, ppc::Call(ctx, base, sub_820C0C80, tracker).u8());
  ctx.r3.u64 = 1;
}
