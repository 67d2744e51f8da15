// Progress checks between two players: whether a pair is side by side (close on the course, at
// similar speeds, the other fast enough and together long enough), and which of the first
// player and a world object's player is ahead.
#include <cmath>
#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/racers/race_world_tuning.h"
#include "game/world/racers/target_tracker.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr uint32_t kFixedCloseness = 0x8200F998;
constexpr uint32_t kClosenessBase = 0x8200D6E8;
constexpr uint32_t kFixedMinSpeed = 0x8200F9A0;
constexpr uint32_t kMinSpeed = 0x8200F994;
constexpr uint32_t kTimeScale = 0x8200FD80;
constexpr uint32_t kFirstProgress = 0x82CE0030 + 13488;
constexpr uint32_t kBodySpeed = 188;
constexpr uint32_t kBodyFollowFlag = 14657;

// The pair record is a target tracker: its owner is the reference player B, its target the
// other player A.
constexpr uint32_t kPairSkipSpeedGap = kStateDisplay.offset;
constexpr uint32_t kPairElapsed = kTargetLateral.offset;
constexpr uint32_t kPairReference = kTrackerOwner.offset;
constexpr uint32_t kPairOther = kTrackerTarget.offset;
// World object fields.
constexpr uint32_t kObjectPlayer = 1952;
constexpr uint32_t kObjectAhead = 1996;

float Progress(PPCContext& ctx, uint8_t* base, uint32_t player) {
  return ppc::Call(ctx, base, sub_820D0018, player + kProgressRecord.offset).f32();
}

float Speed(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const int8_t slot = kRacerSlot.Load(base, PlayerRef(player));
  const uint32_t entry = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, slot).u32();
  return LoadF32(base, entry + kBodySpeed) * LoadF32(base, kSpeedScale);
}

}  // namespace

namespace {

bool SideBySide(PPCContext& ctx, uint8_t* base, uint32_t pair) {
  const uint32_t b = LoadU32(base, pair + kPairReference);
  const uint32_t a = LoadU32(base, pair + kPairOther);
  if (a == 0) return false;
  const PlayerRef reference(b);
  const bool fixed = kDriveMode.Load(base, reference) == 1;
  const float t1 =
      fixed ? LoadF32(base, kFixedCloseness) : kSideBySideCloseness.Load(base, kRaceWorldTuning);
  const float k = LoadF32(base, kClosenessBase);
  const float limit = k + (t1 - k) * kTrackerWeight.Load(base, reference);
  const float progress_b = Progress(ctx, base, b);
  const float progress_a = Progress(ctx, base, a);
  if (std::fabs(progress_b - progress_a) > limit) return false;
  float speed_a = 0.0f;
  if (LoadU8(base, pair + kPairSkipSpeedGap) == 0 && !fixed) {
    const float speed_b = Speed(ctx, base, b);
    speed_a = Speed(ctx, base, a);
    if (std::fabs(speed_b - speed_a) > kSideBySideSpeedGap.Load(base, kRaceWorldTuning)) {
      return false;
    }
  } else {
    speed_a = Speed(ctx, base, a);
  }
  const float t2 = LoadF32(base, fixed ? kFixedMinSpeed : kMinSpeed);
  if (t2 > speed_a) return false;
  const float needed = kSampleWeightRow1.Load(base, reference) * LoadF32(base, kTimeScale);
  return !(needed > LoadF32(base, pair + kPairElapsed));
}

}  // namespace

// Side by side. r3 = the pair record; answers 1 or 0.
PPC_FUNC_IMPL(__imp__sub_820D6DE0) { ctx.r3.u64 = SideBySide(ctx, base, ctx.r3.u32) ? 1 : 0; }

// Which is ahead: 2 when the first player, 1 when the object's player (or level), 0 outside a
// game, for the first player itself or a player following another. r3 = the world object.
PPC_FUNC_IMPL(__imp__sub_820D70D8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t player = LoadU32(base, object + kObjectPlayer);
  uint32_t result = 0;
  const uint32_t body = kSimulationObject.Load(base, PlayerRef(player)).address();
  const bool following = body != 0 && LoadU8(base, body + kBodyFollowFlag) != 0;
  if (LoadU32(base, kParticipantCounts) != 0 && player != kPlayerRecords && !following) {
    const float first = ppc::Call(ctx, base, sub_820D0018, kFirstProgress).f32();
    const float own = Progress(ctx, base, player);
    result = first > own ? 2 : 1;
  }
  StoreU32(base, object + kObjectAhead, result);
}
