// The lane map block of a racer's route object (`LaneMapBlock`, at +752 of the route object, also
// called `LateralBinTable`) and its lateral map (`LateralMap`): the road ahead of the block's
// racer as 256 lateral bins, each with the tag of the obstacle that last lowered its time code
// (also read as the bin's signed code), the time code and the distance code (smaller is nearer).
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/field.h"

namespace race_world {

struct LaneMapBlock;
template <typename T>
using LaneMapField = rex::Field<LaneMapBlock, T>;

constexpr LaneMapField<float> kLaneRoadWidth{0x40};      // road width at the block's position
constexpr LaneMapField<float> kLaneEdge0Distance{0x44};  // reference line to direction-0 edge
constexpr LaneMapField<float> kLaneEdge1Distance{0x48};  // reference line to direction-1 edge
constexpr LaneMapField<float> kLaneCodeBlend{0x4C};
constexpr LaneMapField<rex::GuestRef<PlayerRecord>> kLaneRacer{0x50};
constexpr uint32_t kLateralBins = 256;
constexpr uint32_t kLateralTags = 0x54;            // u8 per bin
constexpr uint32_t kLateralTimeCodes = 0x154;      // u8 per bin
constexpr uint32_t kLateralDistanceCodes = 0x254;  // s16 per bin

// Bins per unit of length across the road (bin i stands for (i - 128) / this).
constexpr uint32_t kLateralBinsPerUnit = 0x825E24D0;

}  // namespace race_world
