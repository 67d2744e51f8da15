// 16-bit stamps and sequence numbers of the online manager, compared on the 65536 circle by
// thirds: a value below 21845 and one above 43690 lie in neighbouring periods.
#pragma once

#include <cstdint>

namespace network_ticks {

inline constexpr uint16_t kLowThird = 21844;   // highest value of the first third
inline constexpr uint16_t kHighThird = 43690;  // values above it are in the last third

// x lies after y: across the wrap when x is in the first third and y in the last.
constexpr bool Newer(uint16_t x, uint16_t y) {
  if (x <= kLowThird && y > kHighThird) return true;
  if (y <= kLowThird && x > kHighThird) return false;
  return x > y;
}

// Ticks from the earlier value to the later one; across the wrap one tick short of the circle.
constexpr uint16_t Age(uint16_t later, uint16_t earlier) {
  if (later <= kLowThird && earlier > kHighThird) {
    return static_cast<uint16_t>(65535u + later - earlier);
  }
  return static_cast<uint16_t>(later - earlier);
}

}  // namespace network_ticks
