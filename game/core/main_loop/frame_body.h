// Work shared by the frame body's translation units.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"
#include "rex/ppc/context.h"

namespace main_game {

// Race world bytes the frame body reads: +0x25BFFB also allows the bonus steps of the running
// world; +0x25BFFA and +0x25BFFB keep the online flow from starting when the world becomes
// ready; +0x25BFF8 and +0x25BFF9 keep the system interface and a lost controller from pausing.
constexpr rex::Field<RaceWorld, uint8_t> kWorldByte25BFF8{0x25BFF8};
constexpr rex::Field<RaceWorld, uint8_t> kWorldByte25BFF9{0x25BFF9};
constexpr rex::Field<RaceWorld, uint8_t> kWorldByte25BFFA{0x25BFFA};
constexpr rex::Field<RaceWorld, uint8_t> kWorldByte25BFFB{0x25BFFB};

// The running world: the fixed-step logic loop and the request for the next frame's step
// count. Runs inside the frame body, between its head and its tail.
void RunWorldState(PPCContext& ctx, uint8_t* base, rex::GuestRef<MainGameObject> g);

}  // namespace main_game
