// Deriving the progress state from a saved progress block, the tracker's persistent block, the
// rebuild of the saved event id list, and the defaults of a new game's progress block.
#include <algorithm>

#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFrontEndOptions = 0x82A52D50;
constexpr uint32_t kZeroConstant = 0x82000B30;  // the new game's float

void Fill(uint8_t* base, uint32_t address, uint32_t size, uint8_t value) {
  std::fill_n(GuestToHost(base, address), size, value);
}

}  // namespace

// Loads the state from the save block v, re-evaluates it silently and answers 1.
PPC_FUNC_IMPL(__imp__sub_82101220) {
  const StateRef state(ctx.r3.u32);
  const SaveRef save(ctx.r4.u32);
  kSave.Store(base, state, save);
  Call(ctx, base, sub_820FB200, state);
  kFixedAwardEnabled.Store(base, state, kSaveFixedAward.Load(base, save) ? 1 : 0);
  kByte1243.Store(base, state, kSaveByte4624.Load(base, save) ? 1 : 0);
  for (uint32_t row = 0; row < 8; ++row) {
    for (uint32_t k = 0; k < 8; ++k) {
      // Earned, seen and announced together; the item byte's other bits are kept.
      const bool earned = LoadU8(base, save + (kSaveItems + row + 8 * k)) != 0;
      const uint32_t item = state + (kItemFlags + row + 8 * k);
      StoreU8(base, item, (LoadU8(base, item) & ~0x7) | (earned ? 0x7 : 0x0));
    }
    for (uint32_t group = 0; group < 3; ++group) {
      const uint8_t set = LoadU8(base, save + (kSaveUnlocks + 8 * group + row)) ? 1 : 0;
      StoreU8(base, state + (kUnlockBytes + 8 * group + row), set);
      StoreU8(base, state + (kPreviousUnlockBytes + 8 * group + row), set);
    }
  }
  // A damaged count never copies past the state's 275 grades and ratings.
  const uint32_t n = std::min(kSaveEventCount.Load(base, save), kMaxEvents);
  for (uint32_t i = 0; i < n; ++i) {
    StoreU8(base, state + (kGrades + i), LoadU8(base, save + (kSaveGrades + i)));
  }
  for (uint32_t i = 0; i < n; ++i) {
    StoreU8(base, state + (kRatings + i), LoadU8(base, save + (kSaveRatings + i)));
  }
  kStateHalf998.Store(base, state, kSaveHalf132.Load(base, save));
  kStateHalf1000.Store(base, state, kSaveHalf134.Load(base, save));
  for (uint32_t i = 0; i < 4; ++i) {
    StoreU8(base, state + (kStateBytes1002 + i), LoadU8(base, save + (kSaveBytes136 + i)));
  }
  for (uint32_t i = 0; i < 13; ++i) {
    StoreU32(base, state + (kStateWords396 + 4 * i), LoadU32(base, save + (kSaveWords80 + 4 * i)));
  }
  kSaveLoaded.Store(base, state, 1);
  Call(ctx, base, sub_821004B0, state);
  ClearNotices(base, kProgressNotices);
  for (uint32_t k = 0; k < kMaxAwardNames; ++k) {
    const uint32_t mark = state + (kAwardMarks + k);
    if (LoadU8(base, mark) & 0x1) StoreU8(base, mark, LoadU8(base, mark) | 0x2);
  }
  // Levels past the 11 level flags (bad catalogue data) flag no byte past them.
  const int32_t level = kLevel.Load(base, state);
  for (int32_t l = 0; l <= std::min(level, static_cast<int32_t>(kLevelListCount) - 1); ++l) {
    const uint32_t flag = state + (kLevelFlags + static_cast<uint32_t>(l));
    StoreU8(base, flag, LoadU8(base, flag) | 0x3);
  }
  Call(ctx, base, sub_821F8290, kFrontEndOptions, std::min(level, 10));
  kStateWord6576.Store(base, state, kSaveWord6916.Load(base, save));
  kStateWord6580.Store(base, state, kSaveWord6920.Load(base, save));
  ctx.r3.u64 = 1;
}

// Copies the 11 award flags of the save block into the flagged award table (as 0/1).
PPC_FUNC_IMPL(__imp__sub_820FB200) {
  const SaveRef save = kSave.Load(base, StateRef(ctx.r3.u32));
  for (uint32_t i = 0; i < kAwardTableEntries; ++i) {
    const uint8_t flag = LoadU8(base, save + (kSaveAwardFlags + i)) ? 1 : 0;
    StoreU8(base, kFlaggedAwardTable + (kAwardEntrySize * i + kAwardFlag), flag);
  }
}

// Copies the persistent block of the save into the tracker, then starts an enumeration of the
// earned achievements.
PPC_FUNC_IMPL(__imp__sub_820FF800) {
  const TrackerRef tracker(ctx.r3.u32);
  const SaveRef save(ctx.r4.u32);
  std::copy_n(GuestToHost(base, save + kSaveTrackerBlock), kPersistentBlockSize,
              GuestToHost(base, tracker + kPersistentBlock));
  Call(ctx, base, sub_820FB718, tracker);
}

// Rebuilds the event id list: the distinct ids of the enabled events in catalogue order, at
// most 275.
PPC_FUNC_IMPL(__imp__sub_820FB5B0) {
  const SaveRef save(ctx.r3.u32);
  kSaveEventCount.Store(base, save, 0);
  ForEachEnabledEvent(base, [&](EventRef event) {
    const uint64_t id = kEventId.Load(base, event);
    const uint32_t count = kSaveEventCount.Load(base, save);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t entry = LoadU64(base, save + (kSaveEventIds + 8 * i));
      if (entry != 0 && entry == id) return true;
    }
    if (count <= kMaxEvents - 1) {
      StoreU64(base, save + (kSaveEventIds + 8 * count), id);
      kSaveEventCount.Store(base, save, count + 1);
    }
    return true;
  });
}

// Fills a progress block with the values of a new game; answers 1.
PPC_FUNC_IMPL(__imp__sub_820FFA90) {
  const SaveRef save(ctx.r3.u32);
  const uint32_t f = LoadU32(base, kZeroConstant);
  const auto fill_words = [&](uint32_t offset, uint32_t count, uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) StoreU32(base, save + (offset + 4 * i), value);
  };
  fill_words(4, 1, f);
  Fill(base, save + kSaveGrades, 2 * kMaxEvents, 0xFF);
  Fill(base, save + kSaveRowBytes, 96, 0);
  fill_words(4644, 52, f);
  Fill(base, save + 4852, 5704 - 4852, 0);
  fill_words(kSaveWords80, 13, 0);
  Fill(base, save + 6804, 6888 - 6804, 0);
  fill_words(6888, 4, f);
  Fill(base, save + 6904, 8, 0);
  kSaveNewGame6912.Store(base, save, 1);
  Fill(base, save + 6916, 8, 0);
  kSaveNewGame6924.Store(base, save, 1);
  Fill(base, save + kSaveAwardFlags, 17, 0);
  Call(ctx, base, sub_820FB5B0, save);
  Call(ctx, base, sub_820FDFE0, save);
  Call(ctx, base, sub_820FE0A0, save);
  ctx.r3.u64 = 1;
}
