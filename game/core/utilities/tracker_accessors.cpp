// Accessors of the achievement tracker's counters, totals and best values, and of the progress
// state's head, items, unlocks, level and award flags.
#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

namespace {

void Increment(uint8_t* base, uint32_t address) {
  StoreU32(base, address, LoadU32(base, address) + 1);
}

void AddFloat(uint8_t* base, uint32_t address, float value) {
  StoreF32(base, address, LoadF32(base, address) + value);
}

void SetBits(uint8_t* base, uint32_t address, uint8_t bits) {
  StoreU8(base, address, LoadU8(base, address) | bits);
}

// Offsets in an item block (`ProgressState` +272).
constexpr uint32_t kBlockItems = 8;
constexpr uint32_t kBlockAllRowsOpen = 72;
// Offsets in the unlock bytes (`ProgressState` +345).
constexpr uint32_t kBlockPrevious = 24;
constexpr uint32_t kBlockAllUnlocks = 48;

}  // namespace

PPC_FUNC_IMPL(__imp__sub_820FB398) { Increment(base, ctx.r3.u32 + 5104); }
PPC_FUNC_IMPL(__imp__sub_820FB3A8) { Increment(base, ctx.r3.u32 + 5108); }
PPC_FUNC_IMPL(__imp__sub_820FB3E8) { Increment(base, ctx.r3.u32 + 5128); }
PPC_FUNC_IMPL(__imp__sub_820FB3F8) { Increment(base, ctx.r3.u32 + 5132); }
PPC_FUNC_IMPL(__imp__sub_820FB408) { Increment(base, ctx.r3.u32 + 5136); }
PPC_FUNC_IMPL(__imp__sub_820FB438) { Increment(base, ctx.r3.u32 + 5148); }

PPC_FUNC_IMPL(__imp__sub_820FB478) {
  AddFloat(base, kTrackerFloat5176.at(TrackerRef(ctx.r3.u32)), static_cast<float>(ctx.f1.f64));
}
PPC_FUNC_IMPL(__imp__sub_820FB498) {
  AddFloat(base, kTrackerFloat5184.at(TrackerRef(ctx.r3.u32)), static_cast<float>(ctx.f1.f64));
}

// Running total += argument.
PPC_FUNC_IMPL(__imp__sub_820FB4A8) {
  const TrackerRef tracker(ctx.r3.u32);
  kRunningTotal.Store(base, tracker, kRunningTotal.Load(base, tracker) + ctx.r4.u32);
}

// Largest value: replaced by a greater argument (unsigned).
PPC_FUNC_IMPL(__imp__sub_820FB4B8) {
  const TrackerRef tracker(ctx.r3.u32);
  if (ctx.r4.u32 > kLargestValue.Load(base, tracker))
    kLargestValue.Store(base, tracker, ctx.r4.u32);
}

// Sum of the nine words +5088..+5120.
PPC_FUNC_IMPL(__imp__sub_820FB248) {
  const uint32_t tracker = ctx.r3.u32;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 9; ++i) sum += LoadU32(base, tracker + (kTrackerTail + 4 * i));
  ctx.r3.u64 = sum;
}

// Byte i of the 52-byte table at +3136.
PPC_FUNC_IMPL(__imp__sub_820FB4D0) {
  ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + (kTrackerBytes3136 + ctx.r4.u32));
}

// Best value i: a greater value (unsigned) is stored, flagged and noticed.
PPC_FUNC_IMPL(__imp__sub_820FB2C8) {
  const uint32_t tracker = ctx.r3.u32;
  const uint32_t i = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  const uint32_t best = tracker + (kBestValues + 4 * i);
  if (value <= LoadU32(base, best)) return;
  kNewBestValue.Store(base, kProgressNotices, 1);
  StoreU32(base, best, value);
  StoreU8(base, tracker + (kBestFlags + i), 1);
}

// Start-up clear of the request state of the tracker.
PPC_FUNC_IMPL(__imp__sub_820FED40) {
  const TrackerRef tracker = kAchievementTracker;
  kRequestState.Store(base, tracker, 0);
  kWriteRequested.Store(base, tracker, 0);
  kPendingCount.Store(base, tracker, 0);
  for (uint32_t o = 0; o < kOverlappedSize; o += 4) StoreU32(base, tracker + (kOverlapped + o), 0);
}

// Head reset: total 0, level 1, every counter -1; answers 1.
PPC_FUNC_IMPL(__imp__sub_820FBD58) {
  const StateRef state(ctx.r3.u32);
  kTotal.Store(base, state, 0);
  kLevel.Store(base, state, 1);
  kPreviousTotal.Store(base, state, 0);
  kPreviousLevel.Store(base, state, 1);
  for (uint32_t i = 0; i < 64; ++i) StoreU32(base, state + (kCounters + 4 * i), 0xFFFFFFFF);
  ctx.r3.u64 = 1;
}

// Item block reset: every row open, no item earned; answers 1.
PPC_FUNC_IMPL(__imp__sub_820FE230) {
  const uint32_t block = ctx.r3.u32;
  for (uint32_t r = 0; r < 8; ++r) StoreU8(base, block + r, 1);
  for (uint32_t i = 0; i < 64; ++i) StoreU8(base, block + (kBlockItems + i), 0);
  StoreU8(base, block + kBlockAllRowsOpen, 0);
  ctx.r3.u64 = 1;
}

// 1 when all rows are open, else the byte at block + offset.
PPC_FUNC_IMPL(__imp__sub_820FBCE0) {
  const uint32_t block = ctx.r3.u32;
  ctx.r3.u64 = LoadU8(base, block + kBlockAllRowsOpen) ? 1 : LoadU8(base, block + ctx.r4.u32);
}

// Item (r, k) earned, or all rows open.
PPC_FUNC_IMPL(__imp__sub_820FE568) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t item = block + (kBlockItems + ctx.r4.u32 + 8 * ctx.r5.u32);
  ctx.r3.u64 = (LoadU8(base, block + kBlockAllRowsOpen) || (LoadU8(base, item) & 0x2)) ? 1 : 0;
}

// Number of earned items of row r.
PPC_FUNC_IMPL(__imp__sub_820FE718) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t row = ctx.r4.u32;
  uint32_t count = 0;
  for (uint32_t k = 0; k < 8; ++k) {
    count += (LoadU8(base, block + (kBlockItems + row + 8 * k)) & 0x2) ? 1 : 0;
  }
  ctx.r3.u64 = count;
}

// Marks item (r, k) announced.
PPC_FUNC_IMPL(__imp__sub_820FF128) {
  SetBits(base, ctx.r3.u32 + (kItemFlags + ctx.r4.u32 + 8 * ctx.r5.u32), 0x4);
}

// 1 when all unlocks are granted, else unlock byte (c, g).
PPC_FUNC_IMPL(__imp__sub_820FBFC0) {
  const uint32_t block = ctx.r3.u32;
  ctx.r3.u64 = LoadU8(base, block + kBlockAllUnlocks)
                   ? 1
                   : LoadU8(base, block + (ctx.r4.u32 + 8 * ctx.r5.u32));
}

// Sets unlock byte (c, g), and its previous copy too when asked.
PPC_FUNC_IMPL(__imp__sub_820FBFE8) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t offset = ctx.r4.u32 + 8 * ctx.r5.u32;
  const uint8_t value = static_cast<uint8_t>(ctx.r6.u32);
  StoreU8(base, block + offset, value);
  if (ctx.r7.u32 & 0xFF) StoreU8(base, block + (kBlockPrevious + offset), value);
}

// Everything unlocked and no notices on (bytes +1024, +1025, +1026, +1241), or off.
PPC_FUNC_IMPL(__imp__sub_820FAD48) {
  const StateRef state = kProgressState;
  for (auto field : {kEverythingUnlocked, kNoNotices, kByte1026, kByte1241}) {
    field.Store(base, state, 1);
  }
}
PPC_FUNC_IMPL(__imp__sub_820FAD68) {
  const StateRef state = kProgressState;
  for (auto field : {kEverythingUnlocked, kNoNotices, kByte1026, kByte1241}) {
    field.Store(base, state, 0);
  }
}

PPC_FUNC_IMPL(__imp__sub_820FB198) { kByte1243.Store(base, StateRef(ctx.r3.u32), 1); }

// Marks level L announced.
PPC_FUNC_IMPL(__imp__sub_820FCB58) { SetBits(base, ctx.r3.u32 + (kLevelFlags + ctx.r4.u32), 0x2); }

// Marks the award of a name announced (the first matching entry of the award-name list).
PPC_FUNC_IMPL(__imp__sub_820FCB08) {
  const StateRef state(ctx.r3.u32);
  const auto k = FindAwardName(base, kSave.Load(base, state), ctx.r4.u64);
  if (k) SetBits(base, state + (kAwardMarks + *k), 0x2);
}

// Number of grades equal to 1, 2 or 3.
PPC_FUNC_IMPL(__imp__sub_820FAD98) {
  const uint32_t state = ctx.r3.u32;
  uint32_t count = 0;
  for (uint32_t i = 0; i < kMaxEvents; ++i) {
    const uint8_t grade = LoadU8(base, state + (kGrades + i));
    count += (grade >= 1 && grade <= 3) ? 1 : 0;
  }
  ctx.r3.u64 = count;
}
