// The race world's per-racer record (`PlayerRecord`, 19200 bytes, one per racer slot from
// 0x82CE0030): the fields the race-world routines of this folder read and write.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct PlayerRecord;
struct PlayerRaceBlock;
struct SimulationObject;  // the racer's simulation object

using PlayerRef = rex::GuestRef<PlayerRecord>;
template <typename T>
using PlayerField = rex::Field<PlayerRecord, T>;

constexpr uint32_t kPlayerRecords = 0x82CE0030;
constexpr uint32_t kPlayerRecordSize = 19200;

constexpr PlayerField<float> kRacerClock{13500};         // the player time of race events
constexpr PlayerField<uint32_t> kEventExclusion{13520};  // 3: left out of race events
constexpr PlayerField<int32_t> kPaceColumn{13508};
// The `RouteBlock` (entry handles, zone ids, count and selection), also called `RouteCursor`
// and `RouteProgress`.
struct RouteBlock;
constexpr rex::SubRecord<PlayerRecord, RouteBlock> kRouteBlock{15124};
constexpr PlayerField<uint16_t> kRouteNode{15200};
// Copies of the ready byte of the load slot's current item; the model is drawn only while the
// first is set.
constexpr PlayerField<uint8_t> kItemReadyCopy{15216};
constexpr PlayerField<uint8_t> kItemReadyCopy2{15217};
constexpr PlayerField<uint8_t> kStampsSuppressed{15219};  // race-event stamps are not taken
constexpr PlayerField<uint8_t> kPulseOutput{15222};       // 1 during an on step of the pulse
constexpr PlayerField<int8_t> kRacerSlot{15480};
// Vectors whose dot product the pulse start test bounds.
constexpr uint32_t kPulseDirectionW = 48;
constexpr uint32_t kPulseDirectionV = 15184;
// Time of each of the route's (at most eight) sections, written as the racer crosses its end.
constexpr uint32_t kSectionTimes = 15520;
// Also called `PlayerControlBlock`, `RouteTracker` and `DriveControlState`.
constexpr rex::SubRecord<PlayerRecord, PlayerRaceBlock> kRaceBlock{15552};
constexpr PlayerField<float> kTrackerLimit{18180};  // upper bound of a graph tracker's limit value
constexpr PlayerField<uint8_t> kPulseBlocked{18222};  // non-zero forbids a pulse start
constexpr PlayerField<rex::GuestRef<SimulationObject>> kSimulationObject{18240};
constexpr PlayerField<float> kPulseScale{18248};
constexpr PlayerField<float> kClockAtLastBoundary{18260};
constexpr PlayerField<uint16_t> kPreviousRouteNode{18264};
// Index of the next section boundary to cross; -1 while not found.
constexpr PlayerField<int8_t> kNextSection{18268};

// Fields of the simulation object that the pace limit reads.
constexpr rex::Field<SimulationObject, float> kSimSpeedValue{188};
constexpr rex::Field<SimulationObject, int32_t> kSimDriveMode{6820};
constexpr rex::Field<SimulationObject, uint8_t> kSimFollowFlag{14657};
constexpr rex::Field<SimulationObject, int32_t> kSimState{14668};

// Fields the simulation reads. They lie at the same offsets in the participant records that
// follow the `PlayerRecord`s (five `PlayerRecordB` of 18288 bytes from 0x82CE9630, five
// `PlayerRecordC` of 15744 bytes from 0x82CFFB60); the kind word tells them apart (0, 1, 2).
// The `PlayerEventRecord`, also called `PlayerInteractionState` and `RelationBlock`.
constexpr uint32_t kPlayerEventRecord = 13696;
// Address of a placement record whose first word is the address of a 64-byte placement block.
constexpr PlayerField<uint32_t> kPlacementRef{14800};
constexpr PlayerField<int32_t> kParticipantKind{15328};
// `PlayerRecordC`: a record whose word +1936 holds the participant's simulation body.
constexpr PlayerField<uint32_t> kBodyOwnerRecord{15724};
constexpr uint32_t kBodyOwnerBodyWord = 1936;
constexpr uint32_t kPlayerRecordsB = 0x82CE9630;
constexpr uint32_t kPlayerRecordBSize = 18288;
constexpr uint32_t kPlayerRecordsC = 0x82CFFB60;
constexpr uint32_t kPlayerRecordCSize = 15744;
// Participant counts by kind 0, 1, 2 (the first is also the game-state word).
constexpr uint32_t kParticipantCounts = 0x82CE000C;

// Standing fields. The progress record (`PlayerProgressRecord`, with the standing keys and course
// markers) is also called `CourseState` and `RaceProgressRecord`.
struct PlayerProgressRecord;
constexpr rex::SubRecord<PlayerRecord, PlayerProgressRecord> kProgressRecord{13488};
constexpr PlayerField<uint8_t> kOutOfOnlineStandings{15225};
constexpr PlayerField<uint8_t> kStandsFirst{15456};  // set: stands before every racer without it
constexpr PlayerField<uint32_t> kViewIndex{19168};

// Fields of the common race-world routines: the name, the charge meter, the view tint and the
// per-racer countdowns and latches.
struct MeterRecord;                                  // meter.h
constexpr PlayerField<float> kReferenceValue{0xA4};  // a low charge below a share of it tints
constexpr PlayerField<uint8_t> kSelectorCopy{0xA9};
constexpr rex::Vec3Field<PlayerRecord> kPosition{64};
constexpr rex::SubRecord<PlayerRecord, MeterRecord> kMeter{0x33E0};
constexpr uint32_t kSharedTuningValues = 0x3470;      // nine words shared by a same-named player
constexpr PlayerField<uint64_t> kPlayerName{0x3C30};  // packed name
constexpr PlayerField<uint8_t> kThirdTint{0x3C7B};    // selects the third tint colour

}  // namespace race_world
