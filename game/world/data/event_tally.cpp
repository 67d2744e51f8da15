// Race events counted into the players' tally records: the event entry, adding an event to the
// score and the queue, the fixed bonus, the list of shown items with its ageing, and the switch
// that makes events only count.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/player_tally.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_tally;

namespace {

constexpr uint32_t kEventValues = 0x82AF8C90;
constexpr uint32_t kHeightScale = 0x82044E78;
constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kModeQuerySlotOffset = 432;
constexpr uint32_t kHudRecords = 0x82A51300;
constexpr uint32_t kHudRecordSize = 1104;
constexpr uint32_t kEventMarkers = 0x826B2160;
constexpr uint32_t kLocalPlayers = 0x82CE000C;
constexpr uint32_t kShownLifetime = 0x82044E74;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr int32_t kBonus = 50000;
constexpr uint32_t kNoEventsState = 3;

race_world::PlayerRef Player(uint32_t i) {
  return race_world::PlayerRef(race_world::kPlayerRecords + race_world::kPlayerRecordSize * i);
}

// The mode handler's answer record: its byte +64 says whether events feed the tally stages.
bool ModeAnswers(PPCContext& ctx, uint8_t* base) {
  const uint32_t handler = LoadU32(base, LoadU32(base, kModeObjectWord) + 4);
  const uint32_t answer = ppc::CallVirtualOffset(ctx, base, handler, kModeQuerySlotOffset).u32();
  return LoadU8(base, answer + 64) != 0;
}

// Moves shown items from+1.. down by one in all four arrays, up to `count`.
void CloseShownGap(uint8_t* base, TallyRef t, int32_t from, int32_t count) {
  for (int32_t j = from; j + 1 < count; ++j) {
    StoreU64(base, t + kShownPositions + 8 * uint32_t(j),
             LoadU64(base, t + kShownPositions + 8 * uint32_t(j + 1)));
    for (uint32_t array : {kShownAges, kShownValues, kShownMultipliers}) {
      StoreU32(base, t + array + 4 * uint32_t(j), LoadU32(base, t + array + 4 * uint32_t(j + 1)));
    }
  }
}

}  // namespace

// r3 = tally records, r4 = slot, r5 = source object, r6 = event object: one race event.
PPC_FUNC_IMPL(__imp__sub_8232ED30) {
  const uint32_t array = ctx.r3.u32, i = ctx.r4.u32, source = ctx.r5.u32, event = ctx.r6.u32;
  if (race_world::kEventExclusion.Load(base, Player(i)) == kNoEventsState) return;
  const TallyRef t = TallyAt(array, i);
  kEventCount.Store(base, t, kEventCount.Load(base, t) + 1);
  if (kObjectEventsOff.Load(base, t) != 0) return;
  const int32_t value = int32_t(LoadU32(base, kEventValues + 4 * LoadU8(base, event + 490)));
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t point = frame.local();
  const uint32_t at = LoadU32(base, source + 516) + 48;
  for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, point + w, LoadU32(base, at + w));
  const uint32_t o = LoadU32(base, LoadU32(base, source + 2660) + 128);
  StoreF32(
      base, point + 4,
      std::fmaf(LoadF32(base, o + 7476), LoadF32(base, kHeightScale), LoadF32(base, point + 4)));
  ppc::Call(ctx, base, sub_82324D58, array, i, value, kMultiplier.Load(base, t), point);
  if (!ModeAnswers(ctx, base)) ppc::Call(ctx, base, sub_82325028, array, i, value);
  ppc::Call(ctx, base, sub_820B02A8, kEventMarkers, i, int32_t(int8_t(LoadU8(base, event + 487))),
            value);
}

// r3 = tally records, r4 = slot, r5 = value, r6 = multiplier, r7 = world position: scored and
// queued (a full queue drops the item); message 110 once the score passes the limit.
PPC_FUNC_IMPL(__imp__sub_82324D58) {
  const uint32_t array = ctx.r3.u32, i = ctx.r4.u32, position = ctx.r7.u32;
  const int32_t value = ctx.r5.s32, multiplier = ctx.r6.s32;
  const TallyRef t = TallyAt(array, i);
  if (kRunning.Load(base, t) == 0) return;
  kLastValue.Store(base, t, value);
  kLastMultiplier.Store(base, t, multiplier);
  kLastPlayerValue.Store(base, t, LoadU32(base, race_world::kRacerClock.at(Player(i))));
  const int32_t product = int32_t(uint32_t(value) * uint32_t(multiplier));
  kScore.Store(base, t, int32_t(uint32_t(kScore.Load(base, t)) + uint32_t(product)));
  kProductTotal.Store(base, t, int32_t(uint32_t(kProductTotal.Load(base, t)) + uint32_t(product)));
  const int32_t n = kQueuedCount.Load(base, t);
  if (n < int32_t(kTallyItems)) {
    for (uint32_t w = 0; w < 16; w += 4) {
      StoreU32(base, t + kQueuedPositions + 16 * uint32_t(n) + w, LoadU32(base, position + w));
    }
    StoreU32(base, t + kQueuedValues + 4 * uint32_t(n), uint32_t(value));
    StoreU32(base, t + kQueuedMultipliers + 4 * uint32_t(n), uint32_t(multiplier));
    kQueuedCount.Store(base, t, n + 1);
  }
  if (int32_t(LoadU32(base, array + kScoreLimit)) < kScore.Load(base, t) &&
      kStage.Load(base, t) == 2) {
    ppc::Call(ctx, base, sub_8219C750, kHudRecords + kHudRecordSize * i, 110u, 0u, -1, 0u, 0u, -1,
              1u, LoadF32(base, image::kZeroFloat));
    StoreU32(base, array + kScoreLimit, 0x7FFFFFFF);
  }
}

// r3 = tally records, r4 = slot: the fixed bonus, when the mode lets events feed the stages.
PPC_FUNC_IMPL(__imp__sub_82324F60) {
  const uint32_t array = ctx.r3.u32, i = ctx.r4.u32;
  if (!ModeAnswers(ctx, base)) return;
  if (race_world::kEventExclusion.Load(base, Player(i)) == kNoEventsState ||
      race_world::kStampsSuppressed.Load(base, Player(i)) != 0) {
    return;
  }
  const TallyRef t = TallyAt(array, i);
  kScore.Store(base, t, kScore.Load(base, t) + kBonus);
  kBonusTotal.Store(base, t, kBonusTotal.Load(base, t) + kBonus);
  ModeAnswers(ctx, base);
}

// r3 = tally records, r4 = slot, r5 = value, r6 = multiplier, r7 = screen position: a shown item
// appended; a full list drops its oldest.
PPC_FUNC_IMPL(__imp__sub_82324E98) {
  const TallyRef t = TallyAt(ctx.r3.u32, ctx.r4.u32);
  int32_t m = kShownCount.Load(base, t);
  if (m >= int32_t(kTallyItems)) {
    m = int32_t(kTallyItems) - 1;
    kShownCount.Store(base, t, m);
    CloseShownGap(base, t, 0, m + 1);
  }
  StoreU64(base, t + kShownPositions + 8 * uint32_t(m), LoadU64(base, ctx.r7.u32));
  StoreU32(base, t + kShownAges + 4 * uint32_t(m), LoadU32(base, image::kZeroFloat));
  StoreU32(base, t + kShownValues + 4 * uint32_t(m), ctx.r5.u32);
  StoreU32(base, t + kShownMultipliers + 4 * uint32_t(m), ctx.r6.u32);
  kShownCount.Store(base, t, m + 1);
}

// r3 = tally records: the shown items age by the frame's time step and expire.
PPC_FUNC_IMPL(__imp__sub_82324BF0) {
  const uint32_t array = ctx.r3.u32;
  const float dt = static_cast<float>(ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f64());
  const float lifetime = LoadF32(base, kShownLifetime);
  for (int32_t i = 0; i < int32_t(LoadU32(base, kLocalPlayers)); ++i) {
    const TallyRef t = TallyAt(array, uint32_t(i));
    for (int32_t k = 0; k < kShownCount.Load(base, t); ++k) {
      const uint32_t age = t + kShownAges + 4 * uint32_t(k);
      StoreF32(base, age, LoadF32(base, age) + dt);
    }
    for (int32_t k = 0; k < kShownCount.Load(base, t);) {
      if (LoadF32(base, t + kShownAges + 4 * uint32_t(k)) >= lifetime) {
        const int32_t n = kShownCount.Load(base, t);
        CloseShownGap(base, t, k, n);
        kShownCount.Store(base, t, n - 1);
      } else {
        ++k;
      }
    }
  }
}

// r3 = tally records, r4 = slot, r5 = shown item k, r6..r9 = where its position, value,
// multiplier and age go.
PPC_FUNC_IMPL(__imp__sub_82325418) {
  const TallyRef t = TallyAt(ctx.r3.u32, ctx.r4.u32);
  const uint32_t k = ctx.r5.u32;
  StoreU64(base, ctx.r6.u32, LoadU64(base, t + kShownPositions + 8 * k));
  StoreU32(base, ctx.r7.u32, LoadU32(base, t + kShownValues + 4 * k));
  StoreU32(base, ctx.r8.u32, LoadU32(base, t + kShownMultipliers + 4 * k));
  StoreU32(base, ctx.r9.u32, LoadU32(base, t + kShownAges + 4 * k));
}

// r3 = tally records, r4 = slot: events only count from now on / score again.
PPC_FUNC_IMPL(__imp__sub_82324D28) {
  kObjectEventsOff.Store(base, TallyAt(ctx.r3.u32, ctx.r4.u32), 1);
}
PPC_FUNC_IMPL(__imp__sub_82324D40) {
  kObjectEventsOff.Store(base, TallyAt(ctx.r3.u32, ctx.r4.u32), 0);
}
