// Tick timers: time measured in ticks of the global tick counter, counted only while running,
// and the global counter and default scale they start from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"

// Advanced once per fixed step of the framework.
inline constexpr uint32_t kGlobalTickCounter = 0x82D2AE48;  // u32
inline constexpr uint32_t kDefaultTickScale = 0x82D2A9E4;   // float

// Also called `FrameClock` (its subdivisions are the ticks per step).
struct TickTimer {
  rex::be<float> scale;            // time per step
  rex::be<uint32_t> last_counter;  // tick counter at the last update
  rex::be<int32_t> counted;        // ticks since the base already counted
  rex::be<int32_t> stopped_ticks;  // ticks counted while stopped
  rex::be<int32_t> steps;          // whole steps counted while running
  rex::be<int32_t> partial_ticks;  // running ticks not yet making a whole step
  rex::be<uint32_t> base_counter;  // counter value from which `counted` counts
  rex::be<int32_t> ticks_per_step;
  rex::be<float> second_scale;  // used by the step change
  rex::be<float> result;        // result of the last update
  rex::be<int32_t> requested_ticks_per_step;
  uint8_t running;
  uint8_t pad[3];
};
static_assert(sizeof(TickTimer) == 48);
static_assert(offsetof(TickTimer, base_counter) == 24);
static_assert(offsetof(TickTimer, requested_ticks_per_step) == 40);
static_assert(offsetof(TickTimer, running) == 44);
