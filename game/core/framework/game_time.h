// The game's frame timer (`FrameTimer` at `MainGameObject` +92) and its running game time (the
// float at `MainGameObject` +128), which stamps controller activity and player records.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"

namespace framework {

constexpr uint32_t kGameTimer = main_game::kMainGameObject + main_game::kFrameTimeRecord;
constexpr uint32_t kGameTimeWord = main_game::kActivityTime.at(main_game::kGame);

}  // namespace framework
