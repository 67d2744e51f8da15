// The racer's route cursor (the block at `PlayerRecord` +15124, `kRouteBlock`, also called
// `GraphHandleSet`, 44 bytes): four link-graph handles 8 bytes apart (the first is always kept,
// each further one belongs to a course range the racer is in), the range id of each, the count
// of handles in use and the index of the current one.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"

namespace race_world {

constexpr uint32_t kRouteHandleStride = 8;
constexpr uint32_t kRouteHandleSlots = 4;
constexpr uint32_t kRouteRangeIds = 32;       // u16 per handle
constexpr uint32_t kRouteHandleCount = 40;    // byte
constexpr uint32_t kRouteCurrentHandle = 41;  // byte

// Guest address of the current handle of a racer record's route cursor.
inline uint32_t CurrentRouteHandle(const uint8_t* base, uint32_t racer) {
  const uint32_t cursor = racer + kRouteBlock.offset;
  return cursor + kRouteHandleStride * rex::LoadU8(base, cursor + kRouteCurrentHandle);
}

}  // namespace race_world
