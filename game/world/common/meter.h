// A player's charge meter (`MeterRecord`, the block at PlayerRecord +0x33E0): its charge with the
// fill rates, cap and activation state, and the viewport effect that goes with an activation.
// The view-side records the effect works on are named here too.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/field.h"

namespace race_world {

using MeterRef = rex::GuestRef<MeterRecord>;
template <typename T>
using MeterField = rex::Field<MeterRecord, T>;

// The viewport effect.
constexpr MeterField<rex::GuestRef<MeterRecord>> kChargeSource{0x00};  // meter read for the charge
constexpr MeterField<float> kEffectAmount{0x04};  // also read by the view block as u
constexpr MeterField<float> kViewFactor{0x08};
constexpr MeterField<float> kEffectFloat{0x14};
constexpr MeterField<float> kPendingEffect{0x18};
constexpr MeterField<float> kEffectStrength{0x1C};
constexpr MeterField<float> kViewTimer{0x24};
constexpr MeterField<float> kEndTime{0x28};
constexpr MeterField<float> kEffectTime{0x2C};
constexpr uint32_t kTargetTint = 0x30;  // four floats
constexpr uint32_t kStartTint = 0x40;   // four floats

// The charge.
constexpr MeterField<float> kActivationTime{0x50};
constexpr MeterField<float> kPreviousActivation{0x54};  // below zero: none
constexpr MeterField<int32_t> kTopLevel{0x58};
constexpr MeterField<float> kMaxCharge{0x5C};
constexpr MeterField<float> kCharge{0x60};
constexpr MeterField<float> kTotalCharge{0x64};
constexpr MeterField<float> kLevelRate{0x68};  // the level's first rate, unscaled
constexpr MeterField<float> kMinCharge{0x6C};
constexpr MeterField<float> kFillRateA{0x70};
constexpr MeterField<float> kFillRateB{0x74};
constexpr MeterField<float> kActivationTimeCopy{0x80};
constexpr MeterField<uint32_t> kActivationWord{0x8C};
constexpr MeterField<rex::GuestRef<PlayerRecord>> kMeterOwner{0xB4};
constexpr MeterField<uint8_t> kFillFlag{0xB8};
constexpr MeterField<uint8_t> kMeterActive{0xBA};
constexpr MeterField<uint8_t> kMeterActiveAlt{0xBB};  // read while the owner's kind word is 2
constexpr MeterField<uint8_t> kEndRequest{0xBC};
constexpr MeterField<uint8_t> kUnlimited{0xBE};

// The charge-meter tuning variables.
constexpr uint32_t kMeterCoolDown = 0x825E1F34;
constexpr uint32_t kMeterThresholds = 0x825E1F3C;  // floats, one per level
constexpr uint32_t kMeterChargeScale = 0x825E1F48;

// The view-side records, per viewport v.
constexpr uint32_t kViewStateMachines = 0x82873940;  // `ViewStateMachine`, 11920 bytes each
constexpr uint32_t kViewStateMachineSize = 11920;
constexpr uint32_t kViewActiveMask = 0x2E50;  // u64: the active behaviour states
constexpr uint32_t kViewModeObject = 0x82923170;
constexpr uint32_t kViewModeBlocks = 0x82923480;  // `ViewModeBlock`, 752 bytes each
constexpr uint32_t kViewModeBlockSize = 752;
constexpr uint32_t kViewTintRecords = 0x82A49A30;  // `ViewTintRecord`, 144 bytes each
constexpr uint32_t kViewTintRecordSize = 144;
constexpr uint32_t kViewTint = 0x6C;  // four floats of a ViewTintRecord

// The active-state mask of viewport v's machine.
inline uint64_t ViewActiveMask(const uint8_t* base, uint32_t viewport) {
  return rex::LoadU64(base,
                      kViewStateMachines + kViewStateMachineSize * viewport + kViewActiveMask);
}
inline bool ViewStateActive(const uint8_t* base, uint32_t viewport, uint32_t bit) {
  return (ViewActiveMask(base, viewport) >> bit & 1) != 0;
}

}  // namespace race_world
