// Fields of a controller's pad state (`framework::PadState`, 220 bytes) and of the table of
// controller ports (`PadPortTable`) that the pad routines read and write.
#pragma once

#include <cstdint>

#include "game/core/framework/controller_manager.h"
#include "rex/memory/field.h"

namespace services {

using framework::PadState;
struct PadPortTable;

constexpr uint32_t kPadButtonCount = 28;     // buttons the queries know
constexpr uint32_t kPadUpdatedButtons = 23;  // buttons the refresh writes
constexpr uint32_t kPadBindSlot = 3;         // class-table slot called when bound to a port

constexpr rex::Field<PadState, uint32_t> kPadDevice{4};
constexpr rex::Field<PadState, uint8_t> kPadConnected{8};
constexpr uint32_t kPadPrevious = 9;  // 28 bytes, one per button
constexpr uint32_t kPadCurrent = 37;  // 28 bytes, one per button
constexpr uint32_t kPadValues = 68;   // 23 floats, one per button
constexpr rex::Field<PadState, float> kPadRightTrigger{160};
constexpr uint32_t kPadSigned = 164;  // floats: left X, left Y, right X, right Y
constexpr rex::Field<PadState, float> kPadPressThreshold{180};
constexpr rex::Field<PadState, float> kPadTriggerFullScale{192};
constexpr rex::Field<PadState, float> kPadTriggerDeadZone{196};
constexpr rex::Field<PadState, float> kPadFullScale{200};
constexpr rex::Field<PadState, float> kPadDeadZone{204};
constexpr rex::Field<PadState, uint32_t> kPadUser{208};  // the `PadPortTable` when bound
constexpr rex::Field<PadState, uint32_t> kPadPort{212};
constexpr rex::Field<PadState, uint16_t> kPadPairA{216};
constexpr rex::Field<PadState, uint16_t> kPadPairB{218};

// Port entries: 24 bytes each, a device word (2 = gamepad) and the console's input state.
constexpr uint32_t kPortEntrySize = 24;
constexpr uint32_t kPortCount = 4;
constexpr uint32_t kPortDevice = 0;
constexpr uint32_t kPortPacket = 4;
constexpr uint32_t kPortButtons = 8;
constexpr uint32_t kPortLeftTrigger = 10;
constexpr uint32_t kPortRightTrigger = 11;
constexpr uint32_t kPortSticks = 12;  // s16: left X, left Y, right X, right Y
constexpr uint32_t kPortByte = 20;
constexpr uint32_t kPortPads = 96;  // the bound `PadState` of each port
constexpr rex::Field<PadPortTable, uint32_t> kPortBindings{112};
constexpr rex::Field<PadPortTable, uint8_t> kPortFlag{116};

}  // namespace services
