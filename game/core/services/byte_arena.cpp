// A byte arena handing out consecutive pieces of the buffer after its 12-byte header, and three
// plain address and word accessors.
#include <cstdint>

#include "rex/memory/be.h"
#include "skarvel_pch.h"

namespace {
constexpr uint32_t kArenaCapacity = 4;
constexpr uint32_t kArenaRemaining = 8;
constexpr uint32_t kArenaBuffer = 12;

uint32_t Used(const uint8_t* base, uint32_t arena) {
  return rex::LoadU32(base, arena + kArenaCapacity) - rex::LoadU32(base, arena + kArenaRemaining);
}
}  // namespace

// r3 = arena, r4 = n: the next piece of n bytes.
PPC_FUNC_IMPL(__imp__sub_824249D8) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  const uint32_t piece = arena + kArenaBuffer + Used(base, arena);
  rex::StoreU32(base, arena + kArenaRemaining, rex::LoadU32(base, arena + kArenaRemaining) - n);
  ctx.r3.u64 = piece;
}

// Bytes handed out by the arena r3.
PPC_FUNC_IMPL(__imp__sub_82424A38) { ctx.r3.u64 = Used(base, ctx.r3.u32); }

// Start of the arena r3's buffer.
PPC_FUNC_IMPL(__imp__sub_824249F8) { ctx.r3.u64 = ctx.r3.u32 + kArenaBuffer; }

// r3 = object, r4 = byte offset into the word table the object's word +0 points at: 1 when the
// word holding that byte is non-zero.
PPC_FUNC_IMPL(__imp__sub_82424A48) {
  const uint32_t words = rex::LoadU32(base, ctx.r3.u32);
  ctx.r3.u64 = rex::LoadU32(base, (words + ctx.r4.u32) & ~3u) != 0 ? 1 : 0;
}

// The word at r3; r3 + 8; r3 - 8.
PPC_FUNC_IMPL(__imp__sub_824249B0) { ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82424A70) { ctx.r3.u64 = ctx.r3.u32 + 8u; }
PPC_FUNC_IMPL(__imp__sub_82424A78) { ctx.r3.u64 = ctx.r3.u32 - 8u; }
