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

constexpr PlayerField<float> kRacerClock{13500};
constexpr PlayerField<int32_t> kPaceColumn{13508};
constexpr PlayerField<uint16_t> kRouteNode{15200};
constexpr PlayerField<uint8_t> kPulseOutput{15222};  // 1 during an on step of the pulse
constexpr PlayerField<int8_t> kRacerSlot{15480};
// Vectors whose dot product the pulse start test bounds.
constexpr uint32_t kPulseDirectionW = 48;
constexpr uint32_t kPulseDirectionV = 15184;
// Time of each of the route's (at most eight) sections, written as the racer crosses its end.
constexpr uint32_t kSectionTimes = 15520;
constexpr rex::SubRecord<PlayerRecord, PlayerRaceBlock> kRaceBlock{15552};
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

}  // namespace race_world
