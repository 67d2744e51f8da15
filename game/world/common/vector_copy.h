// Copies of whole guest vectors (four words, the fourth carried along).
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace world_common {

inline void CopyVector(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 16; k += 4) rex::StoreU32(base, to + k, rex::LoadU32(base, from + k));
}

}  // namespace world_common
