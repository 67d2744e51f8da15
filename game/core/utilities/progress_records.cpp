// Lookups and counts over the progress records: an event's index in the saved id list, the
// unlock test over the previous snapshot, the earned item and granted unlock counts, and the
// counts of finished unlocked events that the race-event handlers ask for.
#include "game/core/utilities/progress_records.h"

#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

// At least `needed` unlocked events whose type passes `qualifies` have a positive grade; the
// test is made after every unlocked event.
template <typename Q>
bool EnoughFinished(PPCContext& ctx, uint8_t* base, StateRef state, int32_t needed, Q&& qualifies) {
  int32_t count = 0;
  bool enough = false;
  ForEachEnabledEvent(base, [&](EventRef event) {
    const auto grade = EventByte(base, state, event, kGrades);
    if (!Call(ctx, base, sub_820FCD20, state, event).boolean()) return true;
    if (qualifies(kEventType.Load(base, event)) && grade && *grade > 0) ++count;
    enough = count >= needed;
    return !enough;
  });
  return enough;
}

}  // namespace

// Index of the event's id in the event id list of the state's save block, -1 when absent.
PPC_FUNC_IMPL(__imp__sub_820FCEB0) {
  const StateRef state(ctx.r3.u32);
  const EventRef event(ctx.r4.u32);
  const auto index = EventIndex(base, state, event);
  ctx.r3.u64 = index ? *index : 0xFFFFFFFFFFFFFFFFull;
}

// Unlock test over the previous snapshot (previous level and counters).
PPC_FUNC_IMPL(__imp__sub_820FCDE8) {
  const StateRef state(ctx.r3.u32);
  const EventRef event(ctx.r4.u32);
  if (kEverythingUnlocked.Load(base, state) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  if (kPreviousLevel.Load(base, state) < kEventLevel.Load(base, event)) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t counter =
      static_cast<int32_t>(LoadU32(base, state + CounterOffset(base, event, kPreviousCounters)));
  ctx.r3.u64 = counter >= UnlockThreshold(base, event) ? 1 : 0;
}

// Number of the 64 item bytes (record +8..+71) with bit 0x2 (earned).
PPC_FUNC_IMPL(__imp__sub_820FE638) {
  const uint32_t block = ctx.r3.u32;
  uint32_t count = 0;
  for (uint32_t i = 0; i < 64; ++i) count += (LoadU8(base, block + 8 + i) & 0x2) ? 1 : 0;
  ctx.r3.u64 = count;
}

// Number of granted unlocks (0..24); all of them when every unlock is granted.
PPC_FUNC_IMPL(__imp__sub_820FDF40) {
  const StateRef state = kProgressState;
  uint32_t count = 0;
  if (kAllUnlocks.Load(base, state) != 0) {
    count = 24;
  } else {
    for (uint32_t i = 0; i < 24; ++i) count += LoadU8(base, state + (kUnlockBytes + i)) ? 1 : 0;
  }
  ctx.r3.u64 = count;
}

// At least N unlocked events of types 1, 4, 5, 6, 7, 9 or 10 finished with a positive grade.
PPC_FUNC_IMPL(__imp__sub_820FCEF0) {
  const StateRef state(ctx.r3.u32);
  const int32_t needed = ctx.r4.s32;
  ctx.r3.u64 = EnoughFinished(ctx, base, state, needed, [](int32_t type) {
    return type == 1 || type == 4 || type == 5 || type == 6 || type == 7 || type == 9 || type == 10;
  });
}

// At least N unlocked events of type T finished with a positive grade.
PPC_FUNC_IMPL(__imp__sub_820FD060) {
  const StateRef state(ctx.r3.u32);
  const int32_t type = ctx.r4.s32;
  const int32_t needed = ctx.r5.s32;
  ctx.r3.u64 = EnoughFinished(ctx, base, state, needed, [type](int32_t t) { return t == type; });
}
