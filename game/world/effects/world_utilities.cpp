// Small utilities of the race world: a float comparison for sorting, a six-word clear, the
// per-player tallies, a latched state-slot test, a player-slot availability test, the static
// arena, the mapping of a value onto 25 buckets and the pick of a table entry.
#include <cmath>

#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

struct PlayerTallyTable;
constexpr uint32_t kTallySlotSize = 136;
constexpr uint32_t kCategoryCounts = 52;
constexpr uint32_t kCategoryAmounts = 100;
constexpr uint32_t kPlainCount = 148;
constexpr uint32_t kPlainAmount = 152;

constexpr uint32_t kStateSlotRecord = 0x825EACE8;
constexpr uint32_t kStateSlotCode = 1;

constexpr uint32_t kSessionHolder = 0x828BA538;
constexpr uint32_t kSessionSlot = 108;
constexpr uint32_t kSessionOpenByte = 0x4A;
constexpr uint32_t kRaceModeWord = 0x1CD4;
constexpr uint32_t kTeamRaceMode = 28;
constexpr uint32_t kPlayerRecordWords = 0xE40;
constexpr uint32_t kPlayerRecordStride = 0xE58;
constexpr uint32_t kPlayerPresentByte = 0x1C;

constexpr uint32_t kArenaStart = 0x8276FD50;
constexpr uint32_t kArenaOffset = 0x825E200C;

constexpr uint32_t kBucketLow = 0x8200DBEC;
constexpr uint32_t kBucketHigh = 0x8200DBF0;
constexpr uint32_t kBucketScale = 0x8200FD2C;
constexpr int32_t kLastBucket = 24;

constexpr uint32_t kEntryTable = 0x825E1FB4;
constexpr uint32_t kEntrySize = 8;
constexpr int32_t kLastRandomEntry = 8;
constexpr uint32_t kFixedKind = 5;
constexpr uint32_t kFixedEntry = 0x825E2004;
constexpr uint32_t kManagerRandomState = 0x76470;

// Whether the tallies of slot i may change: the word behind the slot's pointer is 0.
bool TallyOpen(const uint8_t* base, uint32_t table, uint32_t slot) {
  return LoadU32(base, LoadU32(base, table + 4 * slot)) == 0;
}

void AddTally(uint8_t* base, uint32_t count, uint32_t sum, uint32_t amount) {
  StoreU32(base, count, LoadU32(base, count) + 1);
  StoreU32(base, sum, LoadU32(base, sum) + amount);
}

}  // namespace

// r3, r4 = records with a float at +4: -1 when the first is less, 1 when greater, else 0.
PPC_FUNC_IMPL(__imp__sub_820B0218) {
  const float a = LoadF32(base, ctx.r3.u32 + 4), b = LoadF32(base, ctx.r4.u32 + 4);
  ctx.r3.s64 = a < b ? -1 : (a > b ? 1 : 0);
}

// r3 = six words to clear; answers r3 + 24.
PPC_FUNC_IMPL(__imp__sub_820B0248) {
  const uint32_t words = ctx.r3.u32;
  for (uint32_t k = 0; k < 6; ++k) StoreU32(base, words + 4 * k, 0);
  ctx.r3.u64 = words + 24;
}

// r3 = tally table, r4 = slot, r5 = amount: one more plain event of that amount.
PPC_FUNC_IMPL(__imp__sub_820B0268) {
  const uint32_t table = ctx.r3.u32, slot = ctx.r4.u32;
  if (!TallyOpen(base, table, slot)) return;
  const uint32_t at = table + kTallySlotSize * slot;
  AddTally(base, at + kPlainCount, at + kPlainAmount, ctx.r5.u32);
}

// r3 = tally table, r4 = slot, r5 = category, r6 = amount: one more event of the category.
PPC_FUNC_IMPL(__imp__sub_820B02A8) {
  const uint32_t table = ctx.r3.u32, slot = ctx.r4.u32;
  if (!TallyOpen(base, table, slot)) return;
  const uint32_t at = table + kTallySlotSize * slot + 4 * ctx.r5.u32;
  AddTally(base, at + kCategoryCounts, at + kCategoryAmounts, ctx.r6.u32);
}

// r3 = latch word, r4 = state slot: asks the state-slot service until it answers non-zero,
// then keeps the answer; 1 while the latch holds one.
PPC_FUNC_IMPL(__imp__sub_820B0638) {
  const uint32_t latch = ctx.r3.u32;
  if (LoadU32(base, latch) == 0) {
    const uint32_t answer =
        ppc::Call(ctx, base, sub_8210CF48, kStateSlotRecord, kStateSlotCode, ctx.r4.u32).u32();
    StoreU32(base, latch, answer);
  }
  ctx.r3.u64 = LoadU32(base, latch) != 0 ? 1 : 0;
}

// r3 = record with per-player sub-records, r4 = player: 1 when the player's slot is available.
PPC_FUNC_IMPL(__imp__sub_820B0698) {
  const uint32_t record = ctx.r3.u32, player = ctx.r4.u32;
  const uint32_t owner = LoadU32(base, LoadU32(base, kSessionHolder) + 4);
  const uint32_t session = ppc::CallVirtualSlot(ctx, base, owner, kSessionSlot).u32();
  uint32_t result = 1;
  if (LoadU8(base, session + kSessionOpenByte) != 0) {
    if (LoadU32(base, record + kRaceModeWord) != kTeamRaceMode) {
      result = 0;
    } else {
      const uint32_t sub =
          LoadU32(base, record + kPlayerRecordWords + kPlayerRecordStride * player);
      result = sub != 0 && LoadU8(base, sub + kPlayerPresentByte) != 0 ? 1 : 0;
    }
  }
  ctx.r3.u64 = result;
}

// r3 = size, r4 = alignment (a power of two): a block of the static arena.
PPC_FUNC_IMPL(__imp__sub_820B0A48) {
  const uint32_t size = ctx.r3.u32, align = ctx.r4.u32;
  const uint32_t offset = (LoadU32(base, kArenaOffset) + align - 1) & ~(align - 1);
  StoreU32(base, kArenaOffset, offset + size);
  ctx.r3.u64 = kArenaStart + offset;
}

// f1 = value: its bucket from 0 to 24.
PPC_FUNC_IMPL(__imp__sub_820B0A80) {
  const double value = ctx.f1.f64;
  const float low = LoadF32(base, kBucketLow);
  int32_t bucket;
  if (value <= low) {
    bucket = 0;
  } else if (value >= LoadF32(base, kBucketHigh)) {
    bucket = kLastBucket;
  } else {
    const float offset = static_cast<float>(value - low);
    bucket = ppc::TruncToS32(offset * LoadF32(base, kBucketScale));
  }
  ctx.r3.s64 = bucket;
}

// r3 = particle manager, r4 = kind: the fixed entry for kind 5, else one of the first nine
// entries at random.
PPC_FUNC_IMPL(__imp__sub_820B1C08) {
  if (ctx.r4.u32 == kFixedKind) {
    ctx.r3.u64 = LoadU32(base, kFixedEntry);
    return;
  }
  const uint32_t state = ctx.r3.u32 + kManagerRandomState;
  const int32_t k = ppc::Call(ctx, base, sub_820A5820, state, 0, kLastRandomEntry).s32();
  ctx.r3.u64 = LoadU32(base, kEntryTable + kEntrySize * static_cast<uint32_t>(k));
}
