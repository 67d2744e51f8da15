// Rounding of a float to an integer as the race world's routines do it: the image's rounding
// term, given the sign of the value, is added before the truncation toward zero.
#pragma once

#include <bit>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"

namespace world_common {

constexpr uint32_t kRoundingTerm = 0x820063D4;

inline int32_t RoundAwayFromZero(const uint8_t* base, float value) {
  const uint32_t term =
      rex::LoadU32(base, kRoundingTerm) | (std::bit_cast<uint32_t>(value) & 0x80000000u);
  return rex::ppc::TruncToS32(value + std::bit_cast<float>(term));
}

}  // namespace world_common
