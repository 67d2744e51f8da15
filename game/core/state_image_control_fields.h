// `StateImageControl`: a small global record (guest 0x8281FA54) that accompanies the state-image
// store. The progress subsystem (7) owns it; this header gives the core code one name for it.
// Other names it goes by: the race-state image, the bonus-step record, the countdown timer.
#pragma once

#include <cstdint>

namespace state_image {

constexpr uint32_t kStateImageControl = 0x8281FA54;

}  // namespace state_image
