// Game-mode objects (`GameMode`; main_game::GameMode with its primary component at +4, its
// secondary component at +8 and its started byte at +0xC) and the per-player activity records
// (`PlayerActivityRecord`; main_game::PlayerInputRecord).
#pragma once

#include <cstdint>

#include "game/core/framework/game_time.h"
#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace framework {

using main_game::GameMode;
using ModeRef = rex::GuestRef<GameMode>;

constexpr rex::Field<GameMode, uint32_t> kStartupStep{0x10};  // 1..56; 56 = run again, 57 idle
constexpr rex::Field<GameMode, uint32_t> kModeWord14{0x14};
constexpr rex::Field<GameMode, uint32_t> kModeWord18{0x18};
constexpr rex::Field<GameMode, uint32_t> kOnlineStartupStep{0x2C};  // online class
constexpr uint32_t kStepRunAgain = 56;
constexpr uint32_t kStepDone = 28;

// Class-table byte offsets of a mode's components.
constexpr uint32_t kComponentWork = 0x8;              // primary
constexpr uint32_t kSecondaryWork = 0x10;             // secondary
constexpr uint32_t kComponentUpdate = 0x10;           // primary
constexpr uint32_t kSecondaryUpdate = 0x14;           // secondary
constexpr uint32_t kComponentStart = 0x14;            // primary
constexpr uint32_t kComponentHudWord = 0x148;         // primary
constexpr uint32_t kComponentTwoViews = 0x188;        // primary, a byte
constexpr uint32_t kComponentRaceStatus = 0x1B0;      // primary, the race status object
constexpr uint32_t kComponentBusy = 0x1C4;            // primary, a byte
constexpr uint32_t kComponentUpdateSecondary = 0x44;  // byte of the primary component

// Globals of the mode operations.
constexpr uint32_t kComponentsWork = 0x825E80D0;       // u8: run the components' per-frame work
constexpr uint32_t kPrimaryUpdate = 0x825E80D1;        // u8: run the primary component's update
constexpr uint32_t kLayoutCountdownWord = 0x825EBC20;  // `RegionPool` +3896
constexpr uint32_t kActiveLayoutWord = 0x825EBC1C;     // `RegionPool` +3892
constexpr uint32_t kRenderObject = main_game::kFrameRenderer;  // 0x82923170
constexpr uint32_t kHudManagerRecord = 0x82A51300;
constexpr uint32_t kPlayerRecords = 0x82CE0030;
constexpr uint32_t kSecondPlayerRecord = 0x82CE4B30;
constexpr uint32_t kAudioObject = 0x826798F0;

}  // namespace framework
