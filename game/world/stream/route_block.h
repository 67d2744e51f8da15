// A racer's route block (`PlayerRecord` +15124, `race_world::kRouteBlock`): up to four link-graph
// positions with the ids of their route zones, and the index of the selected one.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/field.h"

namespace route_block {

using race_world::RouteBlock;
constexpr uint32_t kEntryHandles = 0;  // `LinkGraphHandle`s, 8 bytes each
constexpr uint32_t kEntryHandleStride = 8;
constexpr uint32_t kZoneIds = 32;  // u16 each
constexpr rex::Field<RouteBlock, uint8_t> kEntryCount{40};
constexpr rex::Field<RouteBlock, uint8_t> kSelectedEntry{41};
constexpr uint32_t kMaxEntries = 4;

}  // namespace route_block
