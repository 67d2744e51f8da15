// The race world's flow record (`RaceFlowRecord`, at 0x825E5600): its flow state word, the
// front-end component tables and cursors, the embedded camera path object at +160 and the words
// that its resets, event handlers and frame update use. The flow-step queue of the race rules
// sits at its head.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct RaceFlowRecord;
template <typename T>
using RaceFlowField = rex::Field<RaceFlowRecord, T>;

constexpr rex::GuestRef<RaceFlowRecord> kRaceFlowRecord{0x825E5600};

constexpr RaceFlowField<uint32_t> kFlowState{0};
constexpr uint32_t kFlowComponentKeys = 8;     // six 64-bit keys
constexpr uint32_t kFlowComponentParams = 56;  // six words
constexpr RaceFlowField<uint32_t> kFlowComponentCount{80};
constexpr RaceFlowField<uint32_t> kFlowWord84{84};
constexpr uint32_t kFlowTableA = 104;  // six words
constexpr uint32_t kFlowTableB = 128;  // six words
constexpr RaceFlowField<uint8_t> kFlowCursor0{152};
constexpr RaceFlowField<uint8_t> kFlowCursor1{153};
constexpr RaceFlowField<uint8_t> kFlowCursor2{154};
constexpr uint32_t kFlowCameraPath = 160;  // the `CameraPathObject`
constexpr RaceFlowField<uint8_t> kFlowByte1041{1041};
constexpr uint32_t kFlowBlock1048 = 1048;
constexpr RaceFlowField<int32_t> kFlowWord4720{4720};
constexpr RaceFlowField<uint8_t> kFlowByte4724{4724};
constexpr RaceFlowField<uint8_t> kFlowByte4725{4725};
constexpr RaceFlowField<uint8_t> kFlowByte4796{4796};

}  // namespace race_world
