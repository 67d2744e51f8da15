// The rating total and the level it reaches, the achievement rules over the ratings, and the
// per-level event lists with the slot choice the front end proposes.
#include <algorithm>

#include "game/core/main_game_object.h"
#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

// The slot lookup takes this list of names in the main game object.
constexpr uint32_t kSlotNameList = main_game::kMainGameObject + 0x350B0;

uint32_t LevelFlag(StateRef state, int32_t level) {
  return state + (kLevelFlags + static_cast<uint32_t>(level));
}

uint32_t ListCount(StateRef state, uint32_t list) { return state + (kEventListCounts + 4 * list); }

uint64_t FirstRewardName(const uint8_t* base, EventRef event) {
  return LoadU64(base, kEventRewardNames.Load(base, event));
}

bool UnlockedNow(PPCContext& ctx, uint8_t* base, StateRef state, EventRef event) {
  return Call(ctx, base, sub_820FCD20, state, event).boolean();
}

void Queue(PPCContext& ctx, uint8_t* base, uint32_t id) {
  Call(ctx, base, sub_820FE130, kAchievementTracker, id);
}

}  // namespace

// Total rating points, level, level flag, achievement rules and the new-level notice.
PPC_FUNC_IMPL(__imp__sub_82100100) {
  const StateRef state(ctx.r3.u32);
  const SaveRef save = kSave.Load(base, state);
  const uint32_t n = kSaveEventCount.Load(base, save);
  int32_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const int8_t rating = static_cast<int8_t>(LoadU8(base, state + (kRatings + i)));
    if (rating >= -1 && rating <= 4) total += rating + 1;
  }
  kPreviousTotal.Store(base, state, kTotal.Load(base, state));
  kTotal.Store(base, state, total);
  Call(ctx, base, sub_820FBDB0, state, 0);
  // A level outside the 11 level flags (bad catalogue data) has no flag to set or read.
  const int32_t level = kLevel.Load(base, state);
  const bool has_flag = level >= 0 && level < static_cast<int32_t>(kLevelListCount);
  if (has_flag && level != kPreviousLevel.Load(base, state)) {
    StoreU8(base, LevelFlag(state, level), LoadU8(base, LevelFlag(state, level)) | 0x1);
  }
  Call(ctx, base, sub_820FF3E0, state);
  const int32_t now = kLevel.Load(base, state);
  if (now < 0 || now >= static_cast<int32_t>(kLevelListCount)) return;
  const uint8_t flag = LoadU8(base, LevelFlag(state, now));
  if ((flag & 0x1) && !(flag & 0x2)) kNewLevel.Store(base, kProgressNotices, 1);
}

// Sets the level from the total; keep flag 0 moves the old level to the previous level first, a
// non-zero keep flag makes the previous level the new one.
PPC_FUNC_IMPL(__imp__sub_820FBDB0) {
  const StateRef state(ctx.r3.u32);
  const bool keep = (ctx.r4.u32 & 0xFF) != 0;
  if (!keep) kPreviousLevel.Store(base, state, kLevel.Load(base, state));
  const CatalogueRef catalogue = Catalogue(base);
  const int32_t count = kLevelCount.Load(base, catalogue);
  const uint32_t levels = kLevels.Load(base, catalogue).address();
  const int32_t total = kTotal.Load(base, state);
  int32_t level = count;
  for (int32_t k = 0; k < count; ++k) {
    const rex::GuestRef<ProgressLevel> entry(levels + kLevelSize * static_cast<uint32_t>(k));
    if (kLevelThreshold.Load(base, entry) > total) {
      level = kLevelValue.Load(base, entry);
      break;
    }
  }
  kLevel.Store(base, state, level);
  if (keep) kPreviousLevel.Store(base, state, level);
}

// 1 when every enabled event of level L that has an index is rated 4.
PPC_FUNC_IMPL(__imp__sub_820FD278) {
  const StateRef state(ctx.r3.u32);
  const int32_t level = ctx.r4.s32;
  const bool all = ForEachEnabledEvent(base, [&](EventRef event) {
    const auto rating = EventByte(base, state, event, kRatings);
    return !(rating && kEventLevel.Load(base, event) == level && *rating != 4);
  });
  ctx.r3.u64 = all ? 1 : 0;
}

// The achievement rules: queues the achievements the ratings and unlocks have earned.
PPC_FUNC_IMPL(__imp__sub_820FF3E0) {
  const StateRef state(ctx.r3.u32);
  const auto level_done = [&](int32_t level) {
    return Call(ctx, base, sub_820FD278, state, level).boolean();
  };
  const auto type_done = [&](int32_t type) {
    return Call(ctx, base, sub_820FD190, state, type).boolean();
  };
  for (int32_t level = 1; level <= 10; ++level) {
    if (level_done(level)) Queue(ctx, base, 24 + static_cast<uint32_t>(level));
  }
  bool all = true;
  // Types with an achievement of their own, in the order they are tested.
  const auto rule = [&](int32_t type, uint32_t id) {
    if (type_done(type)) {
      Queue(ctx, base, id);
    } else {
      all = false;
    }
  };
  rule(1, 20);
  rule(5, 9);
  if (type_done(6)) {
    rule(10, 15);
  } else {
    all = false;
  }
  rule(3, 18);
  rule(4, 19);
  rule(2, 21);
  for (int32_t type : {1, 9, 8, 7}) {
    if (!type_done(type)) all = false;
  }
  if (all) Queue(ctx, base, 35);
  if (Call(ctx, base, sub_820FDF40).s32() > 23) Queue(ctx, base, 17);
}

// Rebuilds the per-level event lists (unlocked events first) and the type-10 words.
PPC_FUNC_IMPL(__imp__sub_820FD360) {
  const StateRef state(ctx.r3.u32);
  for (uint32_t level = 0; level < kLevelListCount; ++level) {
    StoreU32(base, state + (kType10Events + 4 * level), 0);
    for (uint32_t slot = 0; slot < 8; ++slot) StoreU32(base, ListCount(state, 8 * level + slot), 0);
  }
  const CatalogueRef catalogue = Catalogue(base);
  // The state has lists for 11 levels: levels past them (bad catalogue data) are not listed.
  const int32_t level_count =
      std::min(kLevelCount.Load(base, catalogue), static_cast<int32_t>(kLevelListCount));
  for (int32_t level = 0; level < level_count; ++level) {
    const uint32_t levels = kLevels.Load(base, catalogue).address();
    const rex::GuestRef<ProgressLevel> entry(levels + kLevelSize * static_cast<uint32_t>(level));
    const int32_t positions = kLevelPositions.Load(base, entry);
    if (positions < 0) continue;
    for (bool unlocked_pass : {true, false}) {
      for (int32_t i = -1; i < positions; ++i) {
        const int32_t position = i < 0 ? -1 : positions - i - 1;
        ForEachEnabledEvent(base, [&](EventRef event) {
          if (kEventLevel.Load(base, event) != level ||
              kEventPosition.Load(base, event) != position) {
            return true;
          }
          if (UnlockedNow(ctx, base, state, event) != unlocked_pass) return true;
          if (kEventRewardNameCount.Load(base, event) == 0) return true;
          const uint32_t l = static_cast<uint32_t>(level);
          if (kEventType.Load(base, event) == 10) {
            const uint32_t word = state + (kType10Events + 4 * l);
            if (LoadU32(base, word) == 0) StoreU32(base, word, event.address());
            return true;
          }
          const uint32_t slot =
              Call(ctx, base, sub_822D2C68, kSlotNameList, FirstRewardName(base, event)).u32();
          if (slot > 7) return true;
          const uint32_t list = 8 * l + slot;
          const uint32_t count = LoadU32(base, ListCount(state, list));
          if (count >= kListCapacity) return true;
          StoreU32(base, state + (kEventLists + kListStride * list + 4 * count), event.address());
          StoreU32(base, ListCount(state, list), count + 1);
          return true;
        });
      }
    }
  }
}

// 1 when slot k of some level holds an unlocked event with a grade, or a level's type-10 event
// has slot k and a grade.
PPC_FUNC_IMPL(__imp__sub_820FD6E8) {
  const StateRef state(ctx.r3.u32);
  const uint32_t slot = ctx.r4.u32;
  const auto graded = [&](EventRef event) {
    const auto grade = EventByte(base, state, event, kGrades);
    return grade && static_cast<uint8_t>(*grade) != 0xFF;
  };
  for (uint32_t level = 0; level < kLevelListCount; ++level) {
    const uint32_t list = 8 * level + slot;
    const uint32_t count = LoadU32(base, ListCount(state, list));
    for (uint32_t j = 0; j < count; ++j) {
      const EventRef event(LoadU32(base, state + (kEventLists + kListStride * list + 4 * j)));
      if (UnlockedNow(ctx, base, state, event) && graded(event)) {
        ctx.r3.u64 = 1;
        return;
      }
    }
    const EventRef type10(LoadU32(base, state + (kType10Events + 4 * level)));
    if (type10 && Call(ctx, base, sub_822D4430, type10).u32() == slot && graded(type10)) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// The slot of level L whose candidate event needs the highest counter, 8 when none qualifies.
PPC_FUNC_IMPL(__imp__sub_82100270) {
  const StateRef state(ctx.r3.u32);
  const int32_t level = ctx.r4.s32;
  int32_t best = -2;
  uint32_t choice = 8;
  bool found = false;
  const uint32_t levels = kLevels.Load(base, Catalogue(base)).address();
  const rex::GuestRef<ProgressLevel> entry(levels + kLevelSize * static_cast<uint32_t>(level));
  for (bool newly_unlocked : {true, false}) {
    for (uint32_t slot = 0; slot < 8; ++slot) {
      const EventRef event =
          Call(ctx, base, sub_820FF608, state, level, slot).ref<CatalogueEvent>();
      if (!event) continue;
      if (!UnlockedNow(ctx, base, state, event)) continue;
      if (!Call(ctx, base, sub_820FF298, state, event).boolean()) continue;
      if (newly_unlocked && !Call(ctx, base, sub_820FF1C8, state, event).boolean()) continue;
      const int32_t type = kEventType.Load(base, event);
      if (type == 2 || type == 8) continue;
      const int32_t position = kEventPosition.Load(base, event);
      const int32_t u =
          position < 0
              ? -1
              : static_cast<int32_t>(static_cast<uint32_t>(kLevelPositions.Load(base, entry)) -
                                     static_cast<uint32_t>(position) - 1u);
      if (u > best) {
        best = u;
        choice = slot;
        found = true;
      }
    }
    if (found) break;
  }
  ctx.r3.u64 = choice;
}
