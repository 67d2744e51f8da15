// One, two or three integers put into a localised UTF-16 text: each is printed with the runtime's
// sprintf, widened to UTF-16 and handed to the text formatter for %1, %2 and %3.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kOneValueFormat = 0x82046710;
constexpr uint32_t kValuesFormat = 0x82046714;
constexpr uint32_t kNarrowSize = 32;
constexpr uint32_t kWideUnits = 30;

// r3 = capacity, r4 = output, r5 = format, r6.. = addresses of the values.
void FormatValues(PPCContext& ctx, uint8_t* base, uint32_t count, uint32_t int_format) {
  const uint32_t capacity = ctx.r3.u32, output = ctx.r4.u32, format = ctx.r5.u32;
  const uint32_t values[3] = {ctx.r6.u32, ctx.r7.u32, ctx.r8.u32};
  ppc::GuestStackFrame frame(ctx, base, 3 * (kNarrowSize + 2 * kWideUnits));
  uint32_t texts[3] = {0, 0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t narrow = frame.local(i * (kNarrowSize + 2 * kWideUnits));
    const uint32_t wide = narrow + kNarrowSize;
    const int32_t value = static_cast<int32_t>(LoadU32(base, values[i]));
    ppc::Call(ctx, base, sub_8259D1B0, narrow, int_format, value);
    ppc::Call(ctx, base, sub_82361D08, narrow, wide, kWideUnits);
    texts[i] = wide;
  }
  ppc::Call(ctx, base, sub_8236B2F8, output, format, texts[0], texts[1], texts[2], 0u, capacity);
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_8210D9F8) { FormatValues(ctx, base, 1, kOneValueFormat); }
PPC_FUNC_IMPL(__imp__sub_8210DB60) { FormatValues(ctx, base, 2, kValuesFormat); }
PPC_FUNC_IMPL(__imp__sub_8210DA78) { FormatValues(ctx, base, 3, kValuesFormat); }
