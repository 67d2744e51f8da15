// Joining NUL-terminated guest texts inside a fixed buffer.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace world_data {

// Appends the text at `src` to the text in the `size`-byte buffer at `dest`, stopping short so
// that the joined text and its NUL stay inside the buffer.
inline void AppendBounded(uint8_t* base, uint32_t dest, uint32_t size, uint32_t src) {
  uint32_t at = 0;
  while (at < size - 1 && rex::LoadU8(base, dest + at) != 0) ++at;
  for (uint32_t i = 0;; ++i, ++at) {
    const uint8_t c = rex::LoadU8(base, src + i);
    if (c == 0 || at == size - 1) break;
    rex::StoreU8(base, dest + at, c);
  }
  rex::StoreU8(base, dest + at, 0);
}

}  // namespace world_data
