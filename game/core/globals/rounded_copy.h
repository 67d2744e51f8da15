// A float copied through a single-precision rounding rather than bit for bit: numbers and
// infinities keep their bits, a signalling NaN comes out quiet, as the guest's rounding makes it.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace globals {

inline void CopyFloatRounded(uint8_t* base, uint32_t global, uint32_t source) {
  uint32_t bits = rex::LoadU32(base, source);
  const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
  if (nan) bits |= 0x00400000u;
  rex::StoreU32(base, global, bits);
}

}  // namespace globals
