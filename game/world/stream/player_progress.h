// A racer's progress record (`PlayerRecord` +13488): its standing keys, its course markers and
// the places it has reported, and the race-event handler that hears of both.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/memory/field.h"

namespace player_progress {

using race_world::PlayerProgressRecord;
using ProgressRef = rex::GuestRef<PlayerProgressRecord>;
template <typename T>
using ProgressField = rex::Field<PlayerProgressRecord, T>;

constexpr ProgressField<race_world::PlayerRef> kProgressOwner{0};
constexpr ProgressField<uint32_t> kFinishSubstate{8};
constexpr ProgressField<uint32_t> kPlayerTime{12};       // moved as bits into the marker ring
constexpr ProgressField<int32_t> kRecordMultiplier{20};  // below 0 nothing is recorded
constexpr ProgressField<int32_t> kReportedPlace{24};
constexpr ProgressField<float> kBestLapTime{28};
constexpr ProgressField<uint32_t> kProgressState{32};
constexpr ProgressField<float> kFinishValue{44};     // divided by the clock for the finish record
constexpr ProgressField<float> kProgressMark{48};    // the never time while no mark is set
constexpr ProgressField<float> kProgressOffset{52};  // subtracted on courses without laps
constexpr ProgressField<int32_t> kNextMarker{56};
constexpr ProgressField<int32_t> kMarkerCount{60};
constexpr ProgressField<uint32_t> kMarkers{64};  // 8-byte elements, 0 for none
constexpr uint32_t kMarkerStride = 8;
constexpr uint32_t kMarkerValues = 68;  // ring of eight words
constexpr uint32_t kMarkerValueCount = 8;
// The holder of the trigger shape that sets the progress mark, 0 for none.
constexpr ProgressField<uint32_t> kMarkTrigger{100};
// The holder of the lap line's shape, 0 when laps are not tested.
constexpr ProgressField<uint32_t> kLapLine{104};
constexpr uint32_t kSegment = 112;  // previous position, then the current one at +128
constexpr ProgressField<int32_t> kRaceLaps{148};
constexpr ProgressField<float> kLapTime{152};  // time of the lap just completed
constexpr ProgressField<float> kLastLapClock{156};
constexpr ProgressField<float> kSegmentFraction{176};
constexpr ProgressField<int32_t> kCourseMarker{180};
constexpr ProgressField<int32_t> kLaps{184};
constexpr ProgressField<int16_t> kDisplayedPlace{192};
constexpr ProgressField<int16_t> kRank{194};
// Bytes cleared by the reset of a racer's event state.
// Two lap bonuses: pending at +164 and +166, given at the last completion at +165 and +167.
constexpr ProgressField<uint8_t> kEventByte164{164};
constexpr ProgressField<uint8_t> kBonusAGiven{165};
constexpr ProgressField<uint8_t> kEventByte166{166};
constexpr ProgressField<uint8_t> kBonusBGiven{167};

// Finished: progress state 3 with finish sub-state 1.
constexpr uint32_t kFinishedState = 3;
constexpr uint32_t kFinishedSubstate = 1;

// Methods of the race-event handler.
constexpr uint32_t kMarkerPassedSlot = 45;
constexpr uint32_t kPlaceReportSlot = 47;
constexpr uint32_t kReportsAllowedSlot = 88;
constexpr uint32_t kFirstPlaceChangedSlot = 121;
constexpr uint32_t kLastPlaceChangedSlot = 122;

}  // namespace player_progress
