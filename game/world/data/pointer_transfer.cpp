// A pointer field through the state stream: stored as its distance from a base the caller
// names, a null pointer as 0xFFFFFFFF, so one list of transfers serves saving, loading and
// comparing.
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;

namespace {
constexpr uint32_t kNullPointer = 0xFFFFFFFF;
}  // namespace

// r3 = stream, r4 and r5 = the field's constant and owner (not read), r6 = base, r7 = address of
// the pointer field, r8 = category flags.
PPC_FUNC_IMPL(__imp__sub_8232E110) {
  const GuestRef<StateStream> stream(ctx.r3.u32);
  const uint32_t origin = ctx.r6.u32, field = ctx.r7.u32, flags = ctx.r8.u32;
  const uint32_t mode = stream.get(base)->mode;
  if (mode == kStreamRead) {
    const uint32_t before = stream.get(base)->position;
    ppc::Call(ctx, base, sub_820BF2D8, stream, field, 4u, flags);
    // A transfer that did not take part (overflowed pass, category masked out, no buffer)
    // leaves the field's live pointer, which must not be taken for a stored distance.
    const StateStream* s = stream.get(base);
    if (s->buffer == 0 || s->position != before + 4) return;
    const uint32_t stored = LoadU32(base, field);
    StoreU32(base, field, stored == kNullPointer ? 0 : origin + stored);
  } else if (mode == kStreamWrite || mode == kStreamCompare) {
    const uint32_t pointer = LoadU32(base, field);
    ppc::GuestStackFrame frame(ctx, base, 16);
    StoreU32(base, frame.local(), pointer == 0 ? kNullPointer : pointer - origin);
    ppc::Call(ctx, base, sub_820BF2D8, stream, frame.local(), 4u, flags);
  }
}
