// The axis-aligned box around a list of 16-byte points (x, y, z floats), shared by the bounds,
// centre and shape-bound routines.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace simulation {

struct PointBounds {
  float lo[3], hi[3];
};

// Box around n points (point 0 alone when n < 2). Each coordinate's minimum becomes p when
// min - p >= 0 and its maximum becomes p when max - p >= 0 does not hold, so an unordered
// difference keeps the minimum and takes p as maximum.
inline PointBounds BoundsOf(const uint8_t* base, uint32_t points, int32_t n) {
  PointBounds b;
  for (uint32_t i = 0; i < 3; ++i) b.lo[i] = b.hi[i] = rex::LoadF32(base, points + 4 * i);
  for (int32_t k = 1; k < n; ++k) {
    for (uint32_t i = 0; i < 3; ++i) {
      const float p = rex::LoadF32(base, points + 16 * static_cast<uint32_t>(k) + 4 * i);
      if (b.lo[i] - p >= 0) b.lo[i] = p;
      if (!(b.hi[i] - p >= 0)) b.hi[i] = p;
    }
  }
  return b;
}

}  // namespace simulation
