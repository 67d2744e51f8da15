// `StateImageControl`: a small global record (guest 0x8281FA54) that accompanies the state-image
// store. The progress subsystem (7) owns it; this header gives the core code one name for it.
// Other names it goes by: the race-state image, the bonus-step record, the countdown timer,
// `PlaybackControl`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace state_image {

// 32 bytes; it ends 4 bytes before the progress record at 0x8281FA78.
struct StateImageControl {
  rex::be<uint32_t> enabled;  // playback kind: 0 none, 1, 2 (after an image load) or 3
  rex::be<uint32_t> rate;     // 50 or 60, after the display's refresh rate; progress divisor
  rex::be<uint8_t> active;    // paused: set by the pause, cleared by the resume and the starts
  rex::be<uint8_t> byte09;    // a run is on (the clip was kept as a slot)
  rex::be<uint8_t> byte0A;    // mark
  rex::be<uint8_t> byte0B;    // the run finished: word14 names the slot to play from
  rex::be<uint32_t> word0C;   // not used by the known routines
  rex::be<int32_t> word10;    // start frame of the clip; -1 after the set-up
  rex::be<int32_t> word14;    // slot index of the clip, -1 none; -1 after the set-up
  rex::be<float> float18;     // length of the recording, or the elapsed time of a run
  rex::be<int32_t> word1C;    // end frame: the store's frame count; -1 after the set-up
};
static_assert(sizeof(StateImageControl) == 32);
static_assert(offsetof(StateImageControl, active) == 8 &&
              offsetof(StateImageControl, word10) == 16 &&
              offsetof(StateImageControl, float18) == 24);

constexpr rex::GuestRef<StateImageControl> kStateImageControl{0x8281FA54};
// The byte past the record: the result of a run ended by a stop, read and cleared by a menu.
constexpr rex::Field<StateImageControl, uint8_t> kRunResult{32};

}  // namespace state_image
