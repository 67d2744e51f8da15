// The race world's flow record (`RaceFlowRecord`, at 0x825E5600): its flow state word, the
// front-end component tables and cursors, the embedded camera path object at +160 and the words
// that its resets, event handlers and frame update use. The flow-step queue of the race rules
// sits at its head. The front end's entry selection list (also called `SelectionList`) keeps its
// fields in this record too.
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
constexpr uint32_t kFlowHomeKey = 88;  // u64
constexpr RaceFlowField<uint32_t> kFlowHomeParam{96};
constexpr uint32_t kFlowCameraPath = 160;              // the `CameraPathObject`
constexpr uint32_t kFlowHandled = 481;                 // byte of the camera path object
constexpr uint32_t kFlowAnswered = 484;                // word of the camera path object
constexpr uint32_t kFlowSetupKey = 544;                // u64
constexpr RaceFlowField<int8_t> kFlowSetupValue{624};  // also the selection list's variant index
constexpr RaceFlowField<uint8_t> kFlowEntryIndex{625};
constexpr RaceFlowField<uint8_t> kFlowEntryNotLoaded{640};
constexpr RaceFlowField<uint8_t> kFlowListBusy{641};
constexpr RaceFlowField<uint32_t> kFlowOnlineBlocker{644};
constexpr RaceFlowField<uint8_t> kFlowByte1041{1041};  // also the copy of the entry index
constexpr RaceFlowField<uint8_t> kFlowVariantCount{1043};
constexpr RaceFlowField<uint8_t> kFlowKeyAvailable{1044};
constexpr RaceFlowField<uint8_t> kFlowHasVariants{1045};
constexpr uint32_t kFlowBlock1048 = 1048;  // also the selection list's ring of 64-bit entry keys
constexpr uint32_t kFlowResourceTable = 2256;
constexpr RaceFlowField<int32_t> kFlowKeyCount{4484};
constexpr RaceFlowField<float> kFlowStepTime{4688};
constexpr RaceFlowField<uint32_t> kFlowFirstSlot{4700};
constexpr RaceFlowField<uint32_t> kFlowReleasedResource{4704};
constexpr RaceFlowField<int32_t> kFlowOnlineMode{4792};
constexpr RaceFlowField<uint32_t> kFlowBlocking{4464};
constexpr RaceFlowField<uint32_t> kFlowReadyObject{4696};  // its byte +28 must be set; the
                                                           // selection list's current slot
constexpr RaceFlowField<uint8_t> kFlowEnabled{4715};
// The slot of the single-slot copy (1 also selects a vibration); -1 after a reset.
constexpr RaceFlowField<int32_t> kFlowWord4720{4720};
constexpr RaceFlowField<uint8_t> kFlowByte4724{4724};  // set: copy into all six slots
constexpr RaceFlowField<uint8_t> kFlowByte4725{4725};
constexpr RaceFlowField<uint8_t> kFlowByte4796{4796};

}  // namespace race_world
