// The local players' tally records: start and reset, the expiry extended by scored events and
// the stage ladder climbed by the score, the multiplier with its messages, and the sum of the
// queued values.
#include "game/image_constants.h"
#include "game/world/data/player_tally.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_tally;

namespace {

constexpr uint32_t kLocalPlayers = 0x82CE000C;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kStageMethodOffset = 200, kResetMethodOffset = 432;
constexpr uint32_t kHudRecords = 0x82A51300, kHudRecordSize = 1104;
constexpr uint32_t kSlotTexts = 0x82AB2078, kSlotTextSize = 32;
constexpr uint32_t kFormatText = 0x82AB6EE4;
constexpr uint32_t kTextTable = 0x82825BD0;
constexpr uint32_t kFormatTextId = 0x82045190;
constexpr uint32_t kCourseRecord = 0x82CC8940;
constexpr uint32_t kSessionHold = 0x82AA3381;
constexpr uint32_t kLimitTableRecord = 0x8281FA78, kLimitKeyWord = 0x82A52F78;
constexpr uint32_t kScoreLimits = 0x8281F59C;
constexpr uint32_t kMainGameObject = 0x828465E0;
constexpr uint32_t kMaxRemaining = 0x82044E4C, kRefill = 0x82044E70;
constexpr uint32_t kScoreScale = 0x82044F8C, kScoreBase = 0x82044F0C;
constexpr int32_t kRefillValue = 101;
constexpr int32_t kNoLimit = 2147483647;
constexpr int32_t kStartStage = 4, kLastStage = 2;
constexpr uint32_t kMessageDouble = 219, kMessageTriple = 220;
constexpr uint32_t kMessageCount = 221, kMessageCountSecond = 222;

int32_t LocalPlayers(const uint8_t* base) {
  return static_cast<int32_t>(LoadU32(base, kLocalPlayers));
}

uint32_t ModeHandler(const uint8_t* base) {
  return LoadU32(base, LoadU32(base, kModeObjectWord) + 4);
}

void Start(uint8_t* base, TallyRef t, float duration) {
  kRunning.Store(base, t, 1);
  kExpiry.Store(base, t, LoadF32(base, kRaceClock) + duration);
}

void ShowMessage(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t message) {
  ppc::Call(ctx, base, sub_8219C750, kHudRecords + kHudRecordSize * slot, message, 0u, 8u, 0u, 0u,
            -1, 1u, double(LoadF32(base, image::kZeroFloat)));
}

}  // namespace

// r3 = tally records, r4 = slot, f1 = duration: the slot's record runs until clock + duration.
PPC_FUNC_IMPL(__imp__sub_82325180) {
  Start(base, TallyAt(ctx.r3.u32, ctx.r4.u32), static_cast<float>(ctx.f1.f64));
}

// r3 = tally records, f1 = duration: every local player's record started.
PPC_FUNC_IMPL(__imp__sub_823251A8) {
  const float duration = static_cast<float>(ctx.f1.f64);
  for (int32_t s = 0; s < LocalPlayers(base); ++s) Start(base, TallyAt(ctx.r3.u32, s), duration);
}

// r3 = tally records, r4 = slot, r5 = event value: a running record's expiry extended (with one
// local player) and its stage stepped up once the score reaches the next threshold.
PPC_FUNC_IMPL(__imp__sub_82325028) {
  const uint32_t slot = ctx.r4.u32;
  const int32_t value = ctx.r5.s32;
  const TallyRef t = TallyAt(ctx.r3.u32, slot);
  if (kRunning.Load(base, t) == 0) return;
  if (ppc::Call(ctx, base, sub_821041A8, kMainGameObject).u8() == 0) {
    const float clock = LoadF32(base, kRaceClock);
    const float most = LoadF32(base, kMaxRemaining);
    float expiry = kExpiry.Load(base, t);
    const float remaining = expiry - clock;
    if (!(remaining > most)) {
      const float score = static_cast<float>(kScore.Load(base, t));
      const float scaled = score * LoadF32(base, kScoreScale);
      float q = static_cast<float>(value) / (scaled + LoadF32(base, kScoreBase));
      const float refill = LoadF32(base, kRefill);
      const float extended = q + remaining;
      if (!(refill < extended) && value >= kRefillValue) q = (refill - extended) + q;
      expiry = expiry + q;
      if (expiry - clock > most) expiry = clock + most;
      kExpiry.Store(base, t, expiry);
    }
  }
  const int32_t stage = kStage.Load(base, t);
  if (stage == kLastStage) return;
  const int32_t next = stage == kStartStage ? 0 : stage + 1;
  // Stages past the three thresholds are not set by any routine; none is read beyond them.
  if (next < 0 || next > kLastStage) return;
  const int32_t threshold = static_cast<int32_t>(LoadU32(base, t + kStageThresholds + 4 * next));
  if (kScore.Load(base, t) < threshold) return;
  kStage.Store(base, t, next);
  const uint32_t handler = ModeHandler(base);
  ppc::CallVirtualOffset(ctx, base, handler, kStageMethodOffset, next, slot);
}

// r3 = tally records, r4 = slot: the stage step without an event value.
PPC_FUNC_IMPL(__imp__sub_8232EF90) {
  ppc::Call(ctx, base, sub_82325028, ctx.r3.u32, ctx.r4.u32, 0u);
}

// r3 = tally records, r4 = slot: the multiplier counted up and its message shown.
PPC_FUNC_IMPL(__imp__sub_8232EF98) {
  const uint32_t slot = ctx.r4.u32;
  const TallyRef t = TallyAt(ctx.r3.u32, slot);
  const int32_t m = kMultiplier.Load(base, t) + 1;
  kMultiplier.Store(base, t, m);
  if (m == 2) {
    ShowMessage(ctx, base, slot, kMessageDouble);
  } else if (m == 3) {
    ShowMessage(ctx, base, slot, kMessageTriple);
  } else {
    ppc::Call(ctx, base, sub_8212E710, kSlotTexts + kSlotTextSize * slot,
              LoadU32(base, kFormatText), kMultiplier.at(t));
    ShowMessage(ctx, base, slot, slot == 1 ? kMessageCountSecond : kMessageCount);
  }
}

// r3 = tally records, r4 = slot: r3 = the sum of the queued values.
PPC_FUNC_IMPL(__imp__sub_82325468) {
  const TallyRef t = TallyAt(ctx.r3.u32, ctx.r4.u32);
  const int32_t n = kQueuedCount.Load(base, t);
  int32_t sum = 0;
  // The queue holds ten; a count beyond them reads no further.
  for (int32_t j = 0; j < n && j < int32_t(kTallyItems); ++j) {
    sum += static_cast<int32_t>(LoadU32(base, t + kQueuedValues + 4 * uint32_t(j)));
  }
  ctx.r3.u64 = static_cast<uint32_t>(sum);
}

// r3 = tally records: every local player's record reset, the mode handler told, the counters after
// the records cleared and the score limit chosen. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82324A08) {
  const uint32_t array = ctx.r3.u32;
  if (LoadU32(base, kFormatText) == 0) {
    StoreU32(base, kFormatText,
             ppc::Call(ctx, base, sub_8210FCF8, kTextTable, kFormatTextId).u32());
    ppc::Call(ctx, base, sub_821896E8, kMessageCount, kSlotTexts, 0u);
    ppc::Call(ctx, base, sub_821896E8, kMessageCountSecond, kSlotTexts + kSlotTextSize, 0u);
  }
  const uint32_t zero = LoadU32(base, image::kZeroFloat);
  for (int32_t s = 0; s < LocalPlayers(base); ++s) {
    const TallyRef t = TallyAt(array, s);
    kLastPlayerValue.Store(base, t, zero);
    StoreU32(base, kExpiry.at(t), zero);
    for (uint32_t field : {456u, 460u, 468u, 476u, 480u, 492u, 496u, 500u, 504u}) {
      StoreU32(base, t + field, 0);
    }
    kMultiplier.Store(base, t, 1);
    ppc::Call(ctx, base, sub_820B7630, kCourseRecord, t + kStageThresholds,
              t + kStageThresholds + 4, t + kStageThresholds + 8);
    kStage.Store(base, t, kStartStage);
    kObjectEventsOff.Store(base, t, 0);
    kRunning.Store(base, t, 0);
  }
  ppc::CallVirtualOffset(ctx, base, ModeHandler(base), kResetMethodOffset);
  for (uint32_t k = 0; k < 6; ++k) StoreU32(base, array + kArrayCounters + 4 * k, 0);
  int32_t limit = kNoLimit;
  if (LoadU8(base, kSessionHold) != 0 &&
      ppc::Call(ctx, base, sub_821041D8, kMainGameObject).u8() == 0) {
    const int32_t i =
        ppc::Call(ctx, base, sub_820FCEB0, kLimitTableRecord, LoadU32(base, kLimitKeyWord)).s32();
    // No entry for the key: no limit, as when the table is not consulted.
    if (i >= 0) limit = ppc::TruncToS32(LoadF32(base, kScoreLimits + 4 * uint32_t(i)));
  }
  StoreU32(base, array + kScoreLimit, static_cast<uint32_t>(limit));
  ctx.r3.u64 = 1;
}
