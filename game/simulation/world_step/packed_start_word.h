// The packed default direction word of a body (+6568), computed from game-data constants only.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

uint32_t PackedStartWord(PPCContext& ctx, uint8_t* base);
