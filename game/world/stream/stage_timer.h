// A stage timer (24 bytes, inside the race-event records): a running time or count and a table
// of ascending thresholds; its stage is the highest threshold the value has reached.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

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
// The value a restarted timer starts from.
constexpr uint32_t kTimerStart = 0x82000B30;

inline StageTimer& TimerAt(uint8_t* base, uint32_t address) {
  return *rex::GuestRef<StageTimer>(address).get(base);
}

// The restart every owner makes once it has noticed the timer: the value and the stage become
// the previous ones, the value starts again and no stage is reached.
inline void RestartTimer(uint8_t* base, uint32_t address) {
  StageTimer& t = TimerAt(base, address);
  t.previous_value.stored = t.value.stored;
  t.previous_stage = t.stage;
  t.source_value = rex::LoadF32(base, t.source + kSourceValueField);
  t.running = 0;
  t.stage = -1;
  t.value = rex::LoadF32(base, kTimerStart);
}

}  // namespace stage_timer
