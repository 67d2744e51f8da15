// Per-racer fields of the common race-world routines: the PlayerRecord's countdowns, cleared
// vectors, accumulator and sample-window inputs, and the PlayerRaceBlock's side flags and
// request latches.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/racers/route_sections.h"
#include "rex/memory/field.h"

namespace race_world {

// PlayerRecord.
constexpr PlayerField<float> kAccumulatorInput{13372};
constexpr PlayerField<float> kAccumulatorLast{13376};
constexpr PlayerField<float> kAccumulatorSum{13380};
constexpr uint32_t kClearedVectorA = 15488;  // three floats
constexpr uint32_t kClearedVectorB = 15504;  // three floats
constexpr uint32_t kSampleRow1 = 15792;      // three floats
constexpr uint32_t kSampleRow2 = 15808;      // three floats
constexpr PlayerField<float> kPhase0Countdown{16036};
constexpr PlayerField<float> kPhase1Countdown{16040};
constexpr PlayerField<uint8_t> kCountdownPhase{16048};
constexpr PlayerField<float> kSampleWeightRow1{18244};  // the weight of row 2 is kPulseScale

// PlayerRaceBlock. The signed value read by the side flags is kLimitInput.
constexpr RaceBlockField<int32_t> kBlockState{500};
constexpr rex::Vec3Field<PlayerRaceBlock> kBlockPosition{656};
constexpr RaceBlockField<uint8_t> kSideFlagsOn{1992};
constexpr RaceBlockField<uint8_t> kSideLeft{2639};   // state 4 with a value below zero
constexpr RaceBlockField<uint8_t> kSideRight{2640};  // state 2 with a value above zero
constexpr RaceBlockField<uint8_t> kSideNear{2641};
constexpr RaceBlockField<uint8_t> kRequestA{2643};
constexpr RaceBlockField<uint8_t> kRequestB{2644};
constexpr RaceBlockField<uint8_t> kAnyRequest{2645};
constexpr RaceBlockField<float> kRequestDeadline{2664};

}  // namespace race_world
