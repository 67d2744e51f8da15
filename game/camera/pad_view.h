// The pad-driven view behaviour of states 0 and 1 (`PadViewBehaviour`, 224 bytes, at machine
// +3280 and +3056; also called the follow view of state 0): a view steered by a game pad that
// follows, orbits or flies around its target.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct PadViewBehaviour;
template <typename T>
using PadViewField = rex::Field<PadViewBehaviour, T>;

constexpr uint32_t kPadViewTargetTransform = 32;  // the target's transform at the last call
constexpr uint32_t kPadViewTransform =
    96;  // the view transform (the camera frame), rebuilt every call
constexpr PadViewField<float> kOrbitDistance{160};
constexpr PadViewField<float> kOrbitYaw{164};
constexpr PadViewField<float> kAutoOrbitAngle{168};
constexpr PadViewField<float> kOrbitPitch{172};
constexpr PadViewField<uint32_t> kPadViewController{176};  // low byte, signed: the pad's index
constexpr PadViewField<uint32_t> kPadViewPlayerSlot{180};  // low byte, signed: the slot
constexpr PadViewField<uint32_t> kPadViewTarget{184};      // entity id of the target
constexpr PadViewField<uint32_t> kPadViewRebasedTarget{188};
constexpr PadViewField<uint32_t> kWorldOrbitBlocked{192};  // zero allows the world-basis orbit
constexpr PadViewField<uint32_t> kPadViewMode{196};
constexpr PadViewField<uint8_t> kPitchAsRead{216};
constexpr PadViewField<uint8_t> kAutoOrbit{217};
constexpr PadViewField<uint8_t> kWorldOrbit{218};

// Modes of a pad view; any other value is free flight.
enum PadViewMode : uint32_t {
  kPadViewFree = 0,
  kPadViewRigidFollow = 1,
  kPadViewPositionFollow = 2,
  kPadViewOrbit = 3,
};

}  // namespace camera
