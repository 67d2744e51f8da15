// `PlayerTallyRecord` (512 bytes per local player slot, at 0x82CDFB30 + 512 x slot; also called
// the event tally slot): the score of race events, the queue of scored items and the list of
// items shown on screen.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace player_tally {

struct PlayerTallyRecord;
using TallyRef = rex::GuestRef<PlayerTallyRecord>;
template <typename T>
using TallyField = rex::Field<PlayerTallyRecord, T>;

constexpr uint32_t kTallyRecords = 0x82CDFB30;
constexpr uint32_t kTallyRecordSize = 512;
inline TallyRef TallyAt(uint32_t array, uint32_t slot) {
  return TallyRef(array + kTallyRecordSize * slot);
}
constexpr uint32_t kTallyItems = 10;

// The queue of scored items: world positions, values, multipliers.
constexpr uint32_t kQueuedPositions = 16;  // 16 bytes each
constexpr uint32_t kQueuedValues = 256;
constexpr uint32_t kQueuedMultipliers = 296;
// The items shown on screen: screen positions, ages, values, multipliers.
constexpr uint32_t kShownPositions = 176;  // 8 bytes each
constexpr uint32_t kShownAges = 336;
constexpr uint32_t kShownValues = 376;
constexpr uint32_t kShownMultipliers = 416;
constexpr TallyField<int32_t> kQueuedCount{456};
constexpr TallyField<float> kExpiry{464};  // game-clock time the running score ends
constexpr TallyField<int32_t> kShownCount{460};
constexpr TallyField<int32_t> kScore{468};
constexpr TallyField<int32_t> kMultiplier{472};
constexpr TallyField<int32_t> kLastValue{476};
constexpr TallyField<int32_t> kLastMultiplier{480};
constexpr TallyField<uint32_t> kLastPlayerValue{484};
constexpr TallyField<int32_t> kEventCount{492};
constexpr TallyField<int32_t> kBonusTotal{500};
constexpr TallyField<int32_t> kProductTotal{504};
constexpr TallyField<int32_t> kObjectEvents{496};
constexpr uint32_t kStageThresholds = 508;  // s32 x 3: score needed to enter stages 0, 1, 2
constexpr TallyField<int32_t> kStage{520};  // 4 after the reset, then 0, 1, 2
// Read two ways: the event entry counts only while it is set; the object event of the tally
// events counts only while it is clear (the tally reset clears it).
constexpr TallyField<uint8_t> kObjectEventsOff{524};
constexpr TallyField<uint8_t> kRunning{525};
// After the records, from the array's base: the score above which message 110 shows once.
constexpr uint32_t kScoreLimit = 1064;
constexpr uint32_t kArrayCounters = 1040;  // s32 x 6, cleared by the reset

}  // namespace player_tally
