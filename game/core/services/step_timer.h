// Fields of the game step timer's record (`StepTimerRecord`, also called `StepTimer`).
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace step_timer {
// 0 = grant the base count; 2 = keep the time of steps cut by the maximum; other = drop it.
constexpr rex::Field<main_game::StepTimerRecord, int32_t> kMode{0};
constexpr rex::Field<main_game::StepTimerRecord, uint64_t> kLastCounter{8};
constexpr rex::Field<main_game::StepTimerRecord, int64_t> kAccumulated{16};  // counter ticks
// Unspent time beyond which catch-up steps are granted (counter ticks).
constexpr rex::Field<main_game::StepTimerRecord, int64_t> kCatchUpThreshold{24};
constexpr rex::Field<main_game::StepTimerRecord, int64_t> kStepLength{32};  // counter ticks
constexpr rex::Field<main_game::StepTimerRecord, int32_t> kGrantedSteps{40};
constexpr rex::Field<main_game::StepTimerRecord, int32_t> kCountedSteps{44};      // -1 after set-up
constexpr rex::Field<main_game::StepTimerRecord, int32_t> kExtraStepRequest{48};  // one-shot
constexpr rex::Field<main_game::StepTimerRecord, uint8_t> kPaused{52};
}  // namespace step_timer
