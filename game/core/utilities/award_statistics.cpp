// Award statistics of the achievement tracker: best values and scores with their broken flags,
// highest values, running sums and event counters, and the record of newly set progress flags
// for the screens after a race.
#include "game/core/utilities/progress_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

namespace {
constexpr uint32_t kUnsetBest = 0x82000B30;  // float: a best value not yet set
constexpr uint32_t kRunningSumA = 5172;      // float
constexpr uint32_t kRunningSumB = 5180;      // float
constexpr uint32_t kBestValueCount = 52;
constexpr uint32_t kScoreCount = 108;
constexpr uint32_t kFlagGroups = 3;
constexpr uint32_t kFlagPositions = 8;
constexpr uint32_t kGroupsPerPosition = 3;

void AddFloat(uint8_t* base, uint32_t at, float value) {
  StoreF32(base, at, LoadF32(base, at) + value);
}

void Increment(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t at = ctx.r3.u32 + offset;
  StoreU32(base, at, LoadU32(base, at) + 1);
}
}  // namespace

// Smaller-is-better value: (tracker, i, value in f1).
PPC_FUNC_IMPL(__imp__sub_820FB290) {
  const TrackerRef t(ctx.r3.u32);
  const uint32_t i = ctx.r4.u32;
  const float value = static_cast<float>(ctx.f1.f64);
  const uint32_t at = t + kTrackerFloats + 4 * i;
  const float stored = LoadF32(base, at);
  if (value < stored || stored == LoadF32(base, kUnsetBest)) {
    StoreF32(base, at, value);
    StoreU8(base, t + kTrackerBytes3136 + i, 1);
  }
}

// Larger-is-better score: (tracker, i, score).
PPC_FUNC_IMPL(__imp__sub_820FB300) {
  const TrackerRef t(ctx.r3.u32);
  const uint32_t i = ctx.r4.u32;
  const uint32_t score = ctx.r5.u32;
  const uint32_t at = t + kTrackerWords3448 + 4 * i;
  if (score > LoadU32(base, at)) {
    kNoticeByte402.Store(base, kProgressNotices, 1);
    StoreU32(base, at, score);
    StoreU8(base, t + kTrackerBytes3880 + i, 1);
  }
}

// Highest value: (tracker, i, value in f1).
PPC_FUNC_IMPL(__imp__sub_820FB338) {
  const uint32_t at = ctx.r3.u32 + kTrackerRecords + 4 * ctx.r4.u32;
  const float value = static_cast<float>(ctx.f1.f64);
  if (value > LoadF32(base, at)) StoreF32(base, at, value);
}

PPC_FUNC_IMPL(__imp__sub_820FB468) {
  AddFloat(base, ctx.r3.u32 + kRunningSumA, static_cast<float>(ctx.f1.f64));
}
PPC_FUNC_IMPL(__imp__sub_820FB488) {
  AddFloat(base, ctx.r3.u32 + kRunningSumB, static_cast<float>(ctx.f1.f64));
}

// Broken flags: (tracker, i).
PPC_FUNC_IMPL(__imp__sub_820FB4E0) {
  ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + kBestFlags + ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_820FB4F0) {
  ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + kTrackerBytes3880 + ctx.r4.u32);
}

// Clear the three broken-flag arrays: (tracker).
PPC_FUNC_IMPL(__imp__sub_820FB500) {
  const uint32_t t = ctx.r3.u32;
  for (uint32_t k = 0; k < kBestValueCount; ++k) StoreU8(base, t + kTrackerBytes3136 + k, 0);
  for (uint32_t k = 0; k < kBestValueCount; ++k) StoreU8(base, t + kBestFlags + k, 0);
  for (uint32_t k = 0; k < kScoreCount; ++k) StoreU8(base, t + kTrackerBytes3880 + k, 0);
}

// Event counters: (tracker).
PPC_FUNC_IMPL(__imp__sub_820FB358) { Increment(ctx, base, 5088); }
PPC_FUNC_IMPL(__imp__sub_820FB368) { Increment(ctx, base, 5092); }
PPC_FUNC_IMPL(__imp__sub_820FB378) { Increment(ctx, base, 5096); }
PPC_FUNC_IMPL(__imp__sub_820FB388) { Increment(ctx, base, 5100); }
PPC_FUNC_IMPL(__imp__sub_820FB3B8) { Increment(ctx, base, 5112); }
PPC_FUNC_IMPL(__imp__sub_820FB3C8) { Increment(ctx, base, 5116); }
PPC_FUNC_IMPL(__imp__sub_820FB3D8) { Increment(ctx, base, 5120); }
PPC_FUNC_IMPL(__imp__sub_820FB418) { Increment(ctx, base, 5140); }
PPC_FUNC_IMPL(__imp__sub_820FB428) { Increment(ctx, base, 5144); }
PPC_FUNC_IMPL(__imp__sub_820FB448) { Increment(ctx, base, 5152); }
PPC_FUNC_IMPL(__imp__sub_820FB458) { Increment(ctx, base, 5160); }

// Newly set progress flags: (current flags, notices). Each position lists at most three groups.
PPC_FUNC_IMPL(__imp__sub_820FBEB0) {
  const uint32_t flags = ctx.r3.u32;
  const uint32_t notices = ctx.r4.u32;
  for (uint32_t i = 0; i < kFlagPositions; ++i) {
    for (uint32_t j = 0; j < kFlagGroups; ++j) {
      const uint32_t current = flags + 8 * j + i;
      const uint32_t previous = current + 24;
      const uint8_t now = LoadU8(base, current);
      const uint32_t length_at = notices + kUnlockGroupCounts + 4 * i;
      const uint32_t length = LoadU32(base, length_at);
      if (now != 0 && LoadU8(base, previous) == 0 && length <= 2) {
        StoreU8(base, notices + kUnlockGroups + kGroupsPerPosition * i + length,
                static_cast<uint8_t>(j));
        StoreU32(base, length_at, length + 1);
      }
      StoreU8(base, previous, now);
    }
  }
}
