// Routines shared by the manager's own files.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/context.h"

namespace front_end_manager {

// The service of `index` from the table at `table`, created and published on first use; 0 for
// index 10, an index above 27 or a failed allocation.
uint32_t ServiceAt(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t index);

}  // namespace front_end_manager

namespace front_end_manager {

// The add-shift generator: two words A and B; a step gives A' = (low half of A shifted up) +
// (high half of A as a signed 16-bit number) + B and B' = A' + B, modulo 2^32, and answers A'.
struct AddShiftGenerator {
  uint32_t a, b;
  uint32_t Step() {
    const int32_t high = static_cast<int16_t>(a >> 16);
    a = ((a & 0xFFFF) << 16) + static_cast<uint32_t>(high) + b;
    b = a + b;
    return a;
  }
};

}  // namespace front_end_manager

namespace front_end_manager {

// The display name of a `SeriesRace`: the track's text at race +312 (within its 256 bytes);
// answers the text's length.
uint32_t WriteTrackText(PPCContext& ctx, uint8_t* base, uint32_t race);
// Copies the name suffix text behind the track's text of `length` bytes, within the 256 bytes.
void AppendNameSuffix(uint8_t* base, uint32_t race, uint32_t length);

}  // namespace front_end_manager

namespace front_end_manager {

// The overlay menus' colours are multiplied by the global tint (four floats at 0x825F7AF0),
// and by `k`; the result goes to `to`.
inline void TintedColour(uint8_t* base, uint32_t colour, uint32_t to, float k = 1.0f) {
  constexpr uint32_t kTint = 0x825F7AF0;
  for (uint32_t i = 0; i < 4; ++i)
    rex::StoreF32(base, to + 4 * i,
                  rex::LoadF32(base, colour + 4 * i) * k * rex::LoadF32(base, kTint + 4 * i));
}

}  // namespace front_end_manager
