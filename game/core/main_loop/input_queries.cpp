// Small queries serving the front end, HUD, race events and network session: an input test over
// a selection of controllers, a range-table look-up and a three-way sign.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kInputCodeTable = 0x820130C8;  // button entry of each input code
constexpr uint32_t kInputState = 12;              // a controller record's input state block
constexpr uint32_t kButtonEntrySize = 12;
constexpr uint32_t kButtonActive = 8;
constexpr uint32_t kRangeRowSize = 80;
constexpr uint32_t kRangeEntrySize = 16;
constexpr uint32_t kRangeEntries = 5;
}  // namespace

// Input test: 1 when input code k is active on a controller of the selection. r3 = the
// controller manager, r4 = code, r5 = player selector (-1 = all).
PPC_FUNC_IMPL(__imp__sub_821154B0) {
  const uint32_t m = ctx.r3.u32;
  const uint32_t code = ctx.r4.u32;
  const uint64_t selector = ctx.r5.u64;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t records = frame.local();
  for (uint32_t i = 0; i < 4; ++i) StoreU32(base, records + 4 * i, 0);
  ctx.r3.u64 = m;
  ctx.r4.u64 = records;
  ctx.r5.u64 = selector;
  sub_82104620(ctx, base);

  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t c = LoadU32(base, records + 4 * i);
    if (c == 0) continue;
    bool active;
    if (code <= 3) {
      ctx.r3.u64 = c + kInputState;
      ctx.r4.u64 = code <= 1 ? 0 : 1;
      ctx.r5.u64 = code;
      sub_821088B8(ctx, base);
      active = ctx.r3.u8 != 0;
    } else {
      const uint32_t b = LoadU32(base, kInputCodeTable + 4 * code);
      active = LoadU16(base, c + kInputState + kButtonEntrySize * b + kButtonActive) != 0;
    }
    if (active) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Range-table look-up: the value of the first entry of a row whose range holds |r5|.
// r3 = the table, r4 = row, r5 = a signed number.
PPC_FUNC_IMPL(__imp__sub_821208F8) {
  const uint32_t row = ctx.r3.u32 + kRangeRowSize * ctx.r4.u32;
  const int32_t n = ctx.r5.s32;
  // The magnitude as the guest takes it: the lowest number keeps its own value.
  const int32_t v = n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
  for (uint32_t j = 0; j < kRangeEntries; ++j) {
    const uint32_t e = row + kRangeEntrySize * j;
    const int32_t low = static_cast<int32_t>(LoadU32(base, e));
    const int32_t high = static_cast<int32_t>(LoadU32(base, e + 4));
    if (low <= v && v <= high) {
      ctx.r3.u64 = LoadU32(base, e + 8);
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Three-way sign of the signed 16-bit value at +12: 2 above 0, 1 below, 0 at 0. r3 = record.
PPC_FUNC_IMPL(__imp__sub_82120980) {
  const int16_t v = static_cast<int16_t>(LoadU16(base, ctx.r3.u32 + 12));
  ctx.r3.u64 = v > 0 ? 2 : v < 0 ? 1 : 0;
}
