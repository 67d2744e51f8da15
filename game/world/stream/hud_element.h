// Drawing a free-standing 2D element at once: its rectangle and colour copied into a 32-byte
// block, then its draw callback called with the block and the callback's data.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace hud_element {

constexpr uint32_t kElementSize = 64;
constexpr uint32_t kElementData = 32;
constexpr uint32_t kElementCallback = 60;
constexpr uint32_t kDrawBlockSize = 32;

inline void DrawNow(PPCContext& ctx, uint8_t* base, uint32_t element, uint32_t block) {
  for (uint32_t i = 0; i < kDrawBlockSize; i += 4) {
    rex::StoreU32(base, block + i, rex::LoadU32(base, element + i));
  }
  ctx.r3.u64 = block;
  ctx.r4.u64 = element + kElementData;
  rex::ppc::CallIndirect(ctx, base, rex::LoadU32(base, element + kElementCallback));
}

}  // namespace hud_element
