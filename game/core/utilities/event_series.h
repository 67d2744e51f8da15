// `EventSeries`: one event of one or more stages (`EventStage`, 584 bytes each, from +16) played
// by up to six participants (`EventParticipant`, 5956 bytes each, from +10528), each keeping one
// `ParticipantStageEntry` (328 bytes, from its +52) per stage. The active game-mode object
// (`main_game::GameMode`, also called `GameModeHost` or the active mode object) names the series
// at its +8. Other names: the participant block is also called `PlayerTally`, its stage entry
// `TallyEntry`.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace utilities {

struct EventSeries;
struct EventStage;
struct EventParticipant;
struct ParticipantStageEntry;

using SeriesRef = rex::GuestRef<EventSeries>;
using StageRef = rex::GuestRef<EventStage>;
using ParticipantRef = rex::GuestRef<EventParticipant>;
using EntryRef = rex::GuestRef<ParticipantStageEntry>;

// `EventSeries`.
constexpr rex::Field<EventSeries, int32_t> kCurrentStage{8};
constexpr rex::Field<EventSeries, int32_t> kStageCount{12};
constexpr uint32_t kStages = 16;
constexpr uint32_t kStageSize = 584;
constexpr uint32_t kParticipants = 10528;
constexpr uint32_t kParticipantSize = 5956;
constexpr uint32_t kMaxParticipants = 6;
constexpr rex::Field<EventSeries, int32_t> kSeriesCounter{46264};  // adjusted at each world step
constexpr rex::Field<EventSeries, int32_t> kSeriesStartValue{46268};
constexpr rex::Field<EventSeries, uint8_t> kSeriesEnd{46272};         // end flags: any ends it
constexpr rex::Field<EventSeries, uint8_t> kSeriesEndNoticeA{46273};  // also: online notice A
constexpr rex::Field<EventSeries, uint8_t> kSeriesEndNoticeB{46274};  // also: online notice B
constexpr rex::Field<EventSeries, int32_t> kCurrentParticipant{46280};
constexpr rex::Field<EventSeries, int32_t> kParticipantCount{46284};
constexpr rex::Field<EventSeries, uint8_t> kSeriesFinished{46288};
constexpr rex::Field<EventSeries, uint8_t> kStageDone{46296};
// Class-table byte offset of the stage-finished method (a byte answer: the stage counts).
constexpr uint32_t kStageFinishedMethod = 32;

inline StageRef Stage(SeriesRef series, uint32_t s) {
  return StageRef(series + kStages + kStageSize * s);
}
inline ParticipantRef Participant(SeriesRef series, uint32_t p) {
  return ParticipantRef(series + kParticipants + kParticipantSize * p);
}

// `EventStage` (offsets from the stage's start).
constexpr rex::Field<EventStage, uint64_t> kStageValue{0};  // handed to the world module
constexpr uint32_t kStageGroup1Ids = 8;                     // 6 u64 identities
constexpr uint32_t kStageGroup2Ids = 56;                    // 5 u64
constexpr uint32_t kStageGroup3Ids = 96;                    // u64 each
constexpr rex::Field<EventStage, uint64_t> kStageWorldValue{184};
constexpr uint32_t kStageGroup1Words = 192;  // per-player words, the top byte for the racer
constexpr uint32_t kStageGroup2Words = 216;
constexpr uint32_t kStageGroup3Words = 236;
constexpr rex::Field<EventStage, int32_t> kStageGroup1Size{280};
constexpr rex::Field<EventStage, int32_t> kStageGroup2Size{284};
constexpr uint32_t kStageBlock = 312;  // handed by address to the race world
constexpr rex::Field<EventStage, uint8_t> kStageRaceByte{574};
constexpr rex::Field<EventStage, int32_t> kStageGroup3Size{288};
constexpr rex::Field<EventStage, uint32_t> kStageGlobalWord{292};  // copied to 0x8287C72C
constexpr rex::Field<EventStage, int32_t> kStageKind{300};         // 1..23, the game mode
constexpr rex::Field<EventStage, int32_t> kStageSelector{304};     // player threshold too
constexpr rex::Field<EventStage, uint32_t> kStageLimit{308};
constexpr rex::Field<EventStage, uint8_t> kStageWorldByte{577};

// `EventParticipant`.
constexpr rex::Field<EventParticipant, int16_t> kEntryIndex{16};  // current entry, -1 = none
constexpr rex::Field<EventParticipant, int32_t> kTotal{20};       // total of entry +56
constexpr rex::Field<EventParticipant, int32_t> kTallyWord24{24};
constexpr rex::Field<EventParticipant, int32_t> kSum72{28};
constexpr rex::Field<EventParticipant, int32_t> kFlagged68{32};
constexpr rex::Field<EventParticipant, float> kSumTime{36};
constexpr rex::Field<EventParticipant, int32_t> kSum80{40};
constexpr rex::Field<EventParticipant, int32_t> kSum132{44};
constexpr rex::Field<EventParticipant, int16_t> kSum61{48};
constexpr rex::Field<EventParticipant, int16_t> kSum62{50};
constexpr uint32_t kEntries = 52;
constexpr uint32_t kEntrySize = 328;
constexpr uint32_t kMaxEntries = 18;

inline EntryRef StageEntry(ParticipantRef participant, uint32_t k) {
  return EntryRef(participant + kEntries + kEntrySize * k);
}

// `ParticipantStageEntry`.
constexpr rex::Field<ParticipantStageEntry, float> kEntryTime{8};
constexpr rex::Field<ParticipantStageEntry, int32_t> kEntryScore{56};  // totalled into +20
constexpr rex::Field<ParticipantStageEntry, uint8_t> kEntryByte60{60};
constexpr rex::Field<ParticipantStageEntry, int8_t> kEntryState{61};  // 0..9: still playing
constexpr rex::Field<ParticipantStageEntry, uint8_t> kEntryByte62{62};
constexpr rex::Field<ParticipantStageEntry, uint8_t> kEntryFlag{68};
constexpr rex::Field<ParticipantStageEntry, int32_t> kEntryValue72{72};
constexpr rex::Field<ParticipantStageEntry, int32_t> kEntryValue80{80};
constexpr rex::Field<ParticipantStageEntry, int32_t> kEntryWord84{84};
constexpr rex::Field<ParticipantStageEntry, int32_t> kEntryWord88{88};
constexpr rex::Field<ParticipantStageEntry, int32_t> kEntryValue132{132};

// The active game-mode object's sub-object word (`main_game::kGameModeSubObject`) holds its
// mode handler, and its record word (`main_game::kGameModeRecord`) the series. The handler whose
// series keeps a running total (accumulated by the current entry only).
constexpr uint32_t kAccumulatingHandler = 0x82888190;

}  // namespace utilities
