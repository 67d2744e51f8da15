// The race world's random integers, and the pulse pattern: a 32-bit on/off pattern that, once
// started, is shifted out one bit per period and raises its owner's output flag on each on step.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/race_world_tuning.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;
using world_random::RandomState;

namespace {

struct PulsePattern;
struct RaceWorldEntry;  // an entry of the race-world state's word table
template <typename T>
using PulseField = Field<PulsePattern, T>;

constexpr PulseField<float> kPulseLevel{56};
constexpr PulseField<float> kPulseInput{60};
constexpr PulseField<GuestRef<PlayerRecord>> kPulseOwner{68};
constexpr PulseField<GuestRef<PlayerRecord>> kPulseOther{72};
constexpr PulseField<float> kPulseCountdown{76};
constexpr PulseField<float> kPulseStepTimer{80};
constexpr PulseField<uint32_t> kPulseBits{84};
constexpr PulseField<uint8_t> kPulseActive{88};
constexpr Field<RaceWorldEntry, float> kEntryValue{188};

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kFrameTimeRecord = 0x82AB6F80;
constexpr uint32_t kPatternTable = 0x8200D6F8;
constexpr uint32_t kPatternCycleIndex = 0x827A7D50;
constexpr uint32_t kRangeOffset = 0x8200D574;
constexpr uint32_t kValueScale = 0x8200D550;
constexpr uint32_t kInputLimit = 0x8200D778;
constexpr uint32_t kLevelLimit = 0x8200D5F0;
constexpr uint32_t kStepPeriod = 0x8200D6EC;
constexpr uint32_t kRestTime = 0x8200D6F0;
constexpr uint32_t kChanceMode0 = 0x8200ED80;
constexpr uint32_t kChanceMode1 = 0x820063D4;  // also the shortest run time
constexpr uint32_t kRunTimeSpan = 0x8202C4F4;

float DrawUnit(uint8_t* base, GuestRef<RandomState> state) {
  return world_random::UnitValue(base, world_random::StepRandom(base, state));
}

float EntryValue(PPCContext& ctx, uint8_t* base, GuestRef<PlayerRecord> player) {
  const GuestRef<RaceWorldEntry> entry(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, int32_t{kRacerSlot.Load(base, player)})
          .u32());
  return kEntryValue.Load(base, entry);
}

}  // namespace

// r3 = state, r4 = low bound, r5 = high bound: an integer from the low to the high bound.
PPC_FUNC_IMPL(__imp__sub_820A5820) {
  const GuestRef<RandomState> state(ctx.r3.u32);
  const float a = static_cast<float>(ctx.r4.s32), b = static_cast<float>(ctx.r5.s32);
  const float u = DrawUnit(base, state);
  const float w = ((b + LoadF32(base, image::kOneFloat)) - LoadF32(base, kRangeOffset)) - a;
  ctx.r3.u64 = static_cast<uint32_t>(ppc::TruncToS32(std::fmaf(w, u, a)));
}

// r3 = pattern: 1 when the pattern may start.
PPC_FUNC_IMPL(__imp__sub_820A6000) {
  const GuestRef<PulsePattern> pattern(ctx.r3.u32);
  const auto other = kPulseOther.Load(base, pattern);
  if (other.address() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto owner = kPulseOwner.Load(base, pattern);
  const float e1 = EntryValue(ctx, base, owner);
  const float e2 = EntryValue(ctx, base, other);
  const float c = LoadF32(base, kValueScale);
  const float other_value = e2 * c;
  bool ok = !(other_value < kPulseMinOtherValue.Load(base, kRaceWorldTuning)) &&
            !(std::fabs(other_value - c * e1) > kPulseMaxValueGap.Load(base, kRaceWorldTuning)) &&
            !(std::fabs(kPulseInput.Load(base, pattern)) >=
              LoadF32(base, kInputLimit) * kPulseScale.Load(base, owner));
  if (ok) {
    const uint32_t v = owner.address() + kPulseDirectionV, w = owner.address() + kPulseDirectionW;
    const float d = (LoadF32(base, v + 4) * LoadF32(base, w + 4) +
                     LoadF32(base, v + 8) * LoadF32(base, w + 8)) +
                    LoadF32(base, v) * LoadF32(base, w);
    ok = !(d < kPulseMinAlignment.Load(base, kRaceWorldTuning)) &&
         !(kPulseLevel.Load(base, pattern) > LoadF32(base, kLevelLimit)) &&
         kPulseBlocked.Load(base, owner) == 0;
  }
  ctx.r3.u64 = ok ? 1 : 0;
}

// r3 = pattern, r4 = mode (1 and 0 take a chance test first, any other mode none).
PPC_FUNC_IMPL(__imp__sub_820A6138) {
  const GuestRef<PulsePattern> pattern(ctx.r3.u32);
  const uint32_t mode = ctx.r4.u32;
  const float zero = LoadF32(base, image::kZeroFloat);
  if (kPulseActive.Load(base, pattern) != 0) return;
  if (kPulseCountdown.Load(base, pattern) > zero) return;
  if (mode == 1 || mode == 0) {
    const float chance = LoadF32(base, mode == 1 ? kChanceMode1 : kChanceMode0);
    if (DrawUnit(base, world_random::kWorldRandomState) < chance) return;
  }
  const float u2 = DrawUnit(base, world_random::kWorldRandomState);
  const uint32_t i = LoadU32(base, kPatternCycleIndex);
  StoreU32(base, kPatternCycleIndex, (i + 1) & 15);
  kPulseStepTimer.Store(base, pattern, LoadF32(base, kStepPeriod));
  kPulseActive.Store(base, pattern, 1);
  // The index as stored by the cycle: the table has 16 words.
  kPulseBits.Store(base, pattern, LoadU32(base, kPatternTable + 4 * (i & 15)));
  kPulseCountdown.Store(base, pattern,
                        std::fmaf(LoadF32(base, kRunTimeSpan), u2, LoadF32(base, kChanceMode1)));
}

// r3 = pattern: runs the countdown and, while active, shifts the pattern one bit per period.
PPC_FUNC_IMPL(__imp__sub_820A62B0) {
  const GuestRef<PulsePattern> pattern(ctx.r3.u32);
  const auto owner = kPulseOwner.Load(base, pattern);
  kPulseOutput.Store(base, owner, 0);
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kFrameTimeRecord).f32();
  const float countdown = kPulseCountdown.Load(base, pattern) - dt;
  kPulseCountdown.Store(base, pattern, countdown);
  if (countdown <= LoadF32(base, image::kZeroFloat)) {
    if (kPulseActive.Load(base, pattern) != 0) {
      kPulseActive.Store(base, pattern, 0);
      kPulseCountdown.Store(base, pattern, LoadF32(base, kRestTime));
    } else {
      kPulseCountdown.Store(base, pattern, LoadF32(base, image::kZeroFloat));
    }
    return;
  }
  if (kPulseActive.Load(base, pattern) == 0) return;
  const float step_dt = ppc::Call(ctx, base, sub_8210B3C8, kFrameTimeRecord).f32();
  const float timer = kPulseStepTimer.Load(base, pattern) - step_dt;
  kPulseStepTimer.Store(base, pattern, timer);
  if (timer <= LoadF32(base, image::kZeroFloat)) {
    kPulseStepTimer.Store(base, pattern, timer + LoadF32(base, kStepPeriod));
    const uint32_t bits = kPulseBits.Load(base, pattern);
    kPulseBits.Store(base, pattern, (bits >> 1) | (bits << 31));
  }
  if (kPulseBits.Load(base, pattern) & 1) kPulseOutput.Store(base, owner, 1);
}
