// Reading a script object's named members for the game.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace front_end_services {

// The value of the member of `object` named by a NUL-terminated byte string, when it is a heap
// object; 0 otherwise (also for a missing member).
uint32_t ObjectMember(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name);

}  // namespace front_end_services
