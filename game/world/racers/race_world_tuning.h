// The race world's tuning block: 73 words (floats, and integers at +164 to +176) at a fixed
// guest address, given their values at start-up and read in place by the race-world routines.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct RaceWorldTuning;

constexpr rex::GuestRef<RaceWorldTuning> kRaceWorldTuning{0x8276F8E8};

// The input range of a racer's limit: |input| over it lowers the limit's factor.
constexpr rex::Field<RaceWorldTuning, float> kLimitInputRange{8};
// Bounds of the pace ratios.
constexpr rex::Field<RaceWorldTuning, float> kPaceRatioHigh{12};
constexpr rex::Field<RaceWorldTuning, float> kPaceRatioLow{16};
// Limits of the side-by-side test of two players: their closeness outside mode 1 and their
// largest speed difference.
constexpr rex::Field<RaceWorldTuning, float> kSideBySideCloseness{188};
constexpr rex::Field<RaceWorldTuning, float> kSideBySideSpeedGap{192};
// Limits of the pulse pattern's start test.
constexpr rex::Field<RaceWorldTuning, float> kPulseMinOtherValue{216};
constexpr rex::Field<RaceWorldTuning, float> kPulseMaxValueGap{264};
constexpr rex::Field<RaceWorldTuning, float> kPulseMinAlignment{280};

}  // namespace race_world
