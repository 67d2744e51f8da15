// A StringValue of a UTF-16 text: the text converted to UTF-8 (at most 127 bytes and the
// terminator) and given to a string value taken from the pool or made on the general heap.
#include <cstdint>

#include "game/pim/builtins/builtin_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {
constexpr uint32_t kTextBuffer = 128;
}  // namespace

// r3 = NUL-terminated UTF-16 text: r3 = the StringValue, or 0 (no text set) when no memory.
PPC_FUNC_IMPL(__imp__sub_821AC740) {
  using rex::ppc::Call;
  const uint32_t text = ctx.r3.u32;
  const uint32_t value = pim::builtins::TakeStringValue(ctx, base);
  if (value != 0) {
    rex::ppc::GuestStackFrame frame(ctx, base, kTextBuffer);
    Call(ctx, base, sub_82361BD8, text, frame.local(), kTextBuffer);
    Call(ctx, base, sub_821AB240, value, frame.local());
  }
  ctx.r3.u64 = value;
}
