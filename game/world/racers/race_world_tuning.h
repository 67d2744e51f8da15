// The race world's tuning block: 73 words (floats, and integers at +164 to +176) at a fixed
// guest address, given their values at start-up and read in place by the race-world routines.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct RaceWorldTuning;

constexpr rex::GuestRef<RaceWorldTuning> kRaceWorldTuning{0x8276F8E8};

}  // namespace race_world
