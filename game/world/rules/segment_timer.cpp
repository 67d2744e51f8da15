// A player's segment timer: its set-up from the level tables, the countdown of its remaining
// time that ends the segment at zero, and the finish that adds the segment's length to the
// viewport's statistics and the global totals.
#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "game/world/rules/segment_levels.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kCurrentNameId = 0x82CDFFD8;
constexpr uint32_t kSegmentLevelSlot = 97;
constexpr uint32_t kSecondHoldDefault = 0x825E80D4;
constexpr uint32_t kClearedGlobals[] = {0x826B4054, 0x8276F8E0, 0x8276F8E4};

// Set-up values: the words from +116 to +172 (zero, the never time or an image constant).
constexpr struct {
  uint32_t offset, source;
} kSetupWords[] = {{116, kZero},      {120, kZero},      {124, kNeverTime}, {128, kZero},
                   {132, kNeverTime}, {136, kNeverTime}, {144, 0x8200D8C4}, {148, 0x8200E7E0},
                   {152, 0x8200D8CC}, {156, 0x8202C4F8}, {160, 0x8200D8D4}, {164, 0x8200D8D8},
                   {168, 0x8200FA08}, {172, 0x820063D4}};
constexpr uint32_t kCountdownStep = 140;
constexpr uint32_t kSecondHold = 185;
constexpr uint32_t kClearedFlagsFrom = 186, kClearedFlagsTo = 195;  // +193 is left
constexpr uint32_t kKeptFlag = 193;
constexpr uint32_t kAnimationZeros[] = {4, 8, 12, 16, 20, 32, 36, 40, 44};
// Values the interface animation starts from.
constexpr struct {
  uint32_t offset, source;
} kAnimationStarts[] = {{56, 0x820063D4}, {52, 0x82004638}, {48, 0x8200ED80}, {60, 0x8200ED80}};

constexpr int32_t kStateRacing = 2;
// Per-viewport statistics.
constexpr uint32_t kViewportStats = 0x8276FB28;
constexpr uint32_t kViewportStatsSize = 200;
constexpr uint32_t kLongestSegment = 48, kSegmentTotal = 64;
constexpr uint32_t kModeByte = 0x828BA56F;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;
constexpr uint32_t kFinishCode = 13496;  // the player's progress record's finish code
constexpr uint32_t kGlobalTotals = 0x8281E608;

void CopyWord(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU32(base, to, LoadU32(base, from));
}

// The running flag of the player: the second one while its state word is 2.
MeterField<uint8_t> RunningFlag(const uint8_t* base, MeterRef t) {
  return kParticipantKind.Load(base, kMeterOwner.Load(base, t)) == kStateRacing ? kMeterActiveAlt
                                                                                : kMeterActive;
}

}  // namespace

// r3 = timer, r4 = player record: the timer's start values; r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820C56F0) {
  const MeterRef t(ctx.r3.u32);
  const uint32_t a = t.address(), player = ctx.r4.u32;
  uint32_t level = 0;
  if (LoadU64(base, kCurrentNameId) != 0)
    level = ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kSegmentLevelSlot)
                .u32();
  CopyWord(base, kActivationTime.at(t), kNeverTime);
  CopyWord(base, kPreviousActivation.at(t), kNeverTime);
  segment_levels::LoadLevel(base, t, level);
  CopyWord(base, kCharge.at(t), kZero);
  CopyWord(base, kTotalCharge.at(t), kZero);
  for (const auto& w : kSetupWords) CopyWord(base, a + w.offset, w.source);
  StoreU32(base, a + kCountdownStep, 0);
  kMeterOwner.Store(base, t, PlayerRef(player));
  kFillFlag.Store(base, t, 0);
  StoreU8(base, a + kSecondHold, LoadU8(base, kSecondHoldDefault));
  for (uint32_t f = kClearedFlagsFrom; f <= kClearedFlagsTo; ++f)
    if (f != kKeptFlag) StoreU8(base, a + f, 0);

  ppc::Call(ctx, base, sub_820ACB98, t);
  ppc::Call(ctx, base, sub_820AC9F0, t, player);

  kChargeSource.Store(base, t, t);
  for (uint32_t offset : kAnimationZeros) CopyWord(base, a + offset, kZero);
  for (uint32_t g : kClearedGlobals) CopyWord(base, g, kZero);
  for (const auto& w : kAnimationStarts) CopyWord(base, a + w.offset, w.source);
  ctx.r3.u64 = 1;
}

// r3 = timer, f1 = time step: the remaining time falls by the second rate; at zero a running
// segment is marked ended.
PPC_FUNC_IMPL(__imp__sub_820C5900) {
  const MeterRef t(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  if (kFillFlag.Load(base, t) != 0 || LoadU8(base, t.address() + kSecondHold) != 0) return;
  const float left = kCharge.Load(base, t) - kFillRateA.Load(base, t) * dt;
  kCharge.Store(base, t, left);
  if (!(left <= LoadF32(base, kZero))) return;
  CopyWord(base, kCharge.at(t), kZero);
  if (RunningFlag(base, t).Load(base, t) == 0 || kUnlimited.Load(base, t) != 0) return;
  kEndRequest.Store(base, t, 1);
  ppc::Call(ctx, base, sub_820ABA98, t);
}

// r3 = timer, f1 = the player's race time at the end: finishes the segment and adds its length
// to the viewport's statistics and the global totals.
PPC_FUNC_IMPL(__imp__sub_820C5A60) {
  const MeterRef t(ctx.r3.u32);
  kPreviousActivation.Store(base, t, static_cast<float>(ctx.f1.f64));
  kMeterActive.Store(base, t, 0);
  kEndRequest.Store(base, t, 0);
  ppc::Call(ctx, base, sub_820ABA98, t);
  const PlayerRef p = kMeterOwner.Load(base, t);
  if (kParticipantKind.Load(base, p) != 0) return;
  const float d = kPreviousActivation.Load(base, t) - kActivationTime.Load(base, t);
  const uint32_t stats = kViewportStats + kViewportStatsSize * kViewIndex.Load(base, p);
  if (LoadU32(base, stats) == 0) {
    if (d > LoadF32(base, stats + kLongestSegment)) StoreF32(base, stats + kLongestSegment, d);
    StoreF32(base, stats + kSegmentTotal, LoadF32(base, stats + kSegmentTotal) + d);
  }
  if (LoadU8(base, kModeByte) != 0 || ppc::Call(ctx, base, sub_821041A8).boolean() ||
      LoadU8(base, kPlaybackByte) != 0 || LoadU32(base, p.address() + kFinishCode) != 0)
    return;
  ppc::Call(ctx, base, sub_820FB468, kGlobalTotals, d);
}

// An empty routine that stands in the image's tables next to the timer's.
PPC_FUNC_IMPL(__imp__sub_820C5980) {}
