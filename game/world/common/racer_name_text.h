// The text a racer's tuning variables are registered under: the racer's packed name decoded
// (trailing blanks trimmed) and formatted with the game's name format.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace racer_names {

// Room for the decoded name (12 characters and a terminator, rounded up).
constexpr uint32_t kDecodedNameSize = 16;

// Decodes `name` into `decoded` and formats it into `text` (the caller gives room for the
// longest result of the format).
void FormatNameText(PPCContext& ctx, uint8_t* base, uint64_t name, uint32_t decoded, uint32_t text);

}  // namespace racer_names
