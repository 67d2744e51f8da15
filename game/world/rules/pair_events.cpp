// Events between two players: the pending notice of a player's event record delivered while
// fresh; the marking of another player by the acting one (once), and the booking of a completed
// event on both sides with camera requests, chain counting and segment timer feeds.
#include <cmath>

#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/stream/player_event_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_events;
using progress_rules::Notice;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNoticeWindow = 0x825E2218;
constexpr uint32_t kNoticeValueSlot = 23, kNoticeSlot = 19;
constexpr uint32_t kMarkedSlot = 21, kEventSlot = 17;

constexpr uint32_t kSlots = 6;
constexpr uint32_t kEventRecord = 13696;
constexpr uint32_t kSegmentTimer = 13280;
constexpr uint32_t kDivisorCount = 13368;
// Event record fields of the pair events.
constexpr uint32_t kEventAmount = 640, kChainStamp = 644, kChainCount = 648;
constexpr uint32_t kSufferedCount = 652, kSufferedAmount = 656, kSufferedStamp = 660;
constexpr uint32_t kLastFlag = 664, kLastClass = 668;
constexpr uint32_t kLastMarked = 672, kMarkedStamp = 724, kMarkedCode3 = 728;
constexpr uint32_t kPendingFlags = 905, kSufferedFlags = 911;
constexpr uint32_t kMarkings = 1088;
constexpr uint32_t kCodeWhenMarkedAgain = 3;
// Player record fields of the pair events.
constexpr uint32_t kMarked = 14426, kMarkedToo = 14427, kMarkedBy = 14432;
constexpr uint32_t kMarksByPlayer = 14601, kPendingCleared = 14613;
constexpr uint32_t kAwardBlock = 14672;
constexpr uint32_t kMarkValue = 15472;
constexpr uint32_t kEffectRecord = 15920, kEventShown = 15957;
constexpr uint32_t kReferenceRecord = 17568;
constexpr uint32_t kTimedValue = 18144, kTimedRate = 18160, kTimedMax = 18164;
constexpr uint32_t kDeadline = 18184;
constexpr uint32_t kSimOwner = 6912, kCameraBlock = 6900;

constexpr uint32_t kNoStatistics = 0x828BA572;
constexpr uint32_t kMarkValueSource = 0x8200F970;
constexpr uint32_t kDeadlineScale = 0x8200ED64, kDeadlineOffset = 0x8200F990;
constexpr uint32_t kEventAmountValue = 0x825E2200;
constexpr uint32_t kChainWindow = 0x825E23DC;
constexpr uint32_t kMeterAmount = 0x825E1F3C;
constexpr uint32_t kViewportStats = 0x8276FB28;
constexpr uint32_t kViewportStatsSize = 200;
constexpr uint32_t kMostMarkings = 92;
constexpr uint32_t kCameraRequestSlot = 3;

float ClockOf(const uint8_t* base, uint32_t player) {
  return race_world::kRacerClock.Load(base, race_world::PlayerRef(player));
}
int32_t StateOf(const uint8_t* base, uint32_t player) {
  return race_world::kParticipantKind.Load(base, race_world::PlayerRef(player));
}
int8_t SlotOf(const uint8_t* base, uint32_t player) {
  return race_world::kRacerSlot.Load(base, race_world::PlayerRef(player));
}
uint32_t ViewOf(const uint8_t* base, uint32_t player) {
  return race_world::kViewIndex.Load(base, race_world::PlayerRef(player));
}
bool ValidSlot(int32_t i) { return i >= 0 && i < static_cast<int32_t>(kSlots); }

// The meter amount shared out by the player's divisor count.
float MeterShare(const uint8_t* base, uint32_t player) {
  const int32_t n = static_cast<int32_t>(LoadU32(base, player + kDivisorCount)) + 1;
  return LoadF32(base, kMeterAmount) / static_cast<float>(n);
}

void CameraRequest(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t mode, uint32_t block,
                   bool with_view) {
  const uint32_t view = ViewOf(base, player);
  const uint32_t machine =
      race_world::kViewStateMachines + race_world::kViewStateMachineSize * view;
  if (with_view)
    ppc::CallVirtualSlot(ctx, base, machine, kCameraRequestSlot, mode, block, view);
  else
    ppc::CallVirtualSlot(ctx, base, machine, kCameraRequestSlot, mode, block);
}

}  // namespace

// r3 = a player's event record: its pending notice delivered to the race-event handler while it
// is fresh, then cleared.
PPC_FUNC_IMPL(__imp__sub_820D0DB0) {
  const uint32_t w = ctx.r3.u32;
  const GuestRef<PlayerEventRecord> r(w);
  if (kByte957.Load(base, r) == 0) return;
  if (LoadU32(base, kNamedTime.at(r)) == LoadU32(base, kNeverTime)) return;
  const uint32_t p = kEventOwner.Load(base, r).address();
  if (kNamedTime.Load(base, r) + LoadF32(base, kNoticeWindow) < ClockOf(base, p)) return;
  const uint32_t value = kNamedPlayer.Load(base, r);  // the notice value
  if (value == 0) return;
  if (StateOf(base, p) == 0) {
    const uint32_t view = ViewOf(base, p);
    if (kByte958.Load(base, r) != 0) Notice(ctx, base, kNoticeValueSlot, view, value);
    Notice(ctx, base, kNoticeSlot, view);
  }
  kByte957.Store(base, r, 0);
  kByte958.Store(base, r, 0);
}

// r3 = the acting player's event record, r4 = the other player: marks the other player once;
// r3 := 1 when marked, 0 when it was marked already.
PPC_FUNC_IMPL(__imp__sub_820D26F8) {
  const uint32_t a = ctx.r3.u32, p = ctx.r4.u32;
  const uint32_t own = LoadU32(base, a);
  const uint32_t blk =
      race_world::kStampsSuppressed.Load(base, race_world::PlayerRef(p)) != 0 ? p + kAwardBlock : 0;
  if (LoadU8(base, p + kMarked) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t i = SlotOf(base, p);
  StoreU8(base, p + kMarked, 1);
  StoreU32(base, p + kMarkedBy, own);
  StoreU8(base, p + kMarkedToo, 1);
  StoreU32(base, a + kLastMarked, p);
  StoreF32(base, a + kMarkedStamp, ClockOf(base, own));
  // The per-opponent arrays hold the six player indexes.
  const bool valid = ValidSlot(i);
  const uint32_t code_at = a + kCodes + 4 * static_cast<uint32_t>(i);
  const uint32_t code = valid ? LoadU32(base, code_at) : 0;
  StoreU8(base, a + kMarkedCode3, code == kCodeWhenMarkedAgain ? 1 : 0);
  ppc::Call(ctx, base, sub_820BB2F8, a, blk, code);
  Notice(ctx, base, kMarkedSlot, p, own, blk, valid ? LoadU32(base, code_at) : 0u);
  StoreU32(base, p + kMarkValue, LoadU32(base, kMarkValueSource));
  if (LoadU8(base, kNoStatistics) == 0) {
    if (valid && LoadU8(base, a + kPendingFlags + i) != 0) {
      StoreU8(base, a + kPendingFlags + i, 0);
      StoreU8(base, a + kSufferedFlags + i, 0);
      StoreU8(base, p + kPendingCleared, 1);
    }
    const int32_t j = SlotOf(base, own);
    if (ValidSlot(j)) StoreU8(base, p + kMarksByPlayer + j, 1);
  }
  if (StateOf(base, p) == 1) {
    const float reference = ClockOf(base, LoadU32(base, p + kReferenceRecord));
    const float term = LoadF32(base, p + kTimedValue) * LoadF32(base, kDeadlineScale);
    StoreF32(base, p + kDeadline, reference + (term + LoadF32(base, kDeadlineOffset)));
  }
  const int32_t markings = static_cast<int32_t>(LoadU32(base, a + kMarkings)) + 1;
  StoreU32(base, a + kMarkings, static_cast<uint32_t>(markings));
  const uint32_t stats = kViewportStats + kViewportStatsSize * ViewOf(base, own);
  if (StateOf(base, own) == 0 && LoadU32(base, stats) == 0 &&
      markings > static_cast<int32_t>(LoadU32(base, stats + kMostMarkings)))
    StoreU32(base, stats + kMostMarkings, static_cast<uint32_t>(markings));
  ctx.r3.u64 = 1;
}

// r3 = acting object, r4 = other object, r6 = flag, f1 = amount: books the event on both sides.
// r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820D23F8) {
  const uint32_t g = ctx.r3.u32, h = ctx.r4.u32;
  const uint8_t flag = ctx.r6.u8;
  const float amount = static_cast<float>(ctx.f1.f64);
  const uint32_t own = LoadU32(base, g + kSimOwner), oth = LoadU32(base, h + kSimOwner);
  const uint32_t a = own + kEventRecord, b = oth + kEventRecord;
  const uint32_t block = flag != 0 ? 0 : g + kCameraBlock;
  if (StateOf(base, own) == 0) CameraRequest(ctx, base, own, flag != 0 ? 1 : 4, block, true);
  if (StateOf(base, oth) == 0) CameraRequest(ctx, base, oth, flag != 0 ? 2 : 3, block, false);

  const float e = LoadF32(base, kEventAmountValue);
  const int32_t oth_slot = SlotOf(base, oth);
  const uint32_t pend =
      ValidSlot(oth_slot) && LoadU8(base, a + kPendingFlags + oth_slot) != 0 ? 1 : 0;
  const uint32_t klass = ppc::Call(ctx, base, sub_820BA460, g, h, amount).u32();
  Notice(ctx, base, kEventSlot, own, oth, klass, pend);

  const float stamp = LoadF32(base, a + kChainStamp);
  const float now = ClockOf(base, own);
  if (stamp >= LoadF32(base, kZero) && stamp + LoadF32(base, kChainWindow) >= now)
    StoreU32(base, a + kChainCount, LoadU32(base, a + kChainCount) + 1);
  else
    StoreU32(base, a + kChainCount, 1);
  StoreF32(base, a + kEventAmount, LoadF32(base, a + kEventAmount) + e);
  StoreU8(base, a + kLastFlag, flag);
  StoreF32(base, a + kChainStamp, now);
  ppc::Call(ctx, base, sub_820AC718, own + kSegmentTimer, MeterShare(base, own));
  StoreU32(base, a + kLastClass, klass);

  StoreF32(base, b + kSufferedAmount, LoadF32(base, b + kSufferedAmount) + e);
  StoreU32(base, b + kSufferedCount, LoadU32(base, b + kSufferedCount) + 1);
  StoreF32(base, b + kSufferedStamp, ClockOf(base, oth));
  StoreU8(base, b + kLastFlag, flag);
  StoreU32(base, b + kLastClass, klass);
  const int32_t own_slot = SlotOf(base, own);
  if (ValidSlot(own_slot)) StoreU8(base, b + kSufferedFlags + own_slot, 1);
  ppc::Call(ctx, base, sub_820C5900, oth + kSegmentTimer, MeterShare(base, oth));

  if (StateOf(base, oth) == 1 && StateOf(base, own) == 0) {
    const float grown =
        std::fmaf(LoadF32(base, oth + kTimedRate), amount, LoadF32(base, oth + kTimedValue));
    const float top = LoadF32(base, oth + kTimedMax);
    StoreF32(base, oth + kTimedValue, grown > top ? top : grown);
    ppc::Call(ctx, base, sub_820A6138, oth + kEffectRecord, 0u);
  }
  if (StateOf(base, own) == 0) StoreU8(base, own + kEventShown, 1);
  ctx.r3.u64 = 1;
}
