// The four camera modes of a mode controller as its construction and its reset leave them.
#pragma once

#include <cstdint>

#include "game/camera/view_state_machine.h"
#include "rex/memory/be.h"

namespace camera {

// Writes each mode's controller and type (clearing the viewport's published look-at after each)
// and the state fields of modes 0 and 1.
inline void InitialiseModes(uint8_t* base, rex::GuestRef<CameraModeController> controller,
                            uint32_t view_index) {
  using ModeRef = rex::GuestRef<CameraMode>;
  auto start = [&](uint32_t type) {
    const ModeRef mode(controller + kModeOffsets[type]);
    kModeType.Store(base, mode, type);
    kModeOwner.Store(base, mode, controller);
    rex::StoreU32(base, kLookAtByView + 4 * view_index, 0);
    return mode;
  };
  const ModeRef mode0 = start(0);
  kModeState.Store(base, mode0, 0);
  kModeStateEntered.Store(base, mode0, 1);
  kModeStateArg.Store(base, mode0, 0);

  const ModeRef mode1 = start(1);
  kMode1Word172.Store(base, mode1, 0);
  kPointIndex.Store(base, mode1, -1);
  kLookAtPoint.Store(base, mode1, 0);
  kLookAtSlot.Store(base, mode1, 0);
  kLastGroup.Store(base, mode1, 0);
  kAnchorEnabled.Store(base, mode1, 0);
  kAnchorEntity.Store(base, mode1, 0);
  kModeState.Store(base, mode1, 0);
  kModeStateArg.Store(base, mode1, 0);
  kModeStateEntered.Store(base, mode1, 1);
  kPathPhase.Store(base, mode1, 0);
  kPathPhaseArg.Store(base, mode1, 0);
  kPathPhaseEntered.Store(base, mode1, 1);

  start(2);
  start(3);
}

}  // namespace camera
