// Fields of the game step timer's record (`StepTimerRecord`, also called `StepTimer`) set by the
// length set-up.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace step_timer {
constexpr rex::Field<main_game::StepTimerRecord, int64_t> kSecondLength{
    24};  // performance-counter ticks
constexpr rex::Field<main_game::StepTimerRecord, int64_t> kStepLength{
    32};  // performance-counter ticks
constexpr rex::Field<main_game::StepTimerRecord, int32_t> kSetUpMark{44};   // -1 after set-up
constexpr rex::Field<main_game::StepTimerRecord, int32_t> kSetUpClear{48};  // 0 after set-up
}  // namespace step_timer
