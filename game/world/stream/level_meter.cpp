// The level meter (0x826B4040): a level 0..3 and a fill that events raise and time drains; the
// fill past its bounds moves the level up or down.
#include <cmath>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// `LevelMeter` fields.
constexpr uint32_t kRate = 0, kFill = 4, kLevel = 8, kWord12 = 12, kHold = 16;

constexpr uint32_t kZero = 0x82000B30;  // fill after a rise
constexpr uint32_t kOne = 0x82000B34;   // rate after set-up, fill after a drop
constexpr uint32_t kStartFill = 0x820063D4;
constexpr uint32_t kSetFill = 0x82004638;  // fill after a set to level 1 or more
constexpr uint32_t kLow = 0x8200FE18;
constexpr uint32_t kHigh = 0x8200D8B4;
constexpr uint32_t kDrainTable = 0x8200E808;
constexpr uint32_t kFillTable = 0x8200E7F8;
constexpr uint32_t kSetRefused = 0x82D12F7A;
constexpr uint32_t kFrozen = 0x82D12F7B;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kTopLevel = 3;

int32_t Level(const uint8_t* base, uint32_t meter) {
  return static_cast<int32_t>(LoadU32(base, meter + kLevel));
}
float TableAt(const uint8_t* base, uint32_t table, int32_t level) {
  return LoadF32(base, table + 4 * static_cast<uint32_t>(level));
}

}  // namespace

// Set-up. r3 = meter.
PPC_FUNC_IMPL(__imp__sub_820B78C0) {
  const uint32_t meter = ctx.r3.u32;
  StoreU32(base, meter + kRate, LoadU32(base, kOne));
  StoreU32(base, meter + kFill, LoadU32(base, kStartFill));
  StoreU32(base, meter + kLevel, 0);
  StoreU32(base, meter + kWord12, 0xFFFFFFFF);
}

// Set: rate (divided when asked), level and its starting fill; r3 = 1. r3 = meter, f1 = rate,
// f2 = divisor, r5 = level, r7 = divide flag (low byte).
PPC_FUNC_IMPL(__imp__sub_820B78F0) {
  const uint32_t meter = ctx.r3.u32;
  const int32_t level = ctx.r5.s32;
  ctx.r3.u64 = 1;
  if (LoadU8(base, kFrozen) != 0 || LoadU8(base, kSetRefused) != 0) return;
  const float rate = static_cast<float>(ctx.f1.f64);
  StoreF32(base, meter + kRate, ctx.r7.u8 != 0 ? rate / static_cast<float>(ctx.f2.f64) : rate);
  StoreU32(base, meter + kLevel, static_cast<uint32_t>(level));
  StoreU32(base, meter + kFill, LoadU32(base, level < 1 ? kLow : kSetFill));
  StoreU32(base, meter + kWord12, 0xFFFFFFFF);
  StoreU8(base, meter + kHold, 0);
}

// Per-frame drain by the level's rate, then the level moves up past the upper bound and down
// below the lower one. r3 = meter.
PPC_FUNC_IMPL(__imp__sub_820B7980) {
  const uint32_t meter = ctx.r3.u32;
  if (LoadU8(base, kFrozen) != 0) return;
  if (LoadU8(base, meter + kHold) == 0) {
    const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
    const float drain = TableAt(base, kDrainTable, Level(base, meter));
    StoreF32(base, meter + kFill, std::fmaf(-drain, dt, LoadF32(base, meter + kFill)));
  }
  int32_t level = Level(base, meter);
  if (LoadF32(base, meter + kFill) > LoadF32(base, kHigh) &&
      level <= static_cast<int32_t>(kTopLevel) - 1) {
    StoreU32(base, meter + kLevel, static_cast<uint32_t>(++level));
    StoreU32(base, meter + kFill, LoadU32(base, kZero));
  }
  if (LoadF32(base, meter + kFill) < LoadF32(base, kLow)) {
    if (level >= 1) {
      StoreU32(base, meter + kLevel, static_cast<uint32_t>(level - 1));
      StoreU32(base, meter + kFill, LoadU32(base, kOne));
    } else {
      StoreU32(base, meter + kFill, LoadU32(base, kLow));
    }
  }
}

// Fill by an amount times the rate and the level's fill factor. r3 = meter, f1 = amount.
PPC_FUNC_IMPL(__imp__sub_820B7A68) {
  const uint32_t meter = ctx.r3.u32;
  if (LoadU8(base, kFrozen) != 0) return;
  const float factor = LoadF32(base, meter + kRate) * TableAt(base, kFillTable, Level(base, meter));
  StoreF32(base, meter + kFill,
           std::fmaf(factor, static_cast<float>(ctx.f1.f64), LoadF32(base, meter + kFill)));
}
