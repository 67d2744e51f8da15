// The target tracker of a racer's route object (`TargetTracker`, at +368 of the route object;
// the side-by-side test reads it as its `PlayerPairRecord`): its state, aim point, flags, timer,
// side sign, the measures of its target and the owner and target racer records.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/field.h"

namespace race_world {

struct TargetTracker;
using TrackerRef = rex::GuestRef<TargetTracker>;
template <typename T>
using TargetField = rex::Field<TargetTracker, T>;

constexpr TargetField<uint32_t> kTargetState{0};  // 0 to 7
constexpr uint32_t kAimPoint = 16;                // x, y, z
constexpr TargetField<uint8_t> kAimReady{32};
constexpr TargetField<uint8_t> kEngaged{33};
// Also the side-by-side test's byte that skips its speed-difference test.
constexpr TargetField<uint8_t> kStateDisplay{34};
constexpr TargetField<uint8_t> kNearPlayer{35};
constexpr TargetField<uint8_t> kRecentContact{36};
constexpr TargetField<uint8_t> kEndClear{37};
constexpr TargetField<uint8_t> kStartClear{38};
constexpr TargetField<float> kTimer40{40};
constexpr TargetField<float> kTimerExpiry{44};  // the timer marker when none
constexpr TargetField<float> kTimerArmed{48};
constexpr TargetField<float> kSideSign{52};
// Also read by the side-by-side test as the pair's time together.
constexpr TargetField<float> kTargetLateral{56};
constexpr TargetField<float> kTargetMeasure{60};
constexpr TargetField<uint8_t> kTargetTest{64};
constexpr TargetField<uint8_t> kTargetClass{66};  // 1: side by side
constexpr TargetField<rex::GuestRef<PlayerRecord>> kTrackerOwner{68};
constexpr TargetField<rex::GuestRef<PlayerRecord>> kTrackerTarget{72};  // 0 for none
constexpr TargetField<float> kTracker76{76};
constexpr TargetField<float> kTracker80{80};
constexpr TargetField<uint32_t> kTracker84{84};
constexpr TargetField<uint8_t> kTracker88{88};

}  // namespace race_world
