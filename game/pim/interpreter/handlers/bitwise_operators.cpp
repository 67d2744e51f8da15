// The bitwise operator handlers: the two top values converted to 32-bit integers, combined and
// replaced by one IntegerValue. Shift counts use their low six bits: a left shift by 32 or more
// gives 0, a right shift by 32 or more fills with the sign.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/interpreter/handler_support.h"
#include "game/pim/interpreter/interpreter_context.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::interpreter;
using rex::ppc::Call;

namespace {

// r3 = context. Under the strict script version an operand without the value-defined bit makes
// the shared undefined value the result (when it exists).
template <typename Combine>
void BitwiseHandler(PPCContext& ctx, uint8_t* base, Combine combine) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t top = StackValue(base, context, 0);
  const uint32_t second = StackValue(base, context, 1);
  const uint32_t undefined = LoadU32(base, kUndefinedValueWord);
  if (ScriptVersion(ctx, base) == kStrictScriptVersion &&
      (!IsDefinedValue(base, top) || !IsDefinedValue(base, second)) && undefined != 0) {
    ReplaceTop(ctx, base, context, 2, undefined);
    return;
  }
  const int32_t a = Call(ctx, base, sub_8242C678, top).s32();
  const int32_t b = Call(ctx, base, sub_8242C678, second).s32();
  ReplaceTop(ctx, base, context, 2, builtins::NewInteger(ctx, base, combine(a, b)));
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82449310) {
  BitwiseHandler(ctx, base, [](int32_t a, int32_t b) { return a & b; });
}
PPC_FUNC_IMPL(__imp__sub_824494F8) {
  BitwiseHandler(ctx, base, [](int32_t a, int32_t b) { return a | b; });
}
PPC_FUNC_IMPL(__imp__sub_824496E0) {
  BitwiseHandler(ctx, base, [](int32_t a, int32_t b) { return a ^ b; });
}
// Shift left of the second value by the top value.
PPC_FUNC_IMPL(__imp__sub_824498C8) {
  BitwiseHandler(ctx, base, [](int32_t a, int32_t b) {
    const uint32_t count = static_cast<uint32_t>(a) & 63;
    return count < 32 ? static_cast<int32_t>(static_cast<uint32_t>(b) << count) : 0;
  });
}
// Arithmetic shift right of the second value by the top value.
PPC_FUNC_IMPL(__imp__sub_82449AB0) {
  BitwiseHandler(ctx, base, [](int32_t a, int32_t b) {
    const uint32_t count = static_cast<uint32_t>(a) & 63;
    return b >> (count < 31 ? count : 31);
  });
}
