// The increment and decrement handlers: an IntegerValue steps by one and wraps in 32 bits; any
// other operand is converted to a number, stepped by the image's step constant and rounded to a
// FloatValue. The result replaces the operand on top of the value stack.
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

namespace {

constexpr uint32_t kStepConstant = 0x82000B34;  // single

// r3 = context; `direction` is +1 or -1.
void StepHandler(PPCContext& ctx, uint8_t* base, int32_t direction) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t operand = StackValue(base, context, 0);
  const uint32_t undefined = LoadU32(base, kUndefinedValueWord);
  uint32_t result;
  if (ScriptVersion(ctx, base) == kStrictScriptVersion && !IsDefinedValue(base, operand) &&
      undefined != 0) {
    result = undefined;
  } else if ((LoadU32(base, operand + 4) & kKindMask) == kIntegerKind &&
             IsDefinedValue(base, operand)) {
    const uint32_t n = Call(ctx, base, sub_8242C678, operand).u32();
    result =
        builtins::NewInteger(ctx, base, static_cast<int32_t>(n + static_cast<uint32_t>(direction)));
  } else {
    const double x = Call(ctx, base, sub_8242C868, operand).f1;
    const double step = LoadF32(base, kStepConstant);
    const double stepped = direction > 0 ? x + step : x - step;
    result = NewFloat(ctx, base, static_cast<float>(stepped));
  }
  if (result == 0) result = undefined;
  const uint32_t depth = LoadU32(base, context + kValueVectorCount);
  if (static_cast<int32_t>(depth) >= 1) {
    CallVirtualSlot(ctx, base, StackValue(base, context, 0), kSlotDropReference);
    StoreU32(base, context + kValueVectorCount, depth - 1);
  }
  PushValue(ctx, base, context, result);
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82447F30) { StepHandler(ctx, base, 1); }
PPC_FUNC_IMPL(__imp__sub_824482A0) { StepHandler(ctx, base, -1); }
