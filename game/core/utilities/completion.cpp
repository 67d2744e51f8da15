// Completion percentage: the average rating of the counted events, the earned items and the
// granted unlocks, weighted by constants of the game data, clamped and rounded down.
#include <cmath>

#include "game/core/utilities/progress_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

constexpr uint32_t kWeightRating = 0x82011728;
constexpr uint32_t kWeightItem = 0x8200FE04;
constexpr uint32_t kWeightShare = 0x82011724;
constexpr uint32_t kWeightTotal = 0x82002C04;
constexpr uint32_t kWeightUnlock = 0x8200FDFC;
constexpr uint32_t kScale = 0x82011730;
constexpr uint32_t kHigh = 0x82011818;  // double
constexpr uint32_t kLow = 0x8200F9C0;   // double

}  // namespace

PPC_FUNC_IMPL(__imp__sub_820FEF60) {
  const StateRef state(ctx.r3.u32);
  const int32_t n = static_cast<int32_t>(kEnabledCount.Load(base, state));
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += static_cast<int8_t>(LoadU8(base, state + (kRatings + static_cast<uint32_t>(i)))) + 1;
  }
  const float average = static_cast<float>(sum) / static_cast<float>(n);
  const uint32_t items = Call(ctx, base, sub_820FE638, state + kItemBlock).u32();
  uint32_t unlocks = 0;
  if (kAllUnlocks.Load(base, state) != 0) {
    unlocks = 24;
  } else {
    for (uint32_t i = 0; i < 24; ++i) unlocks += LoadU8(base, state + (kUnlockBytes + i)) ? 1 : 0;
  }
  const float w_share = LoadF32(base, kWeightShare);
  const float t1 = LoadF32(base, kWeightRating) * average;
  const float t2 = LoadF32(base, kWeightItem) * static_cast<float>(items);
  const float t3 = w_share * t2;
  const float t4 = LoadF32(base, kWeightUnlock) * static_cast<float>(unlocks);
  const float t5 = std::fma(t4, w_share, t3);
  const float x = std::fma(LoadF32(base, kWeightTotal), t1, t5);
  const float k = LoadF32(base, kScale);
  const float y = k * x;
  double value = (y - k >= 0.0f) ? LoadF64(base, kHigh) : static_cast<double>(y);
  if (!(value >= 0.0)) value = LoadF64(base, kLow);
  const float rounded = static_cast<float>(math::Floor(value));
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(ppc::TruncToS32(rounded)));
}
