// Unlockable content: item look-ups by key and by display key, and the tests that combine an
// item with the progress state (unlocked, unlocked by the last step, newly unlocked, the item a
// slot shows, all of a kind finished, completed count).
#include <cstring>
#include <optional>
#include <vector>

#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

namespace {
constexpr uint32_t kSlots = 88;
constexpr int32_t kScoredKind = 2;
constexpr uint32_t kScoredSubKind = 1;  // `CatalogueEvent` +60 of items with best scores
constexpr int32_t kNeverFinished = -1;
constexpr int32_t kAllDone = 4;

// Display key of an item: the first 8 characters of its first display name, '_', and the 11th
// and 12th characters of its second, in a 12-byte text. The two packed names (the unpacking takes
// a name's value) lie at the address the item holds at +56.
struct DisplayKey {
  char text[12];
};

DisplayKey BuildDisplayKey(PPCContext& ctx, uint8_t* base, EventRef item) {
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t first = frame.local(0), second = frame.local(16), key = frame.local(32);
  const uint32_t names = kEventRewardNames.Load(base, item);
  ppc::Call(ctx, base, sub_82347480, LoadU64(base, names), first);
  ppc::Call(ctx, base, sub_82347480, LoadU64(base, names + 8), second);
  ppc::Call(ctx, base, sub_8259D2A0, key, first, 8u);
  StoreU8(base, key + 8, '_');
  StoreU8(base, key + 9, LoadU8(base, second + 10));
  StoreU8(base, key + 10, LoadU8(base, second + 11));
  StoreU8(base, key + 11, 0);
  DisplayKey k;
  std::memcpy(k.text, GuestToHost(base, key), sizeof(k.text));
  return k;
}

bool SameKey(const DisplayKey& a, const DisplayKey& b) {
  return std::strncmp(a.text, b.text, sizeof(a.text)) == 0;
}

bool Unlocked(PPCContext& ctx, uint8_t* base, StateRef s, EventRef item) {
  return ppc::Call(ctx, base, sub_820FCD20, s, item).boolean();
}

// The item's frontier equals its threshold.
bool AtFrontier(const uint8_t* base, StateRef s, EventRef item) {
  return static_cast<int32_t>(LoadU32(base, s + CounterOffset(base, item, kCounters))) ==
         UnlockThreshold(base, item);
}

std::optional<int8_t> FirstState(const uint8_t* base, StateRef s, EventRef item) {
  return EventByte(base, s, item, kGrades);
}

uint32_t SlotCount(const uint8_t* base, StateRef s, uint32_t slot) {
  return LoadU32(base, s + kEventListCounts + 4 * slot);
}
EventRef SlotItem(const uint8_t* base, StateRef s, uint32_t slot, uint32_t h) {
  return EventRef(LoadU32(base, s + kEventLists + kListStride * slot + 4 * h));
}
}  // namespace

// First visible item with a key: (not read, key) -> item or 0.
PPC_FUNC_IMPL(__imp__sub_820FAF08) {
  const uint64_t key = ctx.r4.u64;
  uint32_t found = 0;
  ForEachEnabledEvent(base, [&](EventRef item) {
    if (kEventId.Load(base, item) != key) return true;
    found = item.address();
    return false;
  });
  ctx.r3.u64 = found;
}

// Ordinal of an item among the visible scored items, by display key: (not read, item).
PPC_FUNC_IMPL(__imp__sub_820FAF88) {
  const EventRef item(ctx.r4.u32);
  const DisplayKey own = BuildDisplayKey(ctx, base, item);
  int32_t passed = 0, answer = -1;
  // The walk calls guest code for each key, so it collects the candidates first.
  std::vector<EventRef> scored;
  ForEachEnabledEvent(base, [&](EventRef e) {
    if (kEventType.Load(base, e) == kScoredKind &&
        kEventRewardNameCount.Load(base, e) == kScoredSubKind) {
      scored.push_back(e);
    }
    return true;
  });
  for (EventRef e : scored) {
    if (SameKey(BuildDisplayKey(ctx, base, e), own)) {
      answer = passed;
      break;
    }
    ++passed;
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(answer));
}

// Unlocked: (progress, item).
PPC_FUNC_IMPL(__imp__sub_820FCD20) {
  const StateRef s(ctx.r3.u32);
  const EventRef item(ctx.r4.u32);
  bool unlocked = true;
  if (kEverythingUnlocked.Load(base, s) == 0) {
    if (kLevel.Load(base, s) < kEventLevel.Load(base, item)) {
      unlocked = false;
    } else {
      const int32_t frontier =
          static_cast<int32_t>(LoadU32(base, s + CounterOffset(base, item, kCounters)));
      unlocked = frontier >= UnlockThreshold(base, item);
    }
  }
  ctx.r3.u64 = unlocked ? 1 : 0;
}

// Unlocked by key: (progress, key).
PPC_FUNC_IMPL(__imp__sub_820FF148) {
  const StateRef s(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  if (kEverythingUnlocked.Load(base, s) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const EventRef item = ppc::Call(ctx, base, sub_820FAF08, s, key).ref<CatalogueEvent>();
  ctx.r3.u64 = item && Unlocked(ctx, base, s, item) ? 1 : 0;
}

// Newly unlocked: (progress, item).
PPC_FUNC_IMPL(__imp__sub_820FF1C8) {
  const StateRef s(ctx.r3.u32);
  const EventRef item(ctx.r4.u32);
  bool yes = false;
  if (item) {
    const std::optional<int8_t> state = FirstState(base, s, item);
    yes = state && *state == kNeverFinished && Unlocked(ctx, base, s, item) &&
          !ppc::Call(ctx, base, sub_820FCDE8, s, item).boolean();
  }
  ctx.r3.u64 = yes ? 1 : 0;
}

// Unlocked by the last step: (progress, item).
PPC_FUNC_IMPL(__imp__sub_820FF298) {
  const StateRef s(ctx.r3.u32);
  const EventRef item(ctx.r4.u32);
  bool yes = false;
  if (item) {
    const std::optional<int8_t> state = FirstState(base, s, item);
    yes = state && *state <= 0 && Unlocked(ctx, base, s, item) && AtFrontier(base, s, item);
  }
  ctx.r3.u64 = yes ? 1 : 0;
}

// The item a slot shows: (progress, group, column) -> item or 0.
PPC_FUNC_IMPL(__imp__sub_820FF608) {
  const StateRef s(ctx.r3.u32);
  const uint32_t slot = 8 * ctx.r4.u32 + ctx.r5.u32;
  const int32_t n = static_cast<int32_t>(SlotCount(base, s, slot));
  auto by_last_step = [&](bool other_kinds_only) -> uint32_t {
    for (int32_t h = n - 1; h >= 0; --h) {
      const EventRef item = SlotItem(base, s, slot, static_cast<uint32_t>(h));
      if (!Unlocked(ctx, base, s, item)) continue;
      if (!ppc::Call(ctx, base, sub_820FF298, s, item).boolean()) continue;
      const int32_t kind = kEventType.Load(base, item);
      if (other_kinds_only && (kind == 2 || kind == 8)) continue;
      return item.address();
    }
    return 0;
  };
  uint32_t shown = by_last_step(true);
  if (!shown) shown = by_last_step(false);
  for (int32_t v = -1; !shown && v <= kAllDone; ++v) {
    for (int32_t h = n - 1; h >= 0; --h) {
      const EventRef item = SlotItem(base, s, slot, static_cast<uint32_t>(h));
      const std::optional<int8_t> rating = EventByte(base, s, item, kRatings);
      if (!rating || !Unlocked(ctx, base, s, item) || *rating != v) continue;
      shown = item.address();
      break;
    }
  }
  ctx.r3.u64 = shown;
}

// All of a kind finished: (progress, kind).
PPC_FUNC_IMPL(__imp__sub_820FD190) {
  const StateRef s(ctx.r3.u32);
  const int32_t kind = ctx.r4.s32;
  const bool all = ForEachEnabledEvent(base, [&](EventRef item) {
    if (kEventType.Load(base, item) != kind) return true;
    const std::optional<int8_t> rating = EventByte(base, s, item, kRatings);
    return !rating || *rating == kAllDone;
  });
  ctx.r3.u64 = all ? 1 : 0;
}

// Completed items of a kind in the slots: (progress, kind).
PPC_FUNC_IMPL(__imp__sub_820FCC38) {
  const StateRef s(ctx.r3.u32);
  const int32_t kind = ctx.r4.s32;
  uint32_t completed = 0;
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    const uint32_t n = SlotCount(base, s, slot);
    for (uint32_t h = 0; h < n; ++h) {
      const EventRef item = SlotItem(base, s, slot, h);
      if (!item || kEventType.Load(base, item) != kind) continue;
      const std::optional<int8_t> state = FirstState(base, s, item);
      if (state && *state > 0) ++completed;
    }
  }
  ctx.r3.u64 = completed;
}
