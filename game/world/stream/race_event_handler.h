// The race-event handler: the object at word +4 of the mode controller, whose class table
// methods hear of the race's events and answer the world's questions.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace race_events {

// The word holding the mode controller's address (`MainGameObject` +474968).
constexpr uint32_t kModeControllerHolder = 0x828BA538;
constexpr uint32_t kRaceEventHandlerWord = 4;

inline uint32_t RaceEventHandler(const uint8_t* base) {
  return rex::LoadU32(base, rex::LoadU32(base, kModeControllerHolder) + kRaceEventHandlerWord);
}

// Slot 108 answers a record whose byte +44 is non-zero when the world has a data file.
constexpr uint32_t kWorldDataSwitchSlot = 108;
constexpr uint32_t kWorldDataSwitchByte = 44;

}  // namespace race_events
