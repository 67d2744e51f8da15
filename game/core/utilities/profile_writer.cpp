// The profile save writer (progress state into its save block) and the unlock frontiers of the
// levels reached.
#include <optional>

#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

namespace {
constexpr uint32_t kRows = 8;
constexpr uint32_t kGroupRows = 3;
constexpr uint8_t kItemOpenBit = 0x02;

bool SecondClass(int32_t kind) { return kind == 2 || kind == 8; }

uint8_t Bit(bool on) { return on ? 1 : 0; }

// New frontier of level f for one class of items.
int32_t Frontier(const uint8_t* base, StateRef s, int32_t f, bool second_class) {
  const rex::GuestRef<ProgressLevel> level(kLevels.Load(base, Catalogue(base)).address() +
                                           kLevelSize * static_cast<uint32_t>(f));
  const int32_t top = kLevelPositions.Load(base, level);
  auto in_class = [&](EventRef item) {
    return kEventLevel.Load(base, item) == f &&
           SecondClass(kEventType.Load(base, item)) == second_class;
  };
  std::optional<int32_t> highest;
  ForEachEnabledEvent(base, [&](EventRef item) {
    if (!in_class(item)) return true;
    const std::optional<int8_t> state = EventByte(base, s, item, kGrades);
    if (!state || *state <= 0) return true;
    const int32_t threshold = UnlockThreshold(base, item);
    if (!highest || threshold > *highest) highest = threshold;
    return true;
  });
  if (!highest) return -1;
  int32_t frontier = *highest;
  while (frontier < top) {
    ++frontier;
    const bool next_exists = !ForEachEnabledEvent(base, [&](EventRef item) {
      return !(in_class(item) && kEventPosition.Load(base, item) >= 0 &&
               UnlockThreshold(base, item) == frontier);
    });
    if (next_exists) break;
  }
  return frontier;
}
}  // namespace

// Writes the progress state into its save block: (progress).
PPC_FUNC_IMPL(__imp__sub_820FFCA0) {
  const StateRef s(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820FB5B0, kSave.Load(base, s));
  ppc::Call(ctx, base, sub_820FDFE0, kSave.Load(base, s));
  ppc::Call(ctx, base, sub_820FE0A0, kSave.Load(base, s));

  SaveRef save = kSave.Load(base, s);
  kSaveLevel.Store(base, save, kLevel.Load(base, s));
  kSaveUnlockedCount.Store(base, save, kUnlockedCount.Load(base, s));
  const uint32_t top_grades = ppc::Call(ctx, base, sub_820FAE70, s).u32();
  kSaveTopGradeCount.Store(base, kSave.Load(base, s), top_grades);
  const uint32_t rating_word = ppc::Call(ctx, base, sub_820FEF60, s).u32();
  save = kSave.Load(base, s);
  kSaveRatingWord.Store(base, save, rating_word);
  for (uint32_t k = 0; k < 4; ++k) {
    StoreU8(base, save + kSaveBytes136 + k, LoadU8(base, s + kStateBytes1002 + k));
  }
  kSaveHalf132.Store(base, save, kStateHalf998.Load(base, s));
  kSaveHalf134.Store(base, save, kStateHalf1000.Load(base, s));
  const uint32_t keys = kEnabledCount.Load(base, s);
  kSaveEventCount.Store(base, save, keys);

  for (uint32_t i = 0; i < keys; ++i) {
    StoreU8(base, save + kSaveGrades + i, LoadU8(base, s + kGrades + i));
    StoreU8(base, save + kSaveRatings + i, LoadU8(base, s + kRatings + i));
  }

  for (uint32_t k = 0; k < kAwardTableEntries; ++k) {
    const uint32_t at = save + kSaveAwardFlags + k;
    StoreU8(base, at, 0);
    if (LoadU8(base, kFlaggedAwardTable + kAwardEntrySize * k + kAwardFlag) != 0) {
      StoreU8(base, at, 1);
    }
  }
  kSaveFixedAward.Store(base, save, 0);
  if (kFixedAwardEnabled.Load(base, s) != 0) kSaveFixedAward.Store(base, save, 1);
  kSaveByte4624.Store(base, save, 0);
  if (kByte1243.Load(base, s) != 0) kSaveByte4624.Store(base, save, 1);

  for (uint32_t k = 0; k < 13; ++k) {
    StoreU32(base, save + kSaveWords80 + 4 * k, LoadU32(base, s + kStateWords396 + 4 * k));
  }

  const bool all_rows = kAllRowsOpen.Load(base, s) != 0;
  const bool all_unlocks = kAllUnlocks.Load(base, s) != 0;
  for (uint32_t i = 0; i < kRows; ++i) {
    StoreU8(base, save + kSaveRowBytes + i, Bit(LoadU8(base, s + kItemBlock + i) != 0 || all_rows));
    for (uint32_t m = 0; m < kRows; ++m) {
      const uint8_t flags = LoadU8(base, s + kItemFlags + 8 * m + i);
      StoreU8(base, save + kSaveItems + 8 * m + i, Bit((flags & kItemOpenBit) != 0 || all_rows));
    }
    for (uint32_t j = 0; j < kGroupRows; ++j) {
      StoreU8(base, save + kSaveUnlocks + 8 * j + i,
              Bit(LoadU8(base, s + kUnlockBytes + 8 * j + i) != 0 || all_unlocks));
    }
  }

  kSaveWord6916.Store(base, save, kStateWord6576.Load(base, s));
  kSaveWord6920.Store(base, save, kStateWord6580.Load(base, s));
}

// Unlock frontiers of the levels up to the current one: (progress).
PPC_FUNC_IMPL(__imp__sub_820FD848) {
  const StateRef s(ctx.r3.u32);
  for (int32_t f = 0; f <= kLevel.Load(base, s); ++f) {
    for (bool second_class : {false, true}) {
      const uint32_t bank = second_class ? 16 : 0;
      const uint32_t now = s + kCounters + 4 * (bank + static_cast<uint32_t>(f));
      const uint32_t before = s + kPreviousCounters + 4 * (bank + static_cast<uint32_t>(f));
      const int32_t frontier = Frontier(base, s, f, second_class);
      StoreU32(base, before, LoadU32(base, now));
      StoreU32(base, now, static_cast<uint32_t>(frontier));
    }
  }
}
