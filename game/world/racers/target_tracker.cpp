// The target tracker's set-up, the refresh of the values derived from its target, and the state
// changes other code forces on it (drop the target and turn away, wait, or keep the target).
#include "game/world/racers/target_tracker.h"

#include <cstdint>

#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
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
