// Interval timers of the stage: the step that counts them down, calls the due ones with their
// stored arguments and re-arms them in phase, and the removal of all timers or of a clip's.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

uint32_t TimerSlots(const uint8_t* base) {
  return LoadU32(base, LoadU32(base, kMovieStage) + kStageTimerSlots);
}
uint32_t Slot(const uint8_t* base, uint32_t stage, uint32_t i) {
  return LoadU32(base, stage + kStageTimers) + kIntervalTimerSize * i;
}

void RemoveTimer(PPCContext& ctx, uint8_t* base, uint32_t stage, uint32_t slot) {
  DropRef(ctx, base, LoadU32(base, slot + kTimerFunction));
  Call(ctx, base, sub_8244EDA0, slot);
  StoreU32(base, slot + kTimerActive, 0);
  StoreU32(base, stage + kStageActiveTimers, LoadU32(base, stage + kStageActiveTimers) - 1);
}

// The object a script function was defined in, or 0 for any other value.
uint32_t ScopeOf(const uint8_t* base, uint32_t function) {
  return IsScriptFunction(base, function) ? LoadU32(base, function + kFunctionTarget) : 0;
}

// Calls a due timer's function with its arguments (argument 0 on top) and re-arms it, or removes
// the timer when its function can no longer be called.
void Fire(PPCContext& ctx, uint8_t* base, uint32_t stage, uint32_t slot) {
  const uint32_t function = LoadU32(base, slot + kTimerFunction);
  const uint32_t scope = ScopeOf(base, function);
  const bool callable = IsObjectOfKind(base, function, kNativeFunctionKind) ||
                        (scope != 0 && (Header(base, scope) & kConstructedBit) != 0 &&
                         !Call(ctx, base, sub_8244EC90, scope).boolean());
  if (!callable) {
    RemoveTimer(ctx, base, stage, slot);
    return;
  }
  uint32_t self = LoadU32(base, slot + kTimerThis);
  if (self == Undefined(base)) self = scope;
  const uint32_t mark = Call(ctx, base, sub_82437618, kInterpreterContext).u32();
  const int32_t count = static_cast<int32_t>(LoadU32(base, slot + kTimerArgumentCount));
  const uint32_t arguments = LoadU32(base, slot + kTimerArguments);
  for (int32_t k = count - 1; k >= 0; --k) {
    const uint32_t value = LoadU32(base, arguments + 4 * static_cast<uint32_t>(k));
    const uint32_t depth = LoadU32(base, kValueStackDepth);
    StoreU32(base, LoadU32(base, kValueStackEntries) + 4 * depth, value);
    StoreU32(base, kValueStackDepth, depth + 1);
    AddRef(ctx, base, value);
  }
  Call(ctx, base, sub_8243F6D8, kInterpreterContext, self, function, count);
  Call(ctx, base, sub_824376F0, kInterpreterContext, mark);
  Call(ctx, base, sub_824291D8, kInterpreterContext, LoadU32(base, kValueStackDepth));
  StoreF32(base, slot + kTimerRemaining,
           LoadF32(base, slot + kTimerInterval) + LoadF32(base, slot + kTimerRemaining));
}

}  // namespace

// Step: r3 = stage, r4 = elapsed time. The walk ends once every timer active at entry was seen.
PPC_FUNC_IMPL(__imp__sub_8245FF60) {
  const uint32_t stage = ctx.r3.u32;
  const int32_t elapsed = ctx.r4.s32;
  if (LoadU32(base, stage + kStageTimers) == 0) return;  // no timer array to step
  int32_t left = static_cast<int32_t>(LoadU32(base, stage + kStageActiveTimers));
  for (uint32_t i = 0; i < TimerSlots(base); ++i) {
    const uint32_t slot = Slot(base, stage, i);
    if (LoadU32(base, slot + kTimerActive) == 0) continue;
    const double remaining = static_cast<double>(LoadF32(base, slot + kTimerRemaining)) - elapsed;
    StoreF32(base, slot + kTimerRemaining, static_cast<float>(remaining));
    if (LoadF32(base, slot + kTimerRemaining) < LoadF32(base, kFloatZero)) {
      Fire(ctx, base, stage, slot);
    }
    if (--left == 0) break;
  }
}

// Stage clear: r3 = stage. Every timer, the first slot table's objects and the display list go.
PPC_FUNC_IMPL(__imp__sub_8245FE38) {
  const uint32_t stage = ctx.r3.u32;
  if (LoadU32(base, stage + kStageTimers) != 0) {
    for (uint32_t i = 0; i < TimerSlots(base); ++i) {
      const uint32_t slot = Slot(base, stage, i);
      if (LoadU32(base, slot + kTimerActive) != 0) RemoveTimer(ctx, base, stage, slot);
    }
  }
  const uint32_t table = stage + kStageFirstSlotTable;
  const uint32_t array = LoadU32(base, table + kSlotTableArray);
  for (uint32_t i = 0; i < LoadU16(base, table + kSlotTableCapacity); ++i) {
    const uint32_t object = LoadU32(base, array + 4 * i);
    if (object == 0) continue;
    DropRef(ctx, base, object);
    StoreU32(base, array + 4 * i, 0);
  }
  Call(ctx, base, sub_82477458, stage + kStageDisplayList);
}

// Remove the timers of a clip: r3 = stage, r4 = clip. A script function's timer goes when its
// scope shows the clip's timeline or none.
PPC_FUNC_IMPL(__imp__sub_82460370) {
  const uint32_t stage = ctx.r3.u32;
  const uint32_t timeline = LoadU32(base, ctx.r4.u32 + kClipTimeline);
  int32_t left = static_cast<int32_t>(LoadU32(base, stage + kStageActiveTimers));
  if (left == 0 || timeline == 0 || LoadU32(base, stage + kStageTimers) == 0) return;
  for (uint32_t i = 0; i < TimerSlots(base); ++i) {
    const uint32_t slot = Slot(base, stage, i);
    if (LoadU32(base, slot + kTimerActive) == 0) continue;
    const uint32_t function = LoadU32(base, slot + kTimerFunction);
    if (IsScriptFunction(base, function)) {
      const uint32_t scope_timeline =
          LoadU32(base, LoadU32(base, function + kFunctionTarget) + kClipTimeline);
      if (scope_timeline == 0 || scope_timeline == timeline) RemoveTimer(ctx, base, stage, slot);
    }
    if (--left == 0) break;
  }
}
