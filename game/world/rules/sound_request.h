// A sound request built on the stack: its class word and the two embedded parts at +32 and +48,
// each with the part class word and a clear byte +12.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace sound_request {

constexpr uint32_t kPartClass = 0x8200ED6C;
constexpr uint32_t kAudioObject = 0x8267E5F0;

inline void Build(uint8_t* base, uint32_t request, uint32_t klass) {
  rex::StoreU32(base, request, klass);
  for (uint32_t part : {32u, 48u}) {
    rex::StoreU32(base, request + part, kPartClass);
    rex::StoreU8(base, request + part + 12, 0);
  }
}

}  // namespace sound_request
