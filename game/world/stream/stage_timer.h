// A stage timer (24 bytes, inside the race-event records): a running time or count and a table
// of ascending thresholds; its stage is the highest threshold the value has reached.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"

namespace stage_timer {

struct StageTimer {
  rex::be<uint32_t> source;  // a record whose float +12 is copied into `source_value`
  rex::be<float> value;
  rex::be<float> source_value;
  rex::be<float> previous_value;
  rex::be<uint32_t> thresholds;  // ascending floats
  uint8_t running;               // set by the owner; a restart and a notice are due
  int8_t stage;                  // -1 before the first threshold
  int8_t previous_stage;
  int8_t threshold_count;
};
static_assert(sizeof(StageTimer) == 24);
static_assert(offsetof(StageTimer, running) == 20);

constexpr uint32_t kSourceValueField = 12;

}  // namespace stage_timer
