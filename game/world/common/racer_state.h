// Per-racer fields of the common race-world routines: the PlayerRaceBlock's side flags and
// request latches.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/racers/route_sections.h"
#include "rex/memory/field.h"

namespace race_world {

// Their PlayerRecord fields are named in player_record.h.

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
