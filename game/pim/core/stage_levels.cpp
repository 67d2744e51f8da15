// The stage's levels: the level clip at a depth (made when missing), level 0's members as texts,
// the main clip's movie size words, the frame driver that turns elapsed time into runtime
// frames, and the thin stage and display-root operations gated on the stage and on playback.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kLevelNext = 80;
constexpr uint32_t kNewLevelKind = 19;
constexpr uint32_t kPlaybackMovieRoot = 12;  // the movie's MovieRootRecord
constexpr uint32_t kPlaybackTime = 48;       // the frame driver's time accumulator
constexpr uint32_t kRootSizeA = 28;
constexpr uint32_t kRootSizeB = 32;
constexpr uint32_t kRootFrameInterval = 36;
constexpr uint32_t kTransformDepth = kMovieTransformStack + 12;  // u16

uint32_t Stage(const uint8_t* base) { return LoadU32(base, kMovieStage); }

// The first node of the level list, or 0 when there is no stage or no root container.
uint32_t FirstLevel(const uint8_t* base, bool* has_list) {
  const uint32_t stage = Stage(base);
  const uint32_t holder = stage == 0 ? 0 : LoadU32(base, stage + kStageDisplayList);
  *has_list = holder != 0;
  return holder == 0 ? 0 : LoadU32(base, holder);
}

// The main clip when it shows a loaded movie (kind 18, constructed), else 0.
uint32_t MainMovieClip(PPCContext& ctx, uint8_t* base) {
  bool has_list = false;
  const uint32_t first = FirstLevel(base, &has_list);
  if (first == 0) return 0;
  const uint32_t main = LoadU32(base, first + kLevelNext);
  if (main == 0 || Call(ctx, base, sub_82429548, main, 0).u32() == 0) return 0;
  return main;
}

uint32_t MovieRootOf(const uint8_t* base, uint32_t clip) {
  return LoadU32(base, LoadU32(base, clip + kClipTimeline) + kPlaybackMovieRoot);
}

// Stage input is passed on while the runtime is started, no playback runs and a stage exists.
bool TakesInput(const uint8_t* base) {
  return LoadU32(base, kInputEnableWord) != 0 && LoadU32(base, kEventPlayback) == 0 &&
         Stage(base) != 0;
}

}  // namespace

// Level at a depth: r3 = depth (signed). Made empty when missing; 0 without a stage, a level
// list or an object block.
PPC_FUNC_IMPL(__imp__sub_82427818) {
  const int32_t depth = static_cast<int32_t>(ctx.r3.u32);
  bool has_list = false;
  for (uint32_t node = FirstLevel(base, &has_list); node != 0;
       node = LoadU32(base, node + kLevelNext)) {
    if (static_cast<int32_t>(LoadU32(base, node + kClipDepthWord)) >> 15 == depth) {
      ctx.r3.u64 = node;
      return;
    }
  }
  if (!has_list) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t level =
      Call(ctx, base, sub_8242B338, LoadU32(base, kObjectHeapWord), kDisplayObjectSize).u32();
  if (level == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Call(ctx, base, sub_82429CE8, level, kNewLevelKind, 0, 0);
  StoreU32(base, level + 4, (LoadU32(base, level + 4) & ~kRootCountMask) | (1u << kRootCountShift));
  Call(ctx, base, sub_824769B0, Stage(base) + kStageDisplayList, depth, level, 1);
  ctx.r3.u64 = level;
}

// Set a member of level 0 to a text: r3 = member name, r4 = text.
PPC_FUNC_IMPL(__imp__sub_824279E8) {
  const uint32_t member = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  const uint32_t value = builtins::TakeStringValue(ctx, base);
  if (value == 0) return;
  builtins::AddRef(ctx, base, value);
  Call(ctx, base, sub_821AB240, value, text);
  {
    builtins::TempString name(ctx, base, member);
    const uint32_t level = Call(ctx, base, sub_82427818, 0).u32();
    Call(ctx, base, sub_8244C040, kInterpreterContext, level, name.slot(), value, 1, 1, 0, 0);
    builtins::DropRef(ctx, base, value);
  }
}

// Read a member of level 0 into a game buffer: r3 = member name, r4 = buffer.
PPC_FUNC_IMPL(__imp__sub_82427B68) {
  const uint32_t member = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32;
  builtins::TempString name(ctx, base, member);
  const uint32_t level = Call(ctx, base, sub_82427818, 0).u32();
  const uint32_t value =
      Call(ctx, base, sub_82438B68, kInterpreterContext, level, 0, name.slot(), 1, 1, 0).u32();
  if (value == 0) return;  // no such member: the buffer is left as it was
  builtins::AddRef(ctx, base, value);
  Call(ctx, base, sub_8242E4C8, value, out);
  builtins::DropRef(ctx, base, value);
}

// The main clip's movie size words: r3, r4 = out-words or 0.
PPC_FUNC_IMPL(__imp__sub_82427480) {
  const uint32_t out_a = ctx.r3.u32;
  const uint32_t out_b = ctx.r4.u32;
  bool has_list = false;
  FirstLevel(base, &has_list);
  if (!has_list) return;
  const uint32_t main = MainMovieClip(ctx, base);
  const uint32_t movie = main == 0 ? 0 : MovieRootOf(base, main);
  if (out_a != 0) StoreU32(base, out_a, movie == 0 ? 0 : LoadU32(base, movie + kRootSizeA));
  if (out_b != 0) StoreU32(base, out_b, movie == 0 ? 0 : LoadU32(base, movie + kRootSizeB));
}

// Frame driver: r3 = elapsed time; 1 when at least one runtime frame ran. The remainder carries
// over in the playback record; with the inspection link on, one frame per call.
PPC_FUNC_IMPL(__imp__sub_82427538) {
  const uint32_t elapsed = ctx.r3.u32;
  const uint32_t main = MainMovieClip(ctx, base);
  if (main == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t playback = LoadU32(base, main + kClipTimeline);
  const uint32_t interval = LoadU32(base, MovieRootOf(base, main) + kRootFrameInterval);
  uint32_t time = LoadU32(base, playback + kPlaybackTime) + elapsed;
  if (time < interval) {
    StoreU32(base, playback + kPlaybackTime, time);
    ctx.r3.u64 = 0;
    return;
  }
  for (;;) {
    const uint32_t stage = Stage(base);
    Call(ctx, base, sub_8245FF60, stage, interval);
    Call(ctx, base, sub_82477328, stage + kStageDisplayList);
    Call(ctx, base, sub_82461A10, stage);
    Call(ctx, base, sub_82479968, stage);
    Call(ctx, base, sub_82453AB8, LoadU32(base, kMoviePlacementList));
    StoreU32(base, kFrameDriverTimeTotal, LoadU32(base, kFrameDriverTimeTotal) + interval);
    time -= interval;
    if (MainMovieClip(ctx, base) == 0) {
      ctx.r3.u64 = 1;
      return;
    }
    if (LoadU32(base, kInspectionLinkEnable) != 0 || time < interval) break;
  }
  StoreU32(base, playback + kPlaybackTime, time);
  ctx.r3.u64 = 1;
}

// Stage sweep: the stage's own, then the registry table's visit.
PPC_FUNC_IMPL(__imp__sub_824272A0) {
  Call(ctx, base, sub_82460620, Stage(base));
  const uint32_t registry = LoadU32(base, kRegistryTable);
  if (registry != 0) Call(ctx, base, sub_82456A40, registry, 0);
}

// Display-root operations; without a stage they do nothing.
PPC_FUNC_IMPL(__imp__sub_82427130) {
  if (Stage(base) != 0) Call(ctx, base, sub_824766E8, Stage(base) + kStageDisplayList);
}
PPC_FUNC_IMPL(__imp__sub_824272E0) {
  const uint32_t value = ctx.r3.u32;
  if (Stage(base) == 0) return;
  const uint32_t result = Call(ctx, base, sub_82476738, Stage(base) + kStageDisplayList).u32();
  Call(ctx, base, sub_824767C0, result, value);
}
PPC_FUNC_IMPL(__imp__sub_82427320) {
  if (Stage(base) == 0) return;
  const uint32_t result = Call(ctx, base, sub_82476738, Stage(base) + kStageDisplayList).u32();
  Call(ctx, base, sub_82476750, result);
}

// Stage input: r3..r5, or r3..r4, passed on with the stage first.
PPC_FUNC_IMPL(__imp__sub_82427030) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32, c = ctx.r5.u32;
  if (TakesInput(base)) Call(ctx, base, sub_8245F5A8, Stage(base), a, b, c);
}
PPC_FUNC_IMPL(__imp__sub_82427078) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  if (TakesInput(base)) Call(ctx, base, sub_824602F0, Stage(base), a, b);
}

// Leave a modal state: the transform push with the caller's arguments, the display-list pop and
// one level off the transform depth.
static void LeaveModal(PPCContext& ctx, uint8_t* base) {
  if (Stage(base) == 0) return;
  Call(ctx, base, sub_8245E0A0);
  Call(ctx, base, sub_82477078, Stage(base) + kStageDisplayList, LoadU32(base, kDisplayStateRecord),
       0);
  StoreU16(base, kTransformDepth, static_cast<uint16_t>(LoadU16(base, kTransformDepth) - 1));
}
PPC_FUNC_IMPL(__imp__sub_82426F58) { LeaveModal(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_82426FC0) { LeaveModal(ctx, base); }
