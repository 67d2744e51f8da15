// The transform stack's storage: a 16-byte aligned run of 96-byte entries in the movie heap, made
// and given back once, and entries made the identity (unit diagonal and multipliers).
#include "game/pim/builtins/movie_records.h"
#include "game/pim/transform_state.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kAlignment = 16;
constexpr uint32_t kMatrixSize = 64;
constexpr uint32_t kRowSize = 16;

uint32_t BlockSize(uint32_t capacity) { return kTransformElementSize * capacity + kAlignment; }

}  // namespace

// Create: r3 = capacity (low 16 bits); entry 0 is the identity.
PPC_FUNC_IMPL(__imp__sub_8245E0B8) {
  const uint16_t capacity = ctx.r3.u16;
  const uint32_t block =
      Call(ctx, base, sub_8242BB48, GeneralHeap(base), BlockSize(ctx.r3.u32)).u32();
  StoreU32(base, kTransformStackBlock, block);
  const uint32_t aligned =
      block % kAlignment == 0 ? block : (block + kAlignment) & ~(kAlignment - 1);
  StoreU32(base, kTransformStackBase, aligned);
  StoreU16(base, kTransformStackCapacity, capacity);
  StoreU16(base, kTransformStackDepth, 0);
  if (aligned == 0) return;  // no heap block: there is no entry to make the identity
  Call(ctx, base, sub_8245DFA8);
}

// Destroy: the block goes back once; the base word marks the stack gone.
PPC_FUNC_IMPL(__imp__sub_8245E140) {
  if (LoadU32(base, kTransformStackBase) != 0) {
    Call(ctx, base, sub_8242BCD0, GeneralHeap(base), LoadU32(base, kTransformStackBlock),
         BlockSize(LoadU16(base, kTransformStackCapacity)));
  }
  StoreU32(base, kTransformStackBase, 0);
}

// Make the current entry the identity.
PPC_FUNC_IMPL(__imp__sub_8245DFA8) {
  const uint32_t entry = LoadU32(base, kTransformStackBase) +
                         kTransformElementSize * LoadU16(base, kTransformStackDepth);
  const float one = LoadF32(base, kFloatOne);
  const float zero = LoadF32(base, kFloatZero);
  for (uint32_t at = 0; at < kMatrixSize; at += 4) {
    StoreF32(base, entry + at, at % (kRowSize + 4) == 0 ? one : zero);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    StoreF32(base, entry + kElementColourMultipliers + 4 * i, one);
    StoreF32(base, entry + kElementColourAddends + 4 * i, zero);
  }
}

// Push an identity entry.
PPC_FUNC_IMPL(__imp__sub_8245E0A0) {
  StoreU16(base, kTransformStackDepth,
           static_cast<uint16_t>(LoadU16(base, kTransformStackDepth) + 1));
  Call(ctx, base, sub_8245DFA8);
}
