// The score tally: its reset, the three per-player score components (item sums by slot,
// category codes, float values), each kept above its base and scaled by the player's precision,
// the totals with adjustment and multiplier, and the list of scored items with its flags, repeat
// hits and the per-view tallies of the interface.
#include "game/world/rules/score_tally.h"

#include <algorithm>

#include "game/simulation/sim_entity.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace score_tally;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kResetWord16 = 0xFD462907, kResetWord20 = 0xF8D6B902;
constexpr uint32_t kResetCategoryCode = 10;
// Values of category codes 1, 2 and 3.
constexpr uint32_t kCategoryValues[] = {0x8200D65C, 0x8200D660, 0x8200DBF0};
constexpr uint32_t kPlayers = 2;
constexpr uint32_t kSlots = 2;  // the per-slot sums
constexpr uint32_t kViews = 2;
constexpr uint32_t kMaxMultiplier = 64;

// Event description: its byte +58 is kept in the tally.
constexpr uint32_t kEventDescriptionSlot = 108;
constexpr uint32_t kDescriptionByte = 58;

// Owners' identities and their values, 150 of each in the same order.
constexpr uint32_t kIdentityTable = 0x82879B48;
constexpr uint32_t kIdentityValues = 0x82879FF8;
constexpr uint32_t kIdentities = 150;
constexpr uint32_t kOwnerIdentity = 15408;  // u64 in the owner's player record
// Values by the kind byte +490 of a second object; a preset object's kind scores this.
constexpr uint32_t kKindValues = 0x82AF8C90;
constexpr uint32_t kKindByte = 490;
constexpr uint32_t kTallyKindByte = 487;
constexpr int32_t kPresetValue = 100000;
constexpr int8_t kNotListedState = 3;
constexpr int8_t kCountedState = 1;
// The interface's per-view tallies: a pointer to the player's finish record per view, and per
// view twelve counts and twelve value sums.
constexpr uint32_t kFinishRecords = 0x826B2160;
constexpr uint32_t kViewTallyCounts = 0x826B2160 + 52;
constexpr uint32_t kViewTallyValues = 0x826B2160 + 100;
constexpr uint32_t kViewTallyStride = 136;
constexpr uint32_t kViewTallyKinds = 12;

uint32_t Word(const uint8_t* base, TallyRef t, uint32_t offset) {
  return LoadU32(base, t.address() + offset);
}
void SetWord(uint8_t* base, TallyRef t, uint32_t offset, uint32_t v) {
  StoreU32(base, t.address() + offset, v);
}
void AddWord(uint8_t* base, TallyRef t, uint32_t offset, uint32_t v) {
  SetWord(base, t, offset, Word(base, t, offset) + v);
}

uint32_t Base(const uint8_t* base, TallyRef t, uint32_t player, uint32_t component) {
  return Word(base, t, kComponentBases + kComponentBasesStride * player + 4 * component);
}

// A component above its base scaled by the player's precision, the base kept.
uint32_t Component(PPCContext& ctx, uint8_t* base, TallyRef t, uint32_t player, uint32_t component,
                   int32_t value) {
  const uint32_t b = Base(base, t, player, component);
  const int32_t precision = static_cast<int32_t>(Word(base, t, kPrecisions + 4 * player));
  const uint32_t scaled =
      ppc::Call(ctx, base, sub_820AFF88, t, precision, static_cast<int32_t>(value - b)).u32();
  return b + scaled;
}

// The adjustment of a player: added for player 0, subtracted for player 1, none for others.
uint32_t Adjustment(uint32_t player, int32_t word) {
  const uint32_t w = static_cast<uint32_t>(word);
  return player == 0 ? w : (player == 1 ? 0u - w : 0u);
}

// The sum of the three components and the score adjustment, in that call order.
uint32_t Sum(PPCContext& ctx, uint8_t* base, TallyRef t, uint32_t player) {
  const uint32_t item = ppc::Call(ctx, base, sub_820C7FD0, t, player).u32();
  const uint32_t category = ppc::Call(ctx, base, sub_820C8048, t, player).u32();
  const uint32_t value = ppc::Call(ctx, base, sub_820C8240, t, player).u32();
  return item + category + value + Adjustment(player, kScoreAdjustment.Load(base, t));
}

// Position of the object in the item list, -1 when it is not listed.
int32_t FindItem(const uint8_t* base, TallyRef t, uint32_t object) {
  const uint32_t n = kItemCount.Load(base, t);
  for (uint32_t k = 0; k < n; ++k)
    if (Word(base, t, kItemObjects + 4 * k) == object) return static_cast<int32_t>(k);
  return -1;
}

// Whether the list can take an item: inactive tallies, listed objects and a full list refuse.
bool CanList(const uint8_t* base, TallyRef t, uint32_t object) {
  return kTallyActive.Load(base, t) != 0 && FindItem(base, t, object) < 0 &&
         kItemCount.Load(base, t) < kMaxItems;
}

}  // namespace

// r3 = tally: every field to its start value, the event byte from the current race event.
PPC_FUNC_IMPL(__imp__sub_820C79F0) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t zero = LoadU32(base, kZero);
  kConstantWord16.Store(base, t, kResetWord16);
  kConstantWord20.Store(base, t, kResetWord20);
  for (uint32_t k = 0; k < kMaxItems; ++k) {
    SetWord(base, t, kItemObjects + 4 * k, 0);
    SetWord(base, t, kItemValues + 4 * k, 0);
    SetWord(base, t, kItemListedTimes + 4 * k, zero);
    SetWord(base, t, kItemSnapshots + 4 * k, 0);
    SetWord(base, t, kItemRepeatTimes + 4 * k, zero);
    SetWord(base, t, kItemOwnerSlots + 4 * k, 0xFFFFFFFF);
    StoreU8(base, t.address() + kItemFlags + k, 0);
  }
  for (uint32_t i = 0; i < kPlayers; ++i) {
    for (uint32_t j = 0; j < kMaxCategoryCodes; ++j) {
      SetWord(base, t, kCategoryCodes + kCategoryStride * i + 4 * j, kResetCategoryCode);
      SetWord(base, t, kFloatValues + kCategoryStride * i + 4 * j, 0);
    }
    SetWord(base, t, kMultiplierCounters + 4 * i, 1);
    SetWord(base, t, kPrecisions + 4 * i, 0);
    for (uint32_t bytes : {kCategoryCodeCounts, kFloatValueCounts, kPlayerBytesA, kRowMarks})
      StoreU8(base, t.address() + bytes + i, 0);
    SetWord(base, t, kPlayerCounters + 4 * i, 0);
    for (uint32_t j = 0; j < 4; ++j)
      SetWord(base, t, kComponentBases + kComponentBasesStride * i + 4 * j, 0);
  }
  const uint32_t description =
      ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kEventDescriptionSlot)
          .u32();
  kEventByte.Store(base, t, LoadU8(base, description + kDescriptionByte));
  const uint32_t never = LoadU32(base, kNeverTime);
  for (uint32_t k = 0; k < kMaxItems; ++k) {
    SetWord(base, t, kValueFloats + 4 * k, never);
    SetWord(base, t, kValueWords + 4 * k, 0);
  }
  SetWord(base, t, kPresetObjects, 0);
  SetWord(base, t, kPresetObjects + 4, 0);
  kPresetCount.Store(base, t, 0);
  kByte1744.Store(base, t, 0);
  kWord8.Store(base, t, -1);
  kItemCount.Store(base, t, 0);
  kFlaggedItemCount.Store(base, t, 0);
  for (uint32_t b = 0; b < kSlots; ++b) SetWord(base, t, kSlotSums + 4 * b, 0);
  for (uint32_t v = 0; v < kViews; ++v) SetWord(base, t, kViewItemCounts + 4 * v, 0);
  for (uint32_t j = 0; j < 6; ++j) {
    SetWord(base, t, kStoredTotals + 4 * j, 0);
    SetWord(base, t, kWordsB + 4 * j, 1);
  }
  kOverride.Store(base, t, 0);
  kOverrideTotal.Store(base, t, 0);
  kScoreAdjustment.Store(base, t, 0);
  kMultiplierAdjustment.Store(base, t, 0);
  kTallyActive.Store(base, t, 1);
}

// r3 = tally, r4 = player: the item component, from the sum of the player's slot.
PPC_FUNC_IMPL(__imp__sub_820C7FD0) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32;
  const race_world::PlayerRef owner(race_world::kPlayerRecords +
                                    race_world::kPlayerRecordSize * player);
  const int8_t slot = race_world::kRacerSlot.Load(base, owner);
  const int32_t sum =
      static_cast<int32_t>(Word(base, t, kSlotSums + static_cast<uint32_t>(4 * slot)));
  ctx.r3.u64 = Component(ctx, base, t, player, 0, sum);
}

// r3 = tally, r4 = player: the category component, from the values of the player's codes.
PPC_FUNC_IMPL(__imp__sub_820C8048) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32;
  float sum = LoadF32(base, kZero);
  const uint32_t count = LoadU8(base, t.address() + kCategoryCodeCounts + player);
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t code = Word(base, t, kCategoryCodes + kCategoryStride * player + 4 * j);
    if (code >= 1 && code <= 3) sum = sum + LoadF32(base, kCategoryValues[code - 1]);
  }
  ctx.r3.u64 = Component(ctx, base, t, player, 1, ppc::TruncToS32(sum));
}

// r3 = tally, r4 = player: the float component, from the sum of the player's float values.
PPC_FUNC_IMPL(__imp__sub_820C8240) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32;
  float sum = LoadF32(base, kZero);
  const uint32_t count = LoadU8(base, t.address() + kFloatValueCounts + player);
  for (uint32_t j = 0; j < count; ++j)
    sum = sum + LoadF32(base, t.address() + kFloatValues + kCategoryStride * player + 4 * j);
  ctx.r3.u64 = Component(ctx, base, t, player, 2, ppc::TruncToS32(sum));
}

// r3 = tally, r4 = player: the total without the multiplier.
PPC_FUNC_IMPL(__imp__sub_820C8420) {
  const TallyRef t(ctx.r3.u32);
  ctx.r3.u64 = Sum(ctx, base, t, ctx.r4.u32);
}

// r3 = tally, r4 = player: the final total, the override when set, else the sum times the
// multiplier byte (the sum alone when that byte is 0).
PPC_FUNC_IMPL(__imp__sub_820C8348) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32;
  const uint32_t multiplier = (Word(base, t, kMultiplierCounters + 4 * player) +
                               Adjustment(player, kMultiplierAdjustment.Load(base, t))) &
                              0xFF;
  const uint32_t sum = Sum(ctx, base, t, player);
  if (kOverride.Load(base, t) != 0) {
    ctx.r3.u64 = static_cast<uint32_t>(kOverrideTotal.Load(base, t));
    return;
  }
  ctx.r3.u64 = multiplier != 0 ? sum * multiplier : sum;
}

// r3 = tally, r4 = object: lists the object with the value of its owner's identity.
PPC_FUNC_IMPL(__imp__sub_820C7BC8) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  if (!CanList(base, t, object)) return;
  const sim_entity::EntityRef entity(object);
  const int8_t state = sim_entity::kKind.Load(base, entity);
  if (state == kNotListedState) return;
  const race_world::PlayerRef owner(sim_entity::kParticipant.Load(base, entity));
  const int8_t slot = race_world::kRacerSlot.Load(base, owner);
  const uint64_t identity = LoadU64(base, owner.address() + kOwnerIdentity);
  const uint32_t n = kItemCount.Load(base, t);
  for (uint32_t j = 0; j < kIdentities; ++j) {
    if (LoadU64(base, kIdentityTable + 8 * j) != identity) continue;
    StoreU8(base, t.address() + kItemFlags + n, 1);
    kFlaggedItemCount.Store(base, t, kFlaggedItemCount.Load(base, t) + 1);
    SetWord(base, t, kItemValues + 4 * n, LoadU32(base, kIdentityValues + 4 * j));
    SetWord(base, t, kItemListedTimes + 4 * n, LoadU32(base, kWorldClock));
    SetWord(base, t, kItemOwnerSlots + 4 * n, static_cast<uint32_t>(static_cast<int32_t>(slot)));
    break;
  }
  // The sums have two slots: an owner outside them adds to none.
  if (slot >= 0 && slot < static_cast<int8_t>(kSlots))
    AddWord(base, t, kSlotSums + 4 * slot, Word(base, t, kItemValues + 4 * n));
  SetWord(base, t, kItemObjects + 4 * n, object);
  kItemCount.Store(base, t, static_cast<uint8_t>(n + 1));
  if (state == kCountedState) {
    const uint32_t view = race_world::kViewIndex.Load(base, owner);
    if (view < kViews) AddWord(base, t, kViewItemCounts + 4 * view, 1);
  }
}

// r3 = tally, r4 = object, r5 = second object (its kind gives the value), r6 = flag value: lists
// the object for its owner slot and adds it to the interface's tallies of the owner's view.
PPC_FUNC_IMPL(__imp__sub_820C7D40) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32, second = ctx.r5.u32;
  const uint8_t flag = ctx.r6.u8;
  if (!CanList(base, t, object)) return;
  const uint8_t kind = LoadU8(base, second + kPresetKind);
  int32_t value = 0;
  bool preset = false;
  const int32_t presets = kPresetCount.Load(base, t);
  for (int32_t j = 0; j < presets && !preset; ++j) {
    const uint32_t p = Word(base, t, kPresetObjects + 4 * static_cast<uint32_t>(j));
    preset = LoadU8(base, p + kPresetKind) == kind;
  }
  value =
      preset
          ? kPresetValue
          : static_cast<int32_t>(LoadU32(base, kKindValues + 4 * LoadU8(base, second + kKindByte)));
  const uint32_t n = kItemCount.Load(base, t);
  StoreU8(base, t.address() + kItemFlags + n, flag);
  if (flag != 0) kFlaggedItemCount.Store(base, t, kFlaggedItemCount.Load(base, t) + 1);
  const int8_t slot = sim_entity::kOwnerKey.Load(base, sim_entity::EntityRef(object));
  SetWord(base, t, kItemObjects + 4 * n, object);
  SetWord(base, t, kItemValues + 4 * n, static_cast<uint32_t>(value));
  SetWord(base, t, kItemListedTimes + 4 * n, LoadU32(base, kWorldClock));
  SetWord(base, t, kItemOwnerSlots + 4 * n, static_cast<uint32_t>(static_cast<int32_t>(slot)));
  if (slot >= 0 && slot < static_cast<int8_t>(kSlots))
    AddWord(base, t, kSlotSums + 4 * slot, static_cast<uint32_t>(value));
  kItemCount.Store(base, t, static_cast<uint8_t>(n + 1));

  const race_world::PlayerRef owner(
      ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, static_cast<int32_t>(slot)).u32());
  if (race_world::kParticipantKind.Load(base, owner) != 0) return;
  const uint32_t view = race_world::kViewIndex.Load(base, owner);
  if (view >= kViews) return;
  AddWord(base, t, kViewItemCounts + 4 * view, 1);
  if (LoadU32(base, LoadU32(base, kFinishRecords + 4 * view)) != 0) return;
  const int8_t tally_kind = static_cast<int8_t>(LoadU8(base, second + kTallyKindByte));
  if (tally_kind < 0 || tally_kind >= static_cast<int8_t>(kViewTallyKinds)) return;
  const uint32_t at = kViewTallyStride * view + 4 * static_cast<uint32_t>(tally_kind);
  StoreU32(base, kViewTallyCounts + at, LoadU32(base, kViewTallyCounts + at) + 1);
  StoreU32(base, kViewTallyValues + at,
           LoadU32(base, kViewTallyValues + at) + static_cast<uint32_t>(value));
}

// r3 = tally, r4 = object: raises the listed item's flag; r3 := 1 when it was not raised yet.
PPC_FUNC_IMPL(__imp__sub_820C7F40) {
  const TallyRef t(ctx.r3.u32);
  const int32_t k = kTallyActive.Load(base, t) != 0 ? FindItem(base, t, ctx.r4.u32) : -1;
  if (k < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t flag_at = t.address() + kItemFlags + static_cast<uint32_t>(k);
  const bool first = LoadU8(base, flag_at) == 0;
  StoreU8(base, flag_at, 1);
  if (first) kFlaggedItemCount.Store(base, t, kFlaggedItemCount.Load(base, t) + 1);
  ctx.r3.u64 = first ? 1 : 0;
}

// r3 = tally, r4 = player, r5 = object: a repeat hit raises the player's multiplier counter (up
// to 64) and stamps the listed item with the counter and the time.
PPC_FUNC_IMPL(__imp__sub_820C8550) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32, object = ctx.r5.u32;
  if (kTallyActive.Load(base, t) == 0) return;
  const uint32_t counter_at = kMultiplierCounters + 4 * player;
  const int32_t counter = static_cast<int32_t>(Word(base, t, counter_at));
  if (counter < static_cast<int32_t>(kMaxMultiplier)) SetWord(base, t, counter_at, counter + 1);
  const int32_t k = FindItem(base, t, object);
  if (k < 0) return;
  SetWord(base, t, kItemSnapshots + 4 * k, Word(base, t, counter_at));
  SetWord(base, t, kItemRepeatTimes + 4 * k, LoadU32(base, kWorldClock));
}

namespace {

constexpr uint32_t kSessionPlayers = 0x82A668B8;
constexpr uint32_t kSessionList = 0x82A66898;
constexpr uint32_t kStoredTotalCount = 6;
// Per-row counters of the participant slot table: values, their integer sum and marks.
constexpr uint32_t kRowRecords = 0x826B2160;
constexpr uint32_t kRowValues = 0x826B2160 + 148, kRowValueSum = 0x826B2160 + 152;
constexpr uint32_t kRowMarkCounts = 0x826B2160 + 156;
constexpr uint32_t kRowStride = 136;
constexpr uint32_t kRows = 2;

// Whether row i's interface record still counts (its first word is 0).
bool RowCounts(const uint8_t* base, uint32_t i) {
  return LoadU32(base, LoadU32(base, kRowRecords + 4 * i)) == 0;
}

}  // namespace

// r3 = tally, r4 = key: r3 := the session list index of the key when the local total beats every
// stored total, else the index of the best stored total.
PPC_FUNC_IMPL(__imp__sub_820C8638) {
  const TallyRef t(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  // The stored totals hold six entries, whatever the session count says.
  const int32_t c = std::min(static_cast<int32_t>(LoadU32(base, kSessionPlayers)),
                             static_cast<int32_t>(kStoredTotalCount));
  int32_t best = 0, index = 0;
  for (int32_t j = 0; j < c; ++j) {
    const int32_t v =
        static_cast<int32_t>(Word(base, t, kStoredTotals + 4 * static_cast<uint32_t>(j)));
    if (v > best) {
      best = v;
      index = j;
    }
  }
  const int32_t own = ppc::Call(ctx, base, sub_82365698, kSessionList, key).s32();
  const race_world::PlayerRef first(race_world::kPlayerRecords);
  const int8_t slot = race_world::kRacerSlot.Load(base, first);
  const int32_t item =
      static_cast<int32_t>(Word(base, t, kSlotSums + static_cast<uint32_t>(4 * slot)));
  const uint32_t base_value = Component(ctx, base, t, 0, 0, item);
  const uint32_t multiplier =
      (Word(base, t, kMultiplierAdjustment.offset) + Word(base, t, kMultiplierCounters)) & 0xFF;
  const uint32_t coded = ppc::Call(ctx, base, sub_820C8048, t, 0u).u32();
  const uint32_t floats = ppc::Call(ctx, base, sub_820C8240, t, 0u).u32();
  int32_t total;
  if (kOverride.Load(base, t) != 0) {
    total = kOverrideTotal.Load(base, t);
  } else {
    uint32_t sum =
        coded + floats + base_value + static_cast<uint32_t>(kScoreAdjustment.Load(base, t));
    if (multiplier != 0) sum *= multiplier;
    total = static_cast<int32_t>(sum);
  }
  ctx.r3.s64 = best < total ? own : index;
}

// r3 = tally, r5 = row, f1 = value: appends the value to the row (five at most) and counts it.
PPC_FUNC_IMPL(__imp__sub_820C84B0) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t i = ctx.r5.u32;
  const float value = static_cast<float>(ctx.f1.f64);
  // Only the two rows exist.
  if (kTallyActive.Load(base, t) == 0 || i >= kRows) return;
  const uint32_t count_at = t.address() + kFloatValueCounts + i;
  const uint8_t n = LoadU8(base, count_at);
  if (n > 4) return;
  StoreF32(base, t.address() + kFloatValues + kCategoryStride * i + 4 * n, value);
  StoreU8(base, count_at, static_cast<uint8_t>(n + 1));
  if (!RowCounts(base, i)) return;
  const uint32_t at = kRowStride * i;
  StoreU32(base, kRowValues + at, LoadU32(base, kRowValues + at) + 1);
  StoreU32(base, kRowValueSum + at,
           LoadU32(base, kRowValueSum + at) + static_cast<uint32_t>(ppc::TruncToS32(value)));
}

// r3 = tally, r4 = row: marks the row and counts the mark.
PPC_FUNC_IMPL(__imp__sub_820C85E0) {
  const TallyRef t(ctx.r3.u32);
  const uint32_t i = ctx.r4.u32;
  if (kTallyActive.Load(base, t) == 0 || i >= kRows) return;
  StoreU8(base, t.address() + kRowMarks + i, 1);
  if (!RowCounts(base, i)) return;
  StoreU32(base, kRowMarkCounts + kRowStride * i,
           LoadU32(base, kRowMarkCounts + kRowStride * i) + 1);
}
