// Handlers that put values on the value stack or take them off without computing: the prepared
// push list, constant-pool entries, string literals, built-in names, the undefined value and the
// global object, the duplicate, the global-register store and the throw. Each receives
// r3 = context, r4 = frame record, r5 = opcode x 4.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/interpreter/handler_support.h"
#include "game/pim/interpreter/interpreter_context.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::interpreter;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;
using rex::ppc::GuestStackFrame;

namespace {

// PushRef kinds: a global register number or a constant-pool index at +8.
constexpr uint32_t kRegisterRefKind = 4;
constexpr uint32_t kConstantRefKind = 8;
constexpr uint32_t kPushRefTarget = 8;
constexpr uint32_t kNameSlot164 = kBuiltinNameSlots + 4 * 164;
constexpr uint32_t kNameSlot7 = kBuiltinNameSlots + 4 * 7;

// The aligned operand after the opcode; the instruction pointer moves past `words` of it.
uint32_t AlignedOperand(uint8_t* base, uint32_t frame, uint32_t words) {
  const uint32_t operand = (LoadU32(base, frame + kFrameInstruction) + 3) & ~3u;
  StoreU32(base, frame + kFrameInstruction, operand + 4 * words);
  return operand;
}

// Constant n of the pool; an index past the pool's entries gives the undefined value.
uint32_t Constant(const uint8_t* base, uint32_t context, uint32_t n) {
  if (n >= LoadU32(base, context + (kConstantPoolCount - kInterpreterContext))) {
    return LoadU32(base, kUndefinedValueWord);
  }
  return LoadU32(base,
                 LoadU32(base, context + (kConstantPoolEntries - kInterpreterContext)) + 4 * n);
}

bool IsRef(const uint8_t* base, uint32_t value, uint32_t kind) {
  const uint32_t header = LoadU32(base, value + 4);
  return (header & kKindMask) == kind && (header & kConstructedBit) != 0;
}

// Points a StringValue at a string: the new one raised, the old one released.
void SetString(PPCContext& ctx, uint8_t* base, uint32_t string_value, uint32_t string) {
  const strings::Ref slot(string_value + kStringValueString);
  const strings::Str old = strings::StringOf(base, slot);
  strings::Raise(base, strings::Str(string));
  strings::Release(ctx, base, old);
  StoreU32(base, slot.address(), string);
}

// Pushes a StringValue holding a string; nothing when no StringValue can be made.
void PushString(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t string) {
  const uint32_t value = builtins::TakeStringValue(ctx, base);
  if (value == 0) return;
  SetString(ctx, base, value, string);
  PushValue(ctx, base, context, value);
}

bool StackEmpty(const uint8_t* base, uint32_t context) {
  return (LoadU32(base, context + kValueVectorCount) & kValueVectorIndexMask) == 0;
}

}  // namespace

// Push list: aligned (count, array of prepared values); references resolved to what they name.
PPC_FUNC_IMPL(__imp__sub_8243BA68) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t operand = AlignedOperand(base, ctx.r4.u32, 2);
  for (uint32_t i = 0; i < LoadU32(base, operand); ++i) {
    const uint32_t entry = LoadU32(base, LoadU32(base, operand + 4) + 4 * i);
    uint32_t value = entry;
    if (IsRef(base, entry, kConstantRefKind)) {
      value = Constant(base, context, LoadU32(base, entry + kPushRefTarget));
    } else if (IsRef(base, entry, kRegisterRefKind)) {
      value = Call(ctx, base, sub_8245E578, LoadU32(base, entry + kPushRefTarget)).u32();
    }
    PushValue(ctx, base, context, value);
  }
}

// Duplicate of the top value.
PPC_FUNC_IMPL(__imp__sub_8243B510) {
  const uint32_t context = ctx.r3.u32;
  if (StackEmpty(base, context)) return;
  PushValue(ctx, base, context, StackValue(base, context, 0));
}

// Push constant by a one-byte index.
PPC_FUNC_IMPL(__imp__sub_8243C730) {
  const uint32_t frame = ctx.r4.u32;
  const uint32_t ip = LoadU32(base, frame + kFrameInstruction);
  StoreU32(base, frame + kFrameInstruction, ip + 1);
  PushValue(ctx, base, ctx.r3.u32, Constant(base, ctx.r3.u32, LoadU8(base, ip)));
}
// Push constant by a two-byte index, high byte first.
PPC_FUNC_IMPL(__imp__sub_8243C780) {
  const uint32_t frame = ctx.r4.u32;
  const uint32_t ip = LoadU32(base, frame + kFrameInstruction);
  StoreU32(base, frame + kFrameInstruction, ip + 2);
  const uint32_t n = (uint32_t{LoadU8(base, ip)} << 8) | LoadU8(base, ip + 1);
  PushValue(ctx, base, ctx.r3.u32, Constant(base, ctx.r3.u32, n));
}

// Store global register: aligned register number; the top value stays on the stack.
PPC_FUNC_IMPL(__imp__sub_8243BA38) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t n = LoadU32(base, AlignedOperand(base, ctx.r4.u32, 1));
  if (StackEmpty(base, context)) return;
  Call(ctx, base, sub_8245E590, n, StackValue(base, context, 0));
}

// Push string literal: aligned address of the literal's bytes.
PPC_FUNC_IMPL(__imp__sub_8243C588) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t text = LoadU32(base, AlignedOperand(base, ctx.r4.u32, 1));
  const uint32_t value = builtins::TakeStringValue(ctx, base);
  if (value == 0) return;
  GuestStackFrame frame(ctx, base, 4);
  const uint32_t slot = frame.local();
  Call(ctx, base, sub_82434768, slot, text);
  SetString(ctx, base, value, LoadU32(base, slot));
  strings::Release(ctx, base, strings::Str(LoadU32(base, slot)));
  PushValue(ctx, base, context, value);
}

// Push built-in names 164 and 7.
PPC_FUNC_IMPL(__imp__sub_8243C1A8) {
  PushString(ctx, base, ctx.r3.u32, LoadU32(base, kNameSlot164));
}
PPC_FUNC_IMPL(__imp__sub_8243C308) { PushString(ctx, base, ctx.r3.u32, LoadU32(base, kNameSlot7)); }

// Push the undefined value.
PPC_FUNC_IMPL(__imp__sub_8243C468) {
  PushValue(ctx, base, ctx.r3.u32, LoadU32(base, kUndefinedValueWord));
}
PPC_FUNC_IMPL(__imp__sub_8243C4A0) {
  PushValue(ctx, base, ctx.r3.u32, LoadU32(base, kUndefinedValueWord));
}
// Push the global object.
PPC_FUNC_IMPL(__imp__sub_8243C550) {
  PushValue(ctx, base, ctx.r3.u32, LoadU32(base, kGlobalObject));
}

// Throw: the top value moves into the pending value slot, which stops every run until a try
// block takes it.
PPC_FUNC_IMPL(__imp__sub_8243CDB8) {
  const uint32_t context = ctx.r3.u32;
  if (StackEmpty(base, context)) return;
  const uint32_t value = StackValue(base, context, 0);
  CallVirtualSlot(ctx, base, value, kSlotTakeReference);
  StoreU32(base, context + (kPendingValueSlot - kInterpreterContext), value);
  Call(ctx, base, sub_82429178, context);
}

PPC_FUNC_IMPL(__imp__sub_8243C1A4) {}
