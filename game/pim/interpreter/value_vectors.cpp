// Tests of a value's kind (display objects by kind, with or without the value-defined bit) and the
// pops and releases of ValueVector entries, with the release of the context's vector arrays at
// shutdown.
#include "game/pim/interpreter/interpreter_context.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

// The record whose vector the whole-vector release empties keeps it at +20.
constexpr uint32_t kReleasedVector = 20;

uint32_t KindOf(const uint8_t* base, uint32_t value) {
  return LoadU32(base, value + 4) & kKindMask;
}
bool Defined(const uint8_t* base, uint32_t value) {
  return (LoadU32(base, value + 4) & kConstructedBit) != 0;
}

// Kind matched: the relax byte, when non-zero, waives the value-defined bit.
void AnswerKind(PPCContext& ctx, const uint8_t* base, bool kind_matches, bool relax) {
  const uint32_t value = ctx.r3.u32;
  ctx.r3.u64 = kind_matches && (relax || Defined(base, value)) ? 1 : 0;
}

// Drops the top entry's reference and takes one off the whole count word.
void PopTop(PPCContext& ctx, uint8_t* base, uint32_t vector) {
  const uint32_t index = (LoadU32(base, vector + kValueVectorCount) & kValueVectorIndexMask) - 1;
  const uint32_t entry = LoadU32(base, LoadU32(base, vector + kValueVectorEntries) + 4 * index);
  CallVirtualSlot(ctx, base, entry, kSlotDropReference);
  const uint64_t released = ctx.r3.u64;
  StoreU32(base, vector + kValueVectorCount, LoadU32(base, vector + kValueVectorCount) - 1);
  ctx.r3.u64 = released;
}

}  // namespace

// Kind 12, defined.
PPC_FUNC_IMPL(__imp__sub_8244EC00) { AnswerKind(ctx, base, KindOf(base, ctx.r3.u32) == 12, false); }
// Kind 13; r4's low byte relaxes the defined test.
PPC_FUNC_IMPL(__imp__sub_8244EBA0) {
  AnswerKind(ctx, base, KindOf(base, ctx.r3.u32) == 13, (ctx.r4.u32 & 0xFF) != 0);
}
// Kind 17, defined.
PPC_FUNC_IMPL(__imp__sub_8244EC48) { AnswerKind(ctx, base, KindOf(base, ctx.r3.u32) == 17, false); }
// Kind 13 or 18 (the display objects with frames); r4's low byte relaxes the defined test.
PPC_FUNC_IMPL(__imp__sub_8244ECD8) {
  const uint32_t kind = KindOf(base, ctx.r3.u32);
  AnswerKind(ctx, base, kind == 13 || kind == 18, (ctx.r4.u32 & 0xFF) != 0);
}
// Kind 19, defined.
PPC_FUNC_IMPL(__imp__sub_8244EC90) { AnswerKind(ctx, base, KindOf(base, ctx.r3.u32) == 19, false); }

// Pops the top entry of the ValueVector at r3 (the caller guarantees one). Result: the release
// slot's.
PPC_FUNC_IMPL(__imp__sub_8244EB48) { PopTop(ctx, base, ctx.r3.u32); }

// Releases every entry of the ValueVector at r3 + 20, top first, as many times as the count
// read at the start. A count that is not positive releases nothing; a flag bit above the index
// bits does not count as entries.
PPC_FUNC_IMPL(__imp__sub_8244EDA0) {
  const uint32_t vector = ctx.r3.u32 + kReleasedVector;
  const uint32_t count = LoadU32(base, vector + kValueVectorCount);
  if (static_cast<int32_t>(count) < 1) return;
  const uint32_t n = count & kValueVectorIndexMask;
  for (uint32_t i = 0; i < n; ++i) PopTop(ctx, base, vector);
}

// Returns the arrays of the context's four vectors (r3) to the general heap; the entries and
// the vector words stay as they are.
PPC_FUNC_IMPL(__imp__sub_8244F0F8) {
  const uint32_t context = ctx.r3.u32;
  for (uint32_t offset : {36u, 24u, 12u, 0u}) {
    const uint32_t vector = context + offset;
    const uint32_t array = LoadU32(base, vector + kValueVectorEntries);
    if (array == 0) continue;
    const uint32_t capacity = LoadU32(base, vector + kValueVectorCapacity) & kValueVectorIndexMask;
    Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), array, capacity * 4);
  }
}
