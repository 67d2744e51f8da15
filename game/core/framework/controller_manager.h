// The controller manager (`MainGameObject` +144; main_game::ControllerManager) with its four
// controller records, the binding of the two player slots, the 28 input repeat entries of each
// controller and the vibration state of the slots.
#pragma once

#include <cstdint>

#include "game/core/framework/game_time.h"
#include "game/core/main_game_object.h"
#include "rex/memory/field.h"
#include "rex/ppc/context.h"

namespace framework {

using main_game::ControllerManager;
using main_game::ControllerRecord;
using ManagerRef = rex::GuestRef<ControllerManager>;
using RecordRef = rex::GuestRef<ControllerRecord>;
struct PadState;        // a controller's pad state (system services)
struct ControlsRecord;  // a controller record from its +12: two floats and the repeat entries
struct InputRepeatEntry;
using PadRef = rex::GuestRef<PadState>;
using ControlsRef = rex::GuestRef<ControlsRecord>;
using EntryRef = rex::GuestRef<InputRepeatEntry>;

constexpr uint32_t kControllerCount = 4;
constexpr uint32_t kInputCount = 28;
constexpr uint32_t kPadStates = 120;  // 220 bytes each
constexpr uint32_t kPadStateSize = 220;
constexpr uint32_t kRecords = 1000;  // 360 bytes each
constexpr uint32_t kRecordSize = 360;

// Per-slot fields (s = 0, 1; the guest adds the slot to the offset as it stands).
using SlotByte = rex::Field<ControllerManager, uint8_t>;
using SlotFloat = rex::Field<ControllerManager, float>;
constexpr SlotByte kSlotsReleasedMark{2440};
constexpr rex::Field<ControllerManager, int8_t> kSlotController(uint32_t s) { return {2441 + s}; }
constexpr SlotByte kSlotBound(uint32_t s) { return {2443 + s}; }
constexpr uint32_t kVibrationAllowed = 2445;  // u8 per controller
// Vibration state of the two slots.
constexpr SlotFloat kPulseLevel(uint32_t s) { return {2452 + 4 * s}; }
constexpr SlotFloat kEffectLevel(uint32_t s) { return {2460 + 4 * s}; }
constexpr SlotFloat kBaseLevel(uint32_t s) { return {2468 + 4 * s}; }
constexpr SlotFloat kPulseTime(uint32_t s) { return {2476 + 4 * s}; }
constexpr SlotFloat kEffectTime(uint32_t s) { return {2484 + 4 * s}; }
constexpr SlotFloat kPeak(uint32_t s) { return {2492 + 4 * s}; }
constexpr SlotFloat kFadeTime(uint32_t s) { return {2500 + 4 * s}; }
constexpr SlotByte kVibrationStopped{2508};
constexpr SlotByte kVibrationReset(uint32_t s) { return {2509 + s}; }
constexpr SlotFloat kSlotFloatA(uint32_t s) { return {2512 + 4 * s}; }
constexpr SlotFloat kSlotFloatB(uint32_t s) { return {2520 + 4 * s}; }
// The seven vibration floats of a slot.
constexpr SlotFloat (*const kVibrationState[])(uint32_t) = {
    kPulseLevel, kEffectLevel, kBaseLevel, kPulseTime, kEffectTime, kPeak, kFadeTime};

constexpr rex::Field<ControllerRecord, uint32_t> kControllerNumber{0};
constexpr rex::Field<ControllerRecord, rex::GuestRef<PadState>> kRecordPad{4};
constexpr uint32_t kControls = 12;  // the controls record
constexpr rex::Field<ControllerRecord, float> kLastActivity{356};

constexpr rex::Field<ControlsRecord, float> kControlsFloat0{0};
constexpr rex::Field<ControlsRecord, float> kControlsFloat1{4};
constexpr uint32_t kRepeatEntries = 8;  // 12 bytes each
constexpr uint32_t kRepeatEntrySize = 12;

constexpr rex::Field<InputRepeatEntry, uint16_t> kEvent{0};
constexpr rex::Field<InputRepeatEntry, uint16_t> kHeld{2};
constexpr rex::Field<InputRepeatEntry, float> kPrevious{4};
constexpr rex::Field<InputRepeatEntry, float> kRepeatTimer{8};

// Image constants shared by the controller routines.
constexpr uint32_t kReleasedValue = 0x82000B30;
constexpr uint32_t kFullyPressed = 0x82000B34;
constexpr uint32_t kLowerClamp = 0x8200D098;
constexpr uint32_t kInputCodeTable = 0x820130C8;  // u32 input index per control code
constexpr uint32_t kActivityThreshold = 0x8201317C;
constexpr uint32_t kVibrationOff = 0x82D12F7B;  // u8: vibration off for the whole game

constexpr ManagerRef kGameControllers{main_game::kMainGameObject + main_game::kControllerManager};

inline RecordRef Record(ManagerRef m, uint32_t c) {
  return RecordRef(m + (kRecords + kRecordSize * c));
}
inline PadRef Pad(ManagerRef m, uint32_t c) { return PadRef(m + (kPadStates + kPadStateSize * c)); }
inline EntryRef Entry(ControlsRef controls, uint32_t k) {
  return EntryRef(controls + (kRepeatEntries + kRepeatEntrySize * k));
}

// The controller records a player selector chooses (-1 all; a slot: its controller, or every
// controller not bound to a slot), through the manager's selection routine; 0 for the others.
struct Selection {
  uint32_t record[kControllerCount];
};
Selection SelectRecords(PPCContext& ctx, uint8_t* base, ManagerRef m, int32_t selector);

}  // namespace framework
