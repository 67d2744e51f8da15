// Tiny routines shared game-wide: constant answers (also the bodies of many empty or constant
// virtual methods), one-line accessors, a forwarder, two classification tests and a flag-bit
// setter.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// The start-up text inside the main game object.
constexpr uint32_t kStartupTextOffset = 0x73E58;
// Flag bytes of a flag table start 8 bytes in, eight per row.
constexpr uint32_t kFlagTableBytes = 8;
constexpr uint8_t kShownBit = 0x02;
constexpr uint8_t kAlsoBits = 0x01 | 0x04;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_820FC018) { ctx.r3.u64 = 1; }
PPC_FUNC_IMPL(__imp__sub_82103ED8) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_82103EE0) { ctx.r3.u64 = 255; }
PPC_FUNC_IMPL(__imp__sub_82103EE8) { ctx.r3.u64 = 0xFFFFFFFFFFFFFFFFull; }

// The first word of an object.
PPC_FUNC_IMPL(__imp__sub_820FBE60) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32); }

// The start-up text of the main game object.
PPC_FUNC_IMPL(__imp__sub_82104250) { ctx.r3.u64 = ctx.r3.u32 + kStartupTextOffset; }

// Hands every argument on to the item-slot rebuild, unchanged, and answers what it answers.
PPC_FUNC_IMPL(__imp__sub_820FEF58) { sub_820FD360(ctx, base); }

// Kinds 2 and 8 share the second set of unlock frontiers.
PPC_FUNC_IMPL(__imp__sub_820FAEE8) {
  const uint32_t kind = ctx.r3.u32;
  ctx.r3.u64 = (kind == 8 || kind == 2) ? 1 : 0;
}

// Class match: r4 = b, r5 = a.
PPC_FUNC_IMPL(__imp__sub_820FB1A8) {
  const uint32_t b = ctx.r4.u32;
  const uint32_t a = ctx.r5.u32;
  bool match = false;
  switch (a) {
    case 0:
      match = true;
      break;
    case 1:
    case 2:
      match = b == 1 || b == 2;
      break;
    case 3:
    case 4:
      match = b == a;
      break;
    default:
      break;
  }
  ctx.r3.u64 = match ? 1 : 0;
}

// Series set-up as a yes/no method: the arguments go on unchanged.
PPC_FUNC_IMPL(__imp__sub_820FC970) {
  const bool ok = ppc::Call(ctx, base, sub_820FC520).boolean();
  ctx.r3.u64 = ok ? 1 : 0;
}

// Flag bits of a table byte: (table, i, j, on, also).
PPC_FUNC_IMPL(__imp__sub_820FE5A8) {
  const uint32_t at = ctx.r3.u32 + kFlagTableBytes + ctx.r4.u32 + 8 * ctx.r5.u32;
  const bool on = (ctx.r6.u32 & 0xFF) != 0;
  const bool also = (ctx.r7.u32 & 0xFF) != 0;
  uint8_t flags = LoadU8(base, at);
  flags = on ? (flags | kShownBit) : (flags & ~kShownBit);
  if (also) flags = on ? (flags | kAlsoBits) : (flags & ~kAlsoBits);
  StoreU8(base, at, flags);
}
