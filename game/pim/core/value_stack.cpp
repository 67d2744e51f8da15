// The action value stack: pops that drop or hand over references, the replacement of the top
// entries by a result, and pushes that take, adopt or first resolve their value. A push on a
// full stack is refused (nothing is written past the entry array).
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/movie_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kDepth = 0;
constexpr uint32_t kCapacity = 4;
constexpr uint32_t kEntries = 8;
constexpr uint32_t kRegisterTable = 56;
constexpr uint32_t kRegisterKind = 8;
constexpr uint32_t kTemporaryKind = 4;

int32_t Depth(const uint8_t* base, uint32_t stack) {
  return static_cast<int32_t>(LoadU32(base, stack + kDepth));
}
uint32_t Entry(const uint8_t* base, uint32_t stack, int32_t i) {
  return LoadU32(base, stack + kEntries) + 4 * static_cast<uint32_t>(i);
}

void DropTop(PPCContext& ctx, uint8_t* base, uint32_t stack, int32_t n) {
  const int32_t depth = Depth(base, stack);
  if (depth < n) return;
  for (int32_t i = 1; i <= n; ++i) {
    CallVirtualSlot(ctx, base, LoadU32(base, Entry(base, stack, depth - i)), kSlotDropReference);
  }
  StoreU32(base, stack + kDepth, static_cast<uint32_t>(depth - n));
}

// Stores a value at the top; false when the stack is full.
bool Push(uint8_t* base, uint32_t stack, uint32_t value) {
  const int32_t depth = Depth(base, stack);
  if (depth < 0 || static_cast<uint32_t>(depth) >= LoadU32(base, stack + kCapacity)) return false;
  StoreU32(base, Entry(base, stack, depth), value);
  StoreU32(base, stack + kDepth, static_cast<uint32_t>(depth + 1));
  return true;
}

void PushAndTake(PPCContext& ctx, uint8_t* base, uint32_t stack, uint32_t value) {
  if (Push(base, stack, value)) CallVirtualSlot(ctx, base, value, kSlotTakeReference);
}

bool IsConstructedKind(const uint8_t* base, uint32_t value, uint32_t kind) {
  const uint32_t header = LoadU32(base, value + 4);
  return (header & kKindMask) == kind && (header & kConstructedBit) != 0;
}

}  // namespace

// Pop and drop: r3 = stack.
PPC_FUNC_IMPL(__imp__sub_82429178) { DropTop(ctx, base, ctx.r3.u32, 1); }
// Pop n: r3 = stack, r4 = n (signed).
PPC_FUNC_IMPL(__imp__sub_824291D8) {
  DropTop(ctx, base, ctx.r3.u32, static_cast<int32_t>(ctx.r4.u32));
}
// Pop n, positive n only.
PPC_FUNC_IMPL(__imp__sub_824292E8) {
  const int32_t n = static_cast<int32_t>(ctx.r4.u32);
  if (n > 0) DropTop(ctx, base, ctx.r3.u32, n);
}

// Replace the top n by a value: r3 = stack, r4 = n, r5 = value (a reference taken).
PPC_FUNC_IMPL(__imp__sub_82429248) {
  const uint32_t stack = ctx.r3.u32;
  const int32_t n = static_cast<int32_t>(ctx.r4.u32);
  const uint32_t value = ctx.r5.u32;
  const int32_t depth = Depth(base, stack);
  if (depth < n) return;
  if (n <= 0 && static_cast<uint32_t>(depth - n) >= LoadU32(base, stack + kCapacity)) return;
  CallVirtualSlot(ctx, base, value, kSlotTakeReference);
  for (int32_t i = 1; i <= n; ++i) {
    CallVirtualSlot(ctx, base, LoadU32(base, Entry(base, stack, depth - i)), kSlotDropReference);
  }
  StoreU32(base, Entry(base, stack, depth - n), value);
  StoreU32(base, stack + kDepth, static_cast<uint32_t>(depth - n + 1));
}

// Pop and hand over: the former top value, its reference passing to the caller.
PPC_FUNC_IMPL(__imp__sub_82429668) {
  const uint32_t stack = ctx.r3.u32;
  const int32_t depth = Depth(base, stack) - 1;
  StoreU32(base, stack + kDepth, static_cast<uint32_t>(depth));
  ctx.r3.u64 = LoadU32(base, Entry(base, stack, depth));
}

// Push with resolution: register values and scope temporaries pushed as what they stand for.
PPC_FUNC_IMPL(__imp__sub_82429688) {
  const uint32_t stack = ctx.r3.u32;
  uint32_t value = ctx.r4.u32;
  if (IsConstructedKind(base, value, kRegisterKind)) {
    value = LoadU32(base, LoadU32(base, stack + kRegisterTable) + 4 * LoadU32(base, value + 8));
  } else if (IsConstructedKind(base, value, kTemporaryKind)) {
    value = Call(ctx, base, sub_8245E578, LoadU32(base, value + 8)).u32();
  }
  PushAndTake(ctx, base, stack, value);
}

PPC_FUNC_IMPL(__imp__sub_82429798) { PushAndTake(ctx, base, ctx.r3.u32, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_824297D0) { Push(base, ctx.r3.u32, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_824297F0) {
  const int32_t depth = Depth(base, ctx.r3.u32);
  if (depth > 0) StoreU32(base, ctx.r3.u32 + kDepth, static_cast<uint32_t>(depth - 1));
}

// Forwarders with the arguments unchanged.
PPC_FUNC_IMPL(__imp__sub_82429808) { Call(ctx, base, sub_82429248); }
PPC_FUNC_IMPL(__imp__sub_82429810) { Call(ctx, base, sub_824291D8); }
PPC_FUNC_IMPL(__imp__sub_82429818) { Call(ctx, base, sub_824292E8); }
