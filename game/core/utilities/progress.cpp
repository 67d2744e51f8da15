// Career progress: the new-profile and loaded-profile entry points, the reset to a new career,
// the one-time refresh, the key lists of the save block, its time stamp and player name, and the
// small queries on the progress state.
#include "game/core/main_game_object.h"
#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

namespace {
constexpr uint32_t kLevelFlagBytes = 12;  // +1027 .. +1038
constexpr uint32_t kAwardMarkCount = 150;
constexpr uint32_t kRewardFlagCount = 52;
constexpr uint32_t kTypeListWords = 11;
constexpr uint32_t kStateWordCount = 13;

// Key lists kept in the main game object.
constexpr uint32_t kAwardKeySource = 0x82879B48;
constexpr uint32_t kAwardKeySourceCount = 0x82879694;
constexpr uint32_t kAwardKeyFilter = 0x82879690;  // its check skips some of the keys
constexpr uint32_t kRewardKeySource = 0x8287B908;
constexpr uint32_t kRewardKeySourceCount = 0x8287B694;

constexpr uint32_t kAwardTableSearchCount = 0x8201173C;  // game data

// Adds the keys of a list to a save-block list of `slots` keys (0 = free): a key already there
// is not added again, and a full list drops it.
void MergeKeys(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t slots, uint32_t source,
               uint32_t source_count, bool filtered) {
  const uint32_t count = LoadU32(base, source_count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint64_t key = LoadU64(base, source + 8 * k);
    if (filtered && !ppc::Call(ctx, base, sub_822D2710, kAwardKeyFilter, key).boolean()) continue;
    if (key == 0) continue;
    for (uint32_t s = 0; s < slots; ++s) {
      const uint64_t held = LoadU64(base, list + 8 * s);
      if (held == 0) {
        StoreU64(base, list + 8 * s, key);
        break;
      }
      if (held == key) break;
    }
  }
}

void Fill(uint8_t* base, uint32_t at, uint32_t size, uint8_t value) {
  for (uint32_t k = 0; k < size; ++k) StoreU8(base, at + k, value);
}

void Apply(PPCContext& ctx, uint8_t* base, SaveRef save) {
  ppc::Call(ctx, base, sub_82101220, kProgressState, save);
  ppc::Call(ctx, base, sub_820FF800, kAchievementTracker, save);
}
}  // namespace

// New profile: (save block) -> 1 when both resets answered non-zero.
PPC_FUNC_IMPL(__imp__sub_821016C8) {
  const SaveRef save(ctx.r3.u32);
  kSavePendingGrade.Store(base, save, -1);
  kSavePendingRating.Store(base, save, -1);
  bool ok = ppc::Call(ctx, base, sub_820FFA90, save).boolean();
  if (ok) ok = ppc::Call(ctx, base, sub_820FED78, kProgressState).boolean();
  ppc::Call(ctx, base, sub_8210B030, main_game::kGame);
  Apply(ctx, base, save);
  ctx.r3.u64 = ok ? 1 : 0;
}

// Loaded profile: (save block).
PPC_FUNC_IMPL(__imp__sub_82101680) { Apply(ctx, base, SaveRef(ctx.r3.u32)); }

// One-time refresh: (progress) -> 1 when it ran.
PPC_FUNC_IMPL(__imp__sub_821015A8) {
  const StateRef s(ctx.r3.u32);
  if (kFixedAwardEnabled.Load(base, s) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kFixedAwardEnabled.Store(base, s, 1);
  ppc::Call(ctx, base, sub_821004B0, s);
  ctx.r3.u64 = 1;
}

// Reset to a new career: (progress) -> 1.
PPC_FUNC_IMPL(__imp__sub_820FED78) {
  const StateRef s(ctx.r3.u32);
  kSaveLoaded.Store(base, s, 0);
  ppc::Call(ctx, base, sub_820FBD58, s);
  ppc::Call(ctx, base, sub_820FE230, s + kItemBlock);
  Fill(base, s + kUnlockBytes, 49, 0);
  ClearNotices(base, kProgressNotices);
  kUnlockedCount.Store(base, s, 0);
  kMarkCount.Store(base, s, 0);
  kByte1241.Store(base, s, 0);
  kFixedAwardEnabled.Store(base, s, 0);
  for (uint32_t k = 0; k < kAwardTableEntries; ++k) {
    StoreU8(base, kFlaggedAwardTable + kAwardEntrySize * k + kAwardFlag, 0);
  }
  kEverythingUnlocked.Store(base, s, 0);
  kNoNotices.Store(base, s, 0);
  kByte1026.Store(base, s, 0);
  kByte1243.Store(base, s, 1);
  Fill(base, s + kLevelFlags, kLevelFlagBytes, 0);
  Fill(base, s + kAwardMarks, kAwardMarkCount, 0);
  Fill(base, s + kRewardFlags, kRewardFlagCount, 0);
  kStateHalf998.Store(base, s, 0);
  kStateHalf1000.Store(base, s, 0);
  Fill(base, s + kStateBytes1002, 4, 0);
  for (uint32_t k = 0; k < kTypeListWords; ++k) StoreU32(base, s + kType10Events + 4 * k, 0);
  for (uint32_t k = 0; k < kStateWordCount; ++k) StoreU32(base, s + kStateWords396 + 4 * k, 0);
  Fill(base, s + kGrades, kMaxEvents, 0xFF);
  Fill(base, s + kRatings, kMaxEvents, 0xFF);
  ctx.r3.u64 = 1;
}

// Keys of the first list of the main game object into the 150-key list: (save block).
PPC_FUNC_IMPL(__imp__sub_820FDFE0) {
  const SaveRef save(ctx.r3.u32);
  MergeKeys(ctx, base, save + kSaveAwardNames, kMaxAwardNames, kAwardKeySource,
            kAwardKeySourceCount, true);
}

// Keys of the second list into the 52-key list: (save block).
PPC_FUNC_IMPL(__imp__sub_820FE0A0) {
  const SaveRef save(ctx.r3.u32);
  MergeKeys(ctx, base, save + kSaveRewardNames, kMaxRewardNames, kRewardKeySource,
            kRewardKeySourceCount, false);
}

// Time stamp: (save block).
PPC_FUNC_IMPL(__imp__sub_820FB540) {
  const SaveRef save(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  ppc::Call(ctx, base, sub_82360F10, frame.local(0));
  ppc::Call(ctx, base, sub_82364000, kSaveTimeStamp.at(save), frame.local(0));
  kSaveNewGame6924.Store(base, save, 0);
}

// Player name: (save block, UTF-16 name).
PPC_FUNC_IMPL(__imp__sub_820FB5A0) {
  const SaveRef save(ctx.r3.u32);
  ppc::Call(ctx, base, sub_82361F88, save + kSaveName, ctx.r4.u32, kSaveNameUnits);
}

// Points still needed for the next level: (progress).
PPC_FUNC_IMPL(__imp__sub_820FBE70) {
  const StateRef s(ctx.r3.u32);
  const CatalogueRef catalogue(LoadU32(base, kCatalogueWord));
  const uint32_t level = kLevels.Load(base, catalogue) + kLevelSize * kLevel.Load(base, s);
  const int32_t needed = kLevelThreshold.Load(base, rex::GuestRef<ProgressLevel>(level));
  ctx.r3.u64 = static_cast<uint32_t>(needed - kTotal.Load(base, s));
}

// Number of first state bytes equal to 3: (progress).
PPC_FUNC_IMPL(__imp__sub_820FAE70) {
  const StateRef s(ctx.r3.u32);
  uint32_t n = 0;
  for (uint32_t i = 0; i < kMaxEvents; ++i) n += LoadU8(base, s + kGrades + i) == 3 ? 1 : 0;
  ctx.r3.u64 = n;
}

// Key of the 150-key list unlocked: (progress, key).
PPC_FUNC_IMPL(__imp__sub_820FCA90) {
  const StateRef s(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  if (kByte1026.Load(base, s) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const auto i = FindAwardName(base, kSave.Load(base, s), key);
  ctx.r3.u64 = i ? (LoadU8(base, s + kAwardMarks + *i) & 1) : 0;
}

// Key of the 52-key list: (progress, key) -> its byte as it is.
PPC_FUNC_IMPL(__imp__sub_820FCB70) {
  const StateRef s(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  if (kEverythingUnlocked.Load(base, s) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const auto i = FindRewardName(base, kSave.Load(base, s), key);
  ctx.r3.u64 = i ? LoadU8(base, s + kRewardFlags + *i) : 0;
}

// Item completed: (progress, key) -> 1 when its first state byte is above 0.
PPC_FUNC_IMPL(__imp__sub_820FCBD0) {
  const StateRef s(ctx.r3.u32);
  const auto i = IdIndexInSave(base, kSave.Load(base, s), ctx.r4.u64);
  ctx.r3.u64 = i && static_cast<int8_t>(LoadU8(base, s + kGrades + *i)) > 0;
}

// Item position: (save block, key) -> position or -1.
PPC_FUNC_IMPL(__imp__sub_820FCA50) {
  const auto i = IdIndexInSave(base, SaveRef(ctx.r3.u32), ctx.r4.u64);
  ctx.r3.u64 = i ? *i : 0xFFFFFFFFFFFFFFFFull;
}

// Item key: (save block, index).
PPC_FUNC_IMPL(__imp__sub_820FAD88) {
  ctx.r3.u64 = LoadU64(base, ctx.r3.u32 + kSaveEventIds + 8 * ctx.r4.u32);
}

// Award-table value by id: (not read, id).
PPC_FUNC_IMPL(__imp__sub_821017C0) {
  const uint32_t id = ctx.r4.u32;
  const int32_t entries = static_cast<int32_t>(LoadU32(base, kAwardTableSearchCount));
  uint64_t value = 0;
  for (int32_t k = 0; k < entries; ++k) {
    const uint32_t entry = kFlaggedAwardTable + kAwardEntrySize * static_cast<uint32_t>(k);
    if (LoadU32(base, entry + kAwardKey) == id) {
      value = LoadU64(base, entry + kAwardName);
      break;
    }
  }
  ctx.r3.u64 = value;
}
