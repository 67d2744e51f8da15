// The level tables of a player's segment timer: a level's full time, first rate (also scaled)
// and second rate, four entries each in the game image.
#pragma once

#include <cstdint>

#include "game/world/common/meter.h"
#include "rex/memory/be.h"

namespace segment_levels {

constexpr uint32_t kFullTimes = 0x825E1F3C;
constexpr uint32_t kSecondRates = 0x825E1F4C;
constexpr uint32_t kFirstRates = 0x825E1F5C;
constexpr uint32_t kRateScale = 0x825E1F30;
constexpr int32_t kTopLevel = 3;

// Stores level k and its values into the timer.
inline void LoadLevel(uint8_t* base, race_world::MeterRef t, uint32_t k) {
  race_world::kTopLevel.Store(base, t, static_cast<int32_t>(k));
  race_world::kMaxCharge.Store(base, t, rex::LoadF32(base, kFullTimes + 4 * k));
  const float rate = rex::LoadF32(base, kFirstRates + 4 * k);
  race_world::kLevelRate.Store(base, t, rate);
  race_world::kMinCharge.Store(base, t, rate * rex::LoadF32(base, kRateScale));
  race_world::kFillRateA.Store(base, t, rex::LoadF32(base, kSecondRates + 4 * k));
}

}  // namespace segment_levels
