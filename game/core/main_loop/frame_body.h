// Work shared by the frame body's translation units.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace main_game {

// The running world: the fixed-step logic loop and the request for the next frame's step
// count. Runs inside the frame body, between its head and its tail. g = the main game object.
void RunWorldState(PPCContext& ctx, uint8_t* base, uint32_t g);

}  // namespace main_game
