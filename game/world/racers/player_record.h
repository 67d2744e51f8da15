// The racer record family: the local players' `PlayerRecord`s (two of 19200 bytes from
// 0x82CE0030), then five racer records of 18288 bytes (`PlayerRecordB`, from 0x82CE9630) and
// five of 15744 bytes (`PlayerRecordC`, from 0x82CFFB60). The three kinds share their leading
// fields up to +15728; fields from +15744 exist in the first two kinds, fields from +18288 in the
// `PlayerRecord`s only. This header is the one definition of their layout: every subsystem that
// reads or writes a racer record field names it here.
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
// The racer list: the number of racers, and the racer record of each racer index.
constexpr uint32_t kRacerListCount = 0x82CDFFE8;    // s32
constexpr uint32_t kRacerListRecords = 0x82CDFFF4;  // 4 bytes per racer index

constexpr PlayerField<float> kRacerClock{13500};           // the player time of race events
constexpr uint32_t kContactTimes = 14436;                  // floats, one per racer slot
constexpr PlayerField<uint32_t> kLastContactRacer{14788};  // racer record of the last contact
constexpr PlayerField<float> kLastContactStamp{14792};     // or the timer marker
constexpr PlayerField<uint32_t> kEventExclusion{13520};    // 3: left out of race events
constexpr PlayerField<int32_t> kPaceColumn{13508};
// The current game mode's answer to its slot-7 method, taken when the racer is prepared.
constexpr PlayerField<uint32_t> kGameModeAnswer{13636};
// The `RouteBlock` (entry handles, zone ids, count and selection), also called `RouteCursor`
// and `RouteProgress`.
struct RouteBlock;
constexpr rex::SubRecord<PlayerRecord, RouteBlock> kRouteBlock{15124};
constexpr PlayerField<uint16_t> kRouteNode{15200};
// Copies of the ready byte of the load slot's current item; the model is drawn only while the
// first is set.
constexpr PlayerField<uint8_t> kItemReadyCopy{15216};
constexpr PlayerField<uint8_t> kItemReadyCopy2{15217};
// The out-of-play flag: no race-event stamps, trails, labels or extra parts while it is set.
constexpr PlayerField<uint8_t> kStampsSuppressed{15219};
constexpr PlayerField<uint8_t> kPulseOutput{15222};  // 1 during an on step of the pulse
constexpr PlayerField<int8_t> kRacerSlot{15480};     // the racer index of the racer list
// Vectors whose dot product the pulse start test bounds.
constexpr uint32_t kPulseDirectionW = 48;
constexpr uint32_t kPulseDirectionV = 15184;  // also the direction at the route cursor's handle
// Time of each of the route's (at most eight) sections, written as the racer crosses its end.
constexpr uint32_t kSectionTimes = 15520;
// Also called `PlayerControlBlock`, `RouteTracker` and `DriveControlState`.
constexpr rex::SubRecord<PlayerRecord, PlayerRaceBlock> kRaceBlock{15552};
// Weight 0 to 1 of the tracker durations; also the closeness blend of the side-by-side test.
constexpr PlayerField<float> kTrackerWeight{18144};
constexpr PlayerField<float> kTrackerLimit{18180};  // upper bound of a graph tracker's limit value
constexpr PlayerField<uint8_t> kPulseBlocked{18222};  // non-zero forbids a pulse start
// The racer's body, also called its `RaceBody`.
constexpr PlayerField<rex::GuestRef<SimulationObject>> kSimulationObject{18240};
constexpr PlayerField<float> kPulseScale{18248};  // also the gap base of the chase point
constexpr PlayerField<float> kClockAtLastBoundary{18260};
constexpr PlayerField<uint16_t> kPreviousRouteNode{18264};
// Index of the next section boundary to cross; -1 while not found.
constexpr PlayerField<int8_t> kNextSection{18268};
// The flags byte of the race block's link-graph handle at +16020; a restart clears its valid bit.
constexpr PlayerField<uint8_t> kBlockHandleFlags{16026};
constexpr PlayerField<uint8_t> kRestartByte{18188};  // 0xFF after a restart
// Mode word, set at reset from the data block; 1 selects the fixed limits and display defaults.
constexpr PlayerField<int32_t> kDriveMode{18256};
// Sub-state word: 0 while the set-up runs, 1 after it, 56 after a restart (also 28).
constexpr PlayerField<int32_t> kSubState{18276};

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
// The racer state word: 0 in the `PlayerRecord`s, 1 in the 18288-byte and 2 in the 15744-byte
// records.
constexpr PlayerField<int32_t> kParticipantKind{15328};
// `PlayerRecordC`: a record whose word +1936 holds the participant's simulation body.
constexpr PlayerField<uint32_t> kBodyOwnerRecord{15724};
constexpr uint32_t kBodyOwnerBodyWord = 1936;
constexpr uint32_t kPlayerRecordsB = 0x82CE9630;
constexpr uint32_t kPlayerRecordBSize = 18288;
constexpr uint32_t kPlayerRecordsC = 0x82CFFB60;
constexpr uint32_t kPlayerRecordCSize = 15744;
// Participant counts by kind 0, 1, 2. The first is the local-player count (the number of
// `PlayerRecord`s in use, 0 to 2), also read as the game-state word.
constexpr uint32_t kParticipantCounts = 0x82CE000C;

// Standing fields. The progress record (`PlayerProgressRecord`, with the standing keys and course
// markers) is also called `CourseState` and `RaceProgressRecord`.
struct PlayerProgressRecord;
constexpr rex::SubRecord<PlayerRecord, PlayerProgressRecord> kProgressRecord{13488};
constexpr PlayerField<uint8_t> kOutOfOnlineStandings{15225};
// The mode byte; set: stands before every racer without it.
constexpr PlayerField<uint8_t> kStandsFirst{15456};
constexpr PlayerField<uint32_t> kViewIndex{19168};  // also the player index of the set-up

// Fields of the common race-world routines: the name, the charge meter, the view tint, the
// per-racer countdowns, cleared vectors, accumulator and sample-window inputs.
constexpr PlayerField<float> kAccumulatorInput{13372};  // meter +92
constexpr PlayerField<float> kAccumulatorLast{13376};   // meter +96
constexpr PlayerField<float> kAccumulatorSum{13380};    // meter +100
constexpr uint32_t kClearedVectorA = 15488;             // three floats
constexpr uint32_t kClearedVectorB = 15504;             // three floats
constexpr uint32_t kSampleRow1 = 15792;                 // three floats
constexpr uint32_t kSampleRow2 = 15808;                 // three floats
constexpr PlayerField<float> kPhase0Countdown{16036};
constexpr PlayerField<float> kPhase1Countdown{16040};
constexpr PlayerField<uint8_t> kCountdownPhase{16048};
// The weight of sample row 1 (that of row 2 is kPulseScale); also the placement distance of the
// route points, set from the data block at reset.
constexpr PlayerField<float> kSampleWeightRow1{18244};
struct MeterRecord;                                  // meter.h
constexpr PlayerField<float> kReferenceValue{0xA4};  // a low charge below a share of it tints
constexpr PlayerField<uint8_t> kSelectorCopy{0xA9};
constexpr rex::Vec3Field<PlayerRecord> kPosition{64};
// The 196-byte block at +13280, also called `PlayerMeter`, `SegmentTimer` and the route block.
constexpr rex::SubRecord<PlayerRecord, MeterRecord> kMeter{0x33E0};
constexpr uint32_t kSharedTuningValues = 0x3470;      // nine words shared by a same-named player
constexpr PlayerField<uint64_t> kPlayerName{0x3C30};  // packed name
constexpr PlayerField<uint8_t> kThirdTint{0x3C7B};    // selects the third tint colour

// The object table (`PlayerRecord`s and 18288-byte records): 96 entries of 20 bytes with an
// object reference, a time stamp and a counter, and its 96-bit in-use set.
constexpr uint32_t kObjectTable = 13840;
constexpr uint32_t kObjectEntrySize = 20;
constexpr uint32_t kObjectEntries = 96;
constexpr uint32_t kObjectEntryRef = 4;
constexpr uint32_t kObjectEntryStamp = 12;
constexpr uint32_t kObjectTableInUse = 15764;
constexpr PlayerField<uint32_t> kOwnIndex{15728};  // the record's index within its array

// The engaged display flag of the target tracker: 1 while it is engaged, 0 after a reset.
constexpr PlayerField<uint8_t> kEngagedDisplay{16049};

// The racer's line handle with its target lateral fraction, and the transition of its tracker
// line: the enable byte, the state (A or B), a hold word, and the reference positions and
// handles of the two states.
constexpr uint32_t kLineHandle = 16020;
constexpr uint32_t kTargetFraction = 16028;  // float
constexpr uint32_t kTransitionOn = 16051;    // byte
constexpr uint32_t kTransitionState = 16056;
constexpr uint32_t kTransitionHold = 16060;  // 0 lets a transition run
constexpr uint32_t kRefPositionA = 16112, kRefHandleA = 16128;
constexpr uint32_t kRefPositionB = 16144, kSecondHandle = 16160, kEndHandleB = 16192;
constexpr uint32_t kStateA = 0x1000000, kStateB = 0x2000000;

// The standing value compared between racers, and a byte counted over the racer records.
constexpr PlayerField<int16_t> kStandingValue{13680};
constexpr PlayerField<uint8_t> kCountedByte{18221};

// Fields of the model drawing: the model's matrix and record, the alternative matrix used while
// +15459 is set, the draw-object flag byte and the special mode flag.
constexpr uint32_t kModelMatrix = 16;   // 64 bytes
constexpr uint32_t kModelRecord = 256;  // the model record, part blocks of 64 bytes
constexpr uint32_t kAltMatrix = 15344;  // 64 bytes
constexpr PlayerField<uint8_t> kDrawFlagged{15224};
constexpr PlayerField<uint8_t> kUseAltMatrix{15459};
constexpr PlayerField<uint8_t> kSpecialMode{19176};

// Controls of a local player: the pad link (the address of the word that holds the address of
// the player's per-controller record), the compact controls written every sampled frame (bits
// 0-4 the trigger, 5-7 the second trigger; the signed steering byte; bits 0-2 the small index, 7
// for none, bit 3 the forced action, bit 4 control bit 0x04) and the word that asks for the
// hand-over routine when the controls are not sampled.
constexpr PlayerField<uint32_t> kPadLink{18288};
constexpr PlayerField<uint8_t> kCompactTriggers{18292};
constexpr PlayerField<int8_t> kCompactSteering{18293};
constexpr PlayerField<uint8_t> kCompactFlags{18294};
constexpr PlayerField<int32_t> kControlHandOver{13496};

// Zero: the player's controls are idle (the full sampling stores neutral values); non-zero lets
// the running action of +13280 force control bit 0x02.
constexpr PlayerField<uint8_t> kControlsLive{15481};
constexpr PlayerField<uint8_t> kActionForces{13470};

}  // namespace race_world
