// `StateImageControl`: a small global record (guest 0x8281FA54) that accompanies the state-image
// store. The progress subsystem (7) owns it; this header gives the core code one name for it.
// Other names it goes by: the race-state image, the bonus-step record, the countdown timer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace state_image {

// 32 bytes; it ends 4 bytes before the progress record at 0x8281FA78.
struct StateImageControl {
  rex::be<uint32_t> enabled;  // the store's pause and resume act only while non-zero
  rex::be<uint32_t> rate;     // 50 or 60, after the display's refresh rate
  rex::be<uint8_t> active;    // set by the store's pause, cleared by its resume
  rex::be<uint8_t> byte09;
  rex::be<uint8_t> byte0A;
  rex::be<uint8_t> byte0B;
  rex::be<uint32_t> word0C;  // not used by the known routines
  rex::be<int32_t> word10;   // -1 after the set-up
  rex::be<int32_t> word14;   // -1 after the set-up
  rex::be<float> float18;
  rex::be<int32_t> word1C;  // -1 after the set-up
};
static_assert(sizeof(StateImageControl) == 32);
static_assert(offsetof(StateImageControl, active) == 8 &&
              offsetof(StateImageControl, word10) == 16 &&
              offsetof(StateImageControl, float18) == 24);

constexpr rex::GuestRef<StateImageControl> kStateImageControl{0x8281FA54};

}  // namespace state_image
