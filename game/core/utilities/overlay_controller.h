// `OverlayController` (guest 0x825E80D0): the owner of the world-space debug overlays. Other
// names it goes by: `LineOverlay`, `ModeFlagRecord` (its byte 0 is the first mode flag).
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace utilities {

using main_game::ModeFlagRecord;
using OverlayController = ModeFlagRecord;
struct OverlaySubObject;  // the sub-object at +7088; word +0 its class table
struct OverlayDrawFlags;  // the toggle bytes at +7488

constexpr rex::GuestRef<OverlayController> kOverlayController{0x825E80D0};

// Byte 0, the controller's active byte, is `main_game::kFirstModeFlag`.
constexpr rex::Field<OverlayController, uint8_t> kOverlayByte1{1};
constexpr rex::Field<OverlayController, uint8_t> kOverlayByte2{2};
constexpr rex::Field<OverlayController, uint8_t> kOverlayByte3{3};
constexpr uint32_t kOverlayFirstSub = 32;
constexpr uint32_t kOverlayObjectSub = 2592;
constexpr rex::SubRecord<OverlayController, OverlaySubObject> kOverlaySubObject{7088};
constexpr rex::SubRecord<OverlayController, OverlayDrawFlags> kOverlayDrawFlags{7488};
constexpr uint32_t kOverlayBoxToggle = 7495;  // gate of the box-volume overlay
constexpr uint32_t kOverlayToggle7497 = 7497;
// Colour clamp: while the switch is set, each update limits the 16 colour components to 0..255
// and copies the value word to 0x82825BC8.
constexpr rex::Field<OverlayController, uint8_t> kOverlayColourClamp{0x1D4C};
constexpr uint32_t kOverlayColourTable = 0x1D54;  // `OverlayColourTable`, 16 u32
constexpr rex::Field<OverlayController, uint32_t> kOverlayColourValue{0x1D94};
constexpr rex::Field<OverlayController, uint8_t> kOverlayByte10667{10667};
constexpr rex::Field<OverlayController, uint32_t> kOverlayWord10668{10668};
constexpr rex::Field<OverlayController, uint32_t> kOverlayWord10688{10688};
constexpr rex::Field<OverlayController, uint32_t> kOverlayWord10692{10692};
constexpr rex::Field<OverlayController, uint32_t> kOverlayWord10696{10696};

// `OverlayDrawFlags` bytes (0 = off).
constexpr rex::Field<OverlayDrawFlags, uint8_t> kDrawFootprints{0};
constexpr rex::Field<OverlayDrawFlags, uint8_t> kDrawRouteWalls{1};
constexpr rex::Field<OverlayDrawFlags, uint8_t> kDrawFlag2{2};
constexpr rex::Field<OverlayDrawFlags, uint8_t> kDrawFlag3{3};
constexpr rex::Field<OverlayDrawFlags, uint8_t> kKeepStageByte{4};  // 0: updates clear 0x82AFAC04
constexpr rex::Field<OverlayDrawFlags, uint8_t> kDrawQuadStrips{5};
constexpr rex::Field<OverlayDrawFlags, uint8_t> kDrawMarkers{6};

// Overlay request bytes cleared with the controller.
constexpr uint32_t kOverlayRequestByte = 0x82825C37;
constexpr uint32_t kOverlayRequestBytes = 0x82825C48;  // five bytes
constexpr uint32_t kOverlayRequestByteCount = 5;

// The first view state machine, handed to the sub-object's set-up method.
constexpr uint32_t kFirstViewStateMachine = 0x82873940;

}  // namespace utilities
