// The drive target of a racer's race block: the base value with its fixed limits, and for a
// racer of the second kind the pacing against a chosen rival (matching its speed when ahead or
// behind, catching up, keeping a gap) with the replacement value and the reductions.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/common/racer_state.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/race_world_tuning.h"
#include "game/world/racers/route_sections.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kFixedLimit = 0x825E24C0;
constexpr uint32_t kMarker = 0x8200D098;
constexpr uint32_t kDistanceScale = 0x8200F9D8;
constexpr uint32_t kAtOne = 0x8200ED18, kLowValue = 0x8200ED30, kNegative = 0x8200F9C0;
constexpr uint32_t kReductionScale = 0x820063D8;
constexpr uint32_t kLookAhead = 0x82009594;
constexpr uint32_t kRivalOffset = 0x8200F9A8;
constexpr uint32_t kGapBehind = 0x8200FD90, kGapAhead = 0x8200F990;
constexpr uint32_t kSpeedGap = 0x82010E2C;
constexpr uint32_t kGapFactor = 0x820063D4;
constexpr uint32_t kParameterOffset = 0x8200F9A0;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRouteTableWord = 0x82CDFF64;
constexpr rex::Field<RaceWorldTuning, float> kCatchUpValue{12};
constexpr rex::Field<RaceWorldTuning, float> kDriveFloor{16};
constexpr rex::Field<RaceWorldTuning, float> kLeadWindow{184};
constexpr rex::Field<RaceWorldTuning, float> kTrailingFactor{220};

constexpr uint32_t kBodySpeed = 188, kBodyParamA = 6440, kBodyParamB = 6484, kBodyDefaults = 6532;
constexpr uint32_t kBodyFollow = 14657, kBodyState = 14668;
constexpr uint32_t kEndTestOn = 13496;
constexpr uint32_t kRelatedRecord = 13460;
constexpr uint32_t kSpeedTrackA = 13466, kSpeedTrackB = 13467;
constexpr uint32_t kRelatedStamp = 13360;
constexpr uint32_t kLastContact = 14788, kLastContactTime = 14792;

float Min(float a, float b) { return b < a ? b : a; }
float Max(float a, float b) { return a < b ? b : a; }
float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

// A racer's clock, read through its race-event record's owner.
float ClockOf(const uint8_t* base, uint32_t record) {
  return kRacerClock.Load(base, PlayerRef(LoadU32(base, record + kPlayerEventRecord)));
}
float Distance(PPCContext& ctx, uint8_t* base, uint32_t record) {
  return ppc::Call(ctx, base, sub_820D0018, record + kProgressRecord.offset).f32();
}
uint32_t BodyOf(PPCContext& ctx, uint8_t* base, uint32_t record) {
  return ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                   kRacerSlot.Load(base, PlayerRef(record)))
      .u32();
}

}  // namespace

// Paced value against the rival. r3 = race block, f1 = the value so far; f1 = the paced value.
PPC_FUNC_IMPL(__imp__sub_820D7AD8) {
  const RaceBlockRef d(ctx.r3.u32);
  const float v = static_cast<float>(ctx.f1.f64);
  const int32_t mode = kPacingMode.Load(base, d);
  if (mode == 0) {
    kMeasuredRival.Store(base, d, 0);
    ctx.f1.f64 = v;
    return;
  }
  const uint32_t own = kBlockOwner.Load(base, d).address();
  const uint32_t rival = kPacingRival.Load(base, d).address();
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);
  const float gap_ahead = ppc::Call(ctx, base, sub_820C2530, own, rival).f32();
  const bool ahead = gap_ahead > c0;
  const uint32_t own_body = BodyOf(ctx, base, own), rival_body = BodyOf(ctx, base, rival);
  const float so = F(base, own_body + kBodySpeed), st = F(base, rival_body + kBodySpeed);
  double x = gap_ahead * F(base, kDistanceScale);
  if (static_cast<float>(x - c1) >= 0.0f) x = LoadF64(base, kAtOne);
  if (!(static_cast<float>(x - F(base, kMarker)) >= 0.0f)) x = LoadF64(base, kLowValue);
  const float floor = kDriveFloor.Load(base, kRaceWorldTuning);
  const float paced = Max(std::fmaf(st, static_cast<float>(x), st), floor);

  if (mode == 5) {
    kMeasuredRival.Store(base, d, 0);
    const float r = Max(Min(paced, so + c1), so - c1);
    kMode5Value.Store(base, d, r);
    const uint32_t related = LoadU32(base, rival + kRelatedRecord);
    const bool third_kind = kParticipantKind.Load(base, PlayerRef(related)) == 2;
    const uint8_t chosen = LoadU8(base, rival + (third_kind ? kSpeedTrackB : kSpeedTrackA));
    const bool flag = chosen != 0 && LoadU8(base, rival + kSpeedTrackA) != 0 &&
                      ClockOf(base, related) - F(base, rival + kRelatedStamp) > F(base, kGapFactor);
    kRequestA.Store(base, d, flag ? 1 : 0);
    kRequestB.Store(base, d, flag ? 1 : 0);
    ctx.f1.f64 = r;
    return;
  }
  if (mode != 4) {
    kMeasuredRival.Store(base, d, 0);
    float out = v;
    if (mode == 3 || (mode == 1 && ahead) || (mode == 2 && !ahead)) out = st;
    ctx.f1.f64 = out;
    return;
  }

  const PlayerRef owner(own);
  bool hold = true;
  const float contact = F(base, own + kLastContactTime);
  if (contact != F(base, kMarker) && contact + c1 >= ClockOf(base, own) &&
      kParticipantKind.Load(base, PlayerRef(LoadU32(base, own + kLastContact))) == 0) {
    hold = false;
  }
  const float fraction = ppc::Call(ctx, base, sub_820D0128, rival + kProgressRecord.offset).f32();
  if (fraction == c0 && static_cast<int32_t>(kGameModeAnswer.Load(base, owner)) >= 1 &&
      LoadU32(base, kRouteTableWord) != 0) {
    hold = false;
  }
  float out = v;
  const float k2 = F(base, kLookAhead);
  if (kDriveMode.Load(base, owner) == 1) {
    const uint32_t y = kSimulationObject.Load(base, owner).address();
    if (kCatchUpLatch.Load(base, d) == 0) {
      kRequestA.Store(base, d, 0);
      const uint32_t defaults = LoadU32(base, y + kBodyDefaults);
      StoreF32(base, y + kBodyParamA, F(base, defaults + 404));
      StoreF32(base, y + kBodyParamB, F(base, defaults + 448));
    } else {
      StoreF32(base, y + kBodyParamA, c1);
      StoreF32(base, y + kBodyParamB,
               F(base, kParameterOffset) + F(base, rival_body + kBodyParamB));
      kRequestA.Store(base, d, 1);
    }
    const float gap = Distance(ctx, base, own) - Distance(ctx, base, rival);
    out = paced;
    if (gap < F(base, kGapBehind)) {
      kCatchUpLatch.Store(base, d, 1);
    } else if (gap > F(base, kGapAhead)) {
      kCatchUpLatch.Store(base, d, 0);
    }
  } else {
    const float own_distance = Distance(ctx, base, own);
    const float rival_distance = Distance(ctx, base, rival);
    const float lead = rival_distance - own_distance;
    if (kMeasuredRival.Load(base, d) != rival) {
      kRivalAhead.Store(base, d, ahead ? 1 : 0);
      kOwnSpeedAt.Store(base, d, so);
      kMeasuredRival.Store(base, d, rival);
    } else {
      const float g = (std::fmaf(k2, st, F(base, kRivalOffset)) + rival_distance) -
                      std::fmaf(so, k2, own_distance);
      if (hold && lead > F(base, kGapBehind)) {
        out = kCatchUpValue.Load(base, kRaceWorldTuning);
        kRequestA.Store(base, d, 1);
        kOwnSpeedAt.Store(base, d, so);
        kMeasuredRival.Store(base, d, rival);
      } else {
        if (lead < F(base, kGapAhead) && g > F(base, kGapAhead) && so - st > F(base, kSpeedGap)) {
          kRequestA.Store(base, d, 1);
        }
        const float n = F(base, kGapFactor) * g + so;
        out = Max(st, n);
        kOwnSpeedAt.Store(base, d, so);
        kMeasuredRival.Store(base, d, rival);
        if (std::fabs(lead) > kLeadWindow.Load(base, kRaceWorldTuning)) {
          kRivalSpeedAt.Store(base, d, st);
          out = lead > c0 ? out * k2
                          : Max(out * kTrailingFactor.Load(base, kRaceWorldTuning),
                                v - F(base, kRivalOffset));
        }
      }
    }
  }
  const bool pacing = kRequestA.Load(base, d) != 0;
  const float now = F(base, kWorldClock);
  if (pacing && kRequestDeadline.Load(base, d) == F(base, kMarker) &&
      now > kPacingStamp.Load(base, d)) {
    kRequestB.Store(base, d, 1);
    kRequestDeadline.Store(base, d, k2 + now);
    kPacingStamp.Store(base, d, kRequestDeadline.Load(base, d) + k2);
  }
  if (kAnyRequest.Load(base, d) != 0 && !pacing) {
    ppc::Call(ctx, base, sub_82233608, kSimulationObject.Load(base, owner), c1);
  }
  ctx.f1.f64 = out;
}

// Drive target of a race block. r3 = race block.
PPC_FUNC_IMPL(__imp__sub_820E6CB0) {
  const RaceBlockRef d(ctx.r3.u32);
  const uint32_t own = kBlockOwner.Load(base, d).address();
  const PlayerRef owner(own);
  const uint32_t y = kSimulationObject.Load(base, owner).address();
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);
  bool special = false;
  if (y != 0 && LoadU8(base, y + kBodyFollow) != 0 &&
      static_cast<int32_t>(LoadU32(base, y + kBodyState)) == 3) {
    const uint32_t record = ppc::Call(ctx, base, sub_822337D0, y).u32();
    special = record != 0 && kStampsSuppressed.Load(base, PlayerRef(record)) != 0;
  }
  const float base_value =
      ppc::Call(ctx, base, sub_820A8478, d, kRequestedValue.Load(base, d)).f32();
  kDriveBase.Store(base, d, base_value);
  kDriveTarget.Store(base, d, base_value);
  uint8_t pacing_flag = 0;
  if (y != 0 && LoadU8(base, y + kBodyFollow) != 0 && kPacingWord508.Load(base, d) != 0) {
    pacing_flag = (kParticipantKind.Load(base, owner) == 0 && LoadU32(base, own + kEndTestOn) == 0)
                      ? 1
                      : (kPacingByte406.Load(base, d) != 0 ? 1 : 0);
  }
  kRequestA.Store(base, d, pacing_flag);

  if (kEventExclusion.Load(base, owner) == 0) {
    kDriveTarget.Store(base, d, Min(base_value, F(base, kFixedLimit)));
  } else if (kParticipantKind.Load(base, owner) == 1 && !special) {
    kDriveTarget.Store(base, d, ppc::Call(ctx, base, sub_820D7AD8, d, base_value).f32());
    if (kFollowLimit.Load(base, d) == 0 && kReplaceAfter.Load(base, d) < ClockOf(base, own)) {
      kDriveTarget.Store(base, d, ppc::Call(ctx, base, sub_820D7FD8, d).f32());
    } else {
      kReplacementValue.Store(base, d, c0);
    }
    const float target = kDriveTarget.Load(base, d);
    if (kDriveMode.Load(base, owner) == 1) {
      if (!(target >= 0.0f)) {
        kDriveTarget.Store(base, d, static_cast<float>(LoadF64(base, kNegative)));
      }
    } else {
      kDriveTarget.Store(base, d, Max(target, kDriveFloor.Load(base, kRaceWorldTuning)));
    }
  }
  if (special) {
    kDriveTarget.Store(
        base, d, Min(kDriveTarget.Load(base, d), ppc::Call(ctx, base, sub_820A8188, d).f32()));
  }
  const float reduction = std::fabs(kDriveReduction.Load(base, d));
  if (reduction > c1) {
    double a = reduction * F(base, kReductionScale);
    if (static_cast<float>(a - c1) >= 0.0f) a = LoadF64(base, kAtOne);
    if (!(a >= 0.0)) a = LoadF64(base, kNegative);
    kDriveTarget.Store(base, d,
                       static_cast<float>(kDriveTarget.Load(base, d) * static_cast<float>(c1 - a)));
  }
}
