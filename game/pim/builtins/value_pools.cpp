// The pools of small value objects: the way back to a pool from a class table, the drains after
// each collection, and the value makers for natives that take from a pool before allocating.
#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

void Push(uint8_t* base, uint32_t pool, uint32_t object) {
  StoreU32(base, object + kValuePoolLink, LoadU32(base, pool));
  StoreU32(base, pool, object);
}

// Ends every pooled object, newest first: slot 11, then slot 14 (argument 1) on the object the
// head names afterwards.
void Drain(PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t link) {
  for (uint32_t object = LoadU32(base, pool); object != 0; object = LoadU32(base, pool)) {
    const uint32_t next = LoadU32(base, object + link);
    CallVirtualSlot(ctx, base, object, kSlotPoolEnd);
    const uint32_t head = LoadU32(base, pool);
    if (head != 0) CallVirtualSlot(ctx, base, head, kSlotPoolRelease, 1u);
    StoreU32(base, pool, next);
  }
}

// Stores the register arguments from the second on into their home slots in the caller's frame,
// beside those past the eighth, and answers the address of the second's slot.
uint32_t SpillArguments(const PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kFirstHomeSlot = 0x10;  // argument 1; argument k is 8(k - 1) after it
  const uint32_t r1 = ctx.r1.u32;
  for (uint32_t k = 2; k <= 8; ++k) {
    StoreU64(base, r1 + kFirstHomeSlot + 8 * (k - 1), ctx.gpr(static_cast<int>(k + 2)).u64);
  }
  return r1 + kFirstHomeSlot + 8;
}

constexpr uint32_t kFormattedStringStart = 0x820554D1;

}  // namespace

PPC_FUNC_IMPL(__imp__sub_8245D8E8) { Push(base, kBooleanValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245D900) { Push(base, kBooleanValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245D998) { Push(base, kIntegerValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245D9B0) { Push(base, kIntegerValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245DA48) { Push(base, kNumberValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245DA60) { Push(base, kNumberValuePool, ctx.r3.u32); }

PPC_FUNC_IMPL(__imp__sub_8245D868) { Drain(ctx, base, kBooleanValuePool, kValuePoolLink); }
PPC_FUNC_IMPL(__imp__sub_8245D918) { Drain(ctx, base, kIntegerValuePool, kValuePoolLink); }
PPC_FUNC_IMPL(__imp__sub_8245D9C8) { Drain(ctx, base, kNumberValuePool, kValuePoolLink); }
PPC_FUNC_IMPL(__imp__sub_8245D470) { Drain(ctx, base, kStringValuePool, kStringValuePoolLink); }

// A StringValue holding a C text: r3 = text.
PPC_FUNC_IMPL(__imp__sub_8245DA78) { ctx.r3.u64 = Call(ctx, base, sub_82431C88, ctx.r3.u32).r3; }

// New IntegerValue: r3 = s32; 0 when the heap has no block.
PPC_FUNC_IMPL(__imp__sub_8245DB70) { ctx.r3.u64 = NewInteger(ctx, base, ctx.r3.s32); }

// New FloatValue: f1 = number, stored in single precision.
PPC_FUNC_IMPL(__imp__sub_8245DCD8) {
  const float value = static_cast<float>(ctx.f1.f64);
  ctx.r3.u64 = NewValue(ctx, base, kNumberValuePool, kFloatKind, kFloatValueClass,
                        [&](uint32_t at) { StoreF32(base, at, value); });
}

// New BooleanValue: the low byte of r3.
PPC_FUNC_IMPL(__imp__sub_8245DE40) {
  const uint8_t value = ctx.r3.u8;
  ctx.r3.u64 = NewValue(ctx, base, kBooleanValuePool, kBooleanKind, kBooleanValueClass,
                        [&](uint32_t at) { StoreU8(base, at, value); });
}

// The UndefinedValue, without a reference.
PPC_FUNC_IMPL(__imp__sub_8245DB60) { ctx.r3.u64 = Undefined(base); }

// New StringValue of printf-style text: r3 = format, variable arguments from r4. 0 when no
// string value can be made.
PPC_FUNC_IMPL(__imp__sub_8245DAE0) {
  const uint32_t format = ctx.r3.u32;
  const uint32_t list = SpillArguments(ctx, base);
  const uint32_t value = Call(ctx, base, sub_82431C88, kFormattedStringStart).u32();
  if (value != 0) Call(ctx, base, sub_82434ED0, value + kStringValueString, format, list);
  ctx.r3.u64 = value;
}

// New array of a vector of values: r3 = count, r4 = vector; 0 when the heap has no block.
PPC_FUNC_IMPL(__imp__sub_8245DA80) {
  const int32_t count = ctx.r3.s32;
  const uint32_t vector = ctx.r4.u32;
  const uint32_t block = Call(ctx, base, sub_8242B338, ObjectHeap(base), kMovieArraySize).u32();
  ctx.r3.u64 = block == 0 ? 0 : Call(ctx, base, sub_824518A8, block, count, vector).r3;
}
