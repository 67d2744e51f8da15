// Guest addresses that several world-step routines read: constants of the game image and the
// game's global words. The values are read from guest memory at every use.
#pragma once

#include <cstdint>

#include "game/image_constants.h"

namespace simulation::step_globals {

// Image constants.
constexpr uint32_t kZero = image::kZeroFloat;  // f32 0
constexpr uint32_t kOne = image::kOneFloat;    // f32 1
constexpr uint32_t kHalf = 0x820063D4;         // f32 0.5
constexpr uint32_t kOneDouble = 0x8200ED18;    // f64 1
constexpr uint32_t kHalfDouble = 0x8200ED20;   // f64 0.5

// Globals.
constexpr uint32_t kGameModeHolder = 0x828BA538;  // word: the game-mode object
constexpr uint32_t kModeByte = 0x828BA56F;        // byte: the game's mode
constexpr uint32_t kRaceClock = 0x82AB6FA4;       // f32: the race clock
constexpr uint32_t kOnline = 0x82AA3381;          // byte: nonzero in an online race

}  // namespace simulation::step_globals
