// The C runtime's exit list: guest function addresses registered with atexit (`sub_8259E020`),
// kept in a block whose first entry and first free slot are the words at 0x82D48090 and
// 0x82D4808C. The exit sequence walks it once after the game's main function returns.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace morvane::crt {

inline constexpr uint32_t kExitListBeginWord = 0x82D48090;
inline constexpr uint32_t kExitListEndWord = 0x82D4808C;

// Runs the exit list, last registered first: steps the end word back one slot at a time and
// calls each non-zero slot, reading both words again after every call, so that a function
// registered during the walk runs next. Registration and the walk share one lock that the
// holding thread may take again.
void RunExitList(PPCContext& ctx, uint8_t* base);

}  // namespace morvane::crt
