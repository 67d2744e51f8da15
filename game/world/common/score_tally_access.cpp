// Accessors of the score tally (the preset object by kind, a category code appended to a
// player's list, the multiplier of a mode, the flagged item count and the removal of an item),
// a sum of four counters with a signed multiplier, and an integer scaled down by a power.
#include "game/world/common/rounding.h"
#include "game/world/rules/score_tally.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace score_tally;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kScaleBase = 0x8200F9F8;  // f64

// A record with four counters and a signed multiplier.
constexpr uint32_t kCounters = 40;
constexpr uint32_t kCounterMultiplier = 60;

}  // namespace

// r3 = tally, r4 = kind byte: the index of the first preset object of that kind, -1 for none.
PPC_FUNC_IMPL(__imp__sub_820AFEC0) {
  const TallyRef tally(ctx.r3.u32);
  const uint8_t kind = ctx.r4.u8;
  int32_t found = -1;
  const int32_t count = kPresetCount.Load(base, tally);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t object = LoadU32(base, tally + kPresetObjects + 4 * static_cast<uint32_t>(i));
    if (LoadU8(base, object + kPresetKind) == kind) {
      found = i;
      break;
    }
  }
  ctx.r3.s64 = found;
}

// r4 = record: the sum of its four counters, times its signed multiplier when that is not 0.
PPC_FUNC_IMPL(__imp__sub_820AFF08) {
  const uint32_t record = ctx.r4.u32;
  uint32_t sum = 0;
  for (uint32_t k = 0; k < 4; ++k) sum += LoadU32(base, record + kCounters + 4 * k);
  const int8_t multiplier = static_cast<int8_t>(LoadU8(base, record + kCounterMultiplier));
  if (multiplier != 0) sum *= static_cast<uint32_t>(static_cast<int32_t>(multiplier));
  ctx.r3.u64 = sum;
}

// r3 = tally, r4 = category code, r5 = player: appends the code to the player's list while the
// tally is active and the list has room.
PPC_FUNC_IMPL(__imp__sub_820AFF40) {
  const TallyRef tally(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32, player = ctx.r5.u32;
  if (kTallyActive.Load(base, tally) == 0) return;
  const uint32_t count_at = tally + kCategoryCodeCounts + player;
  const uint8_t count = LoadU8(base, count_at);
  if (count >= kMaxCategoryCodes) return;
  StoreU32(base, tally + kCategoryCodes + kCategoryStride * player + 4 * count, code);
  StoreU8(base, count_at, static_cast<uint8_t>(count + 1));
}

// r4 = n, r5 = v: v divided by the n-th power of the image's base, rounded half away from zero
// to an integer; v itself when n is below 1.
PPC_FUNC_IMPL(__imp__sub_820AFF88) {
  const int32_t n = ctx.r4.s32, v = ctx.r5.s32;
  if (n < 1) {
    ctx.r3.s64 = v;
    return;
  }
  const double power = ppc::Call(ctx, base, sub_8259C6D0, LoadF64(base, kScaleBase),
                                 static_cast<double>(static_cast<float>(n)))
                           .f64();
  const float p = static_cast<float>(power);
  const float q = static_cast<float>(v) / p;
  ctx.r3.s64 = world_common::RoundAwayFromZero(base, q);
}

// r3 = tally, r4 = mode: the low byte of the mode's multiplier counter, with the adjustment
// added for mode 0 and subtracted for mode 1.
PPC_FUNC_IMPL(__imp__sub_820B0048) {
  const TallyRef tally(ctx.r3.u32);
  const uint32_t mode = ctx.r4.u32;
  const uint32_t adjustment = static_cast<uint32_t>(kMultiplierAdjustment.Load(base, tally));
  const uint32_t a = mode == 0 ? adjustment : (mode == 1 ? 0u - adjustment : 0u);
  ctx.r3.u64 = (a + LoadU32(base, tally + kMultiplierCounters + 4 * mode)) & 0xFF;
}

// r3 = tally: the flagged item count less one as a byte, 0 when there are none.
PPC_FUNC_IMPL(__imp__sub_820B0088) {
  const uint32_t count = static_cast<uint32_t>(kFlaggedItemCount.Load(base, TallyRef(ctx.r3.u32)));
  ctx.r3.u64 = count == 0 ? 0 : (count - 1) & 0xFF;
}

// r3 = tally, r4 = item: removes the first listed entry of the item, moving the last entry into
// its place; the removed position's owner slot becomes -1.
PPC_FUNC_IMPL(__imp__sub_820B00A0) {
  const TallyRef tally(ctx.r3.u32);
  const uint32_t item = ctx.r4.u32;
  if (kTallyActive.Load(base, tally) == 0 || kItemCount.Load(base, tally) == 0) return;
  uint32_t i = 0;
  while (i < kItemCount.Load(base, tally) && LoadU32(base, tally + kItemObjects + 4 * i) != item) {
    ++i;
  }
  const uint32_t count = kItemCount.Load(base, tally);
  if (i >= count) return;
  const uint32_t last = count - 1;
  kItemCount.Store(base, tally, static_cast<uint8_t>(last));
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t array : {kItemObjects, kItemValues, kItemSnapshots}) {
    StoreU32(base, tally + array + 4 * i, LoadU32(base, tally + array + 4 * last));
    StoreU32(base, tally + array + 4 * last, 0);
  }
  for (uint32_t array : {kItemListedTimes, kItemRepeatTimes}) {
    StoreU32(base, tally + array + 4 * i, LoadU32(base, tally + array + 4 * last));
    StoreU32(base, tally + array + 4 * last, zero);
  }
  StoreU8(base, tally + kItemFlags + i, LoadU8(base, tally + kItemFlags + last));
  StoreU8(base, tally + kItemFlags + last, 0);
  StoreU32(base, tally + kItemOwnerSlots + 4 * i, 0xFFFFFFFFu);
}
