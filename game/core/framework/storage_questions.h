// Questions of the framework's storage tasks that offer a single option.
#pragma once

#include <cstdint>

#include "game/core/storage_system.h"
#include "rex/ppc/context.h"

namespace storage {

// Empties the four option fields, then puts a UTF-16 text (0 = none) into option 0 and counts
// it; the question waits for an answer when option 0 is not empty.
void PostSingleOption(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text);

}  // namespace storage
