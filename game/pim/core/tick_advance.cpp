// The per-tick advance: loaded movies held for the tick, the driven level advanced by the time
// passed (or one playback frame of a recorded event stream), the load queue run when there is
// nothing to advance, the zero-count flush and a requested collection; and the sweep that
// unloads clips marked for unloading.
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
using rex::ppc::CallAddress;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kHeldMovies = 96;
constexpr uint32_t kRootNext = 80;  // the root display object's next level: the driven level
constexpr uint32_t kStageTickWord = kStageEventCount;  // cleared when no level is driven
constexpr uint32_t kPlaybackStream = kEventPlayback;
constexpr uint32_t kPlaybackPosition = kEventPlayback + 4;
constexpr uint32_t kPlaybackLength = kEventPlayback + 8;
constexpr uint32_t kPlaybackFrame = kEventPlayback + 16;
constexpr uint32_t kHostFrameText = kMovieHostCallbacks + 0x1C;
constexpr uint32_t kFrameNameFormat = 0x82054144;
constexpr uint32_t kFrameNameSize = 64;

// LoadStateTable entries: {name, state}; 2 and 4 are settled states.
constexpr uint32_t kPairState = 4;

// Clip sweep fields.
constexpr uint32_t kUnloadStateShift = 12;
constexpr uint32_t kUnloadStateMask = 3u << kUnloadStateShift;
constexpr uint32_t kMarkedForUnload = 1;
constexpr uint32_t kBusyShift = 16;
constexpr uint32_t kPlaybackMovieSlot = 52;  // counted LoadedMovieRecord reference
constexpr uint32_t kMovieState = 8;
constexpr uint32_t kMovieUnloaded = 4;

uint32_t DrivenLevel(const uint8_t* base) {
  const uint32_t stage = LoadU32(base, kMovieStage);
  if (stage == 0) return 0;
  const uint32_t holder = LoadU32(base, stage + kStageDisplayList);
  if (holder == 0) return 0;
  const uint32_t root = LoadU32(base, holder);
  return root == 0 ? 0 : LoadU32(base, root + kRootNext);
}

bool IsDrivenLevel(PPCContext& ctx, uint8_t* base, uint32_t level) {
  return level != 0 && Call(ctx, base, sub_82429548, level, 0).u32() != 0;
}

bool Settled(const uint8_t* base) {
  const uint32_t table = LoadU32(base, kLoadStateTable);
  if (table == 0) return true;
  const uint32_t count = LoadU32(base, table + kVectorSize);
  const uint32_t pairs = LoadU32(base, table + kVectorData);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t state = LoadU32(base, pairs + kNameCodePairSize * i + kPairState);
    if (state != 2 && state != 4) return false;
  }
  return true;
}

void RunLoadQueue(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_82453AB8, LoadU32(base, kMoviePlacementList));
}

// Ends the playback: no stream, and the inspection link closed when it was open.
void EndPlayback(uint8_t* base) {
  StoreU32(base, kPlaybackStream, 0);
  StoreU32(base, kPlaybackPosition, 0);
  if (LoadU32(base, kInspectionLinkEnable) != 0) StoreU32(base, kInspectionLinkEnable, 0);
}

// Processes the events due by the current playback frame. False when the stream ran out in the
// middle of an event (the playback is then over).
bool PlayDueEvents(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = LoadU32(base, kPlaybackStream);
  const uint32_t end = stream + LoadU32(base, kPlaybackLength);
  for (;;) {
    uint32_t p = LoadU32(base, kPlaybackPosition);
    if (p >= end) return true;
    if (end - p < 5) return false;  // a stamp and a type byte
    const int32_t stamp = static_cast<int32_t>(LoadU32(base, p));
    if (stamp > static_cast<int32_t>(LoadU32(base, kPlaybackFrame))) return true;
    p += 4;
    const uint32_t type = LoadU8(base, p) & 3;
    if (type <= 1) {
      if (end - p < 4) return false;
      const uint32_t word = LoadU32(base, p);
      StoreU32(base, kPlaybackPosition, p + 4);
      Call(ctx, base, sub_8245F508, LoadU32(base, kMovieStage), word);
    } else if (type == 2) {
      const uint32_t name = p + 1;
      uint32_t q = name;
      while (q < end && LoadU8(base, q) != 0) ++q;
      if (q >= end) return false;
      StoreU32(base, kPlaybackPosition, q + 1);
      builtins::TempString text(ctx, base, name);
      Call(ctx, base, sub_8242B0E8, LoadU32(base, kLoadStateTable), text.slot());
    } else {
      StoreU32(base, kPlaybackPosition, p + 1);
      if (LoadU32(base, kInspectionLinkEnable) == 0) {
        rex::ppc::GuestStackFrame frame(ctx, base, kFrameNameSize);
        Call(ctx, base, sub_8259D1B0, frame.local(), kFrameNameFormat,
             LoadU32(base, kPlaybackFrame));
        CallAddress(ctx, base, LoadU32(base, kHostFrameText), frame.local());
      }
    }
  }
}

}  // namespace

// Per-tick advance: r3 = elapsed time (signed).
PPC_FUNC_IMPL(__imp__sub_824288F8) {
  const int32_t elapsed = static_cast<int32_t>(ctx.r3.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, 4 * kHeldMovies);
  const uint32_t held = frame.local();
  for (uint32_t i = 0; i < kHeldMovies; ++i) StoreU32(base, held + 4 * i, 0);
  Call(ctx, base, sub_8242A5A8, LoadU32(base, kLoadedMovieRegistry), held, kHeldMovies);

  if (LoadU32(base, kPlaybackStream) != 0) {
    Call(ctx, base, sub_824285C0, elapsed);
  } else {
    const uint32_t level = DrivenLevel(base);
    if (IsDrivenLevel(ctx, base, level)) {
      if (Call(ctx, base, sub_82427538, elapsed).u32() != 0) Call(ctx, base, sub_82426EC8);
    } else {
      RunLoadQueue(ctx, base);
      const uint32_t stage = LoadU32(base, kMovieStage);
      if (stage != 0) StoreU32(base, stage + kStageTickWord, 0);
    }
  }
  Call(ctx, base, sub_824621C0, LoadU32(base, kZeroCountTableWord));
  if (LoadU8(base, kCollectionRequest) != 0) {
    Call(ctx, base, sub_82462250);
    StoreU8(base, kCollectionRequest, 0);
  }
  for (uint32_t i = kHeldMovies; i-- > 0;) {
    const uint32_t record = LoadU32(base, held + 4 * i);
    if (record != 0 && Call(ctx, base, sub_82452CF0, record).u32() == 0) {
      Call(ctx, base, sub_82452E18, record);
    }
  }
}

// The front end's entry: the advance through its hook.
PPC_FUNC_IMPL(__imp__sub_82428A38) { Call(ctx, base, sub_824288F8, ctx.r3.u32); }

// Event playback step: at most one playback frame, only while every pending load is settled.
// A stream that ends inside an event ends the playback.
PPC_FUNC_IMPL(__imp__sub_824285C0) {
  const uint32_t stream = LoadU32(base, kPlaybackStream);
  if (stream == 0) return;
  if (Settled(base) && !PlayDueEvents(ctx, base)) {
    EndPlayback(base);
    return;
  }
  if (LoadU32(base, kPlaybackPosition) - stream >= LoadU32(base, kPlaybackLength)) {
    EndPlayback(base);
    return;
  }
  const uint32_t level = DrivenLevel(base);
  if (!Settled(base) || !IsDrivenLevel(ctx, base, level)) {
    RunLoadQueue(ctx, base);
    return;
  }
  if (Call(ctx, base, sub_82427538, 1).u32() != 0) Call(ctx, base, sub_82426EC8);
  StoreU32(base, kPlaybackFrame, LoadU32(base, kPlaybackFrame) + 1);
}

// Clip sweep: r3 = force flag (byte). Clips marked for unloading (and not busy, without force)
// leave the list, give up their movie and playback record, and are left to the collector.
PPC_FUNC_IMPL(__imp__sub_82428458) {
  const bool force = (ctx.r3.u32 & 0xFF) != 0;
  const uint32_t list = LoadU32(base, kLoadedClipList);
  if (list == 0) return;
  for (uint32_t i = LoadU32(base, list + 4); i-- > 0;) {
    const uint32_t count = LoadU32(base, list + 4);
    if (i >= count) break;
    const uint32_t entries = LoadU32(base, list + 8);
    const uint32_t clip = LoadU32(base, entries + 4 * i);
    const uint32_t flags = LoadU32(base, clip + kClipFlags);
    if (((flags & kUnloadStateMask) >> kUnloadStateShift) != kMarkedForUnload) continue;
    if (!force && (flags >> kBusyShift) != 0) continue;
    const uint32_t remaining = count - 1;
    StoreU32(base, list + 4, remaining);
    if (i < remaining) {
      strings::MoveBytes(base, entries + 4 * i, entries + 4 * (i + 1), 4 * (remaining - i));
    }
    StoreU32(base, entries + 4 * remaining, 0);
    StoreU32(base, clip + kClipFlags, LoadU32(base, clip + kClipFlags) & ~kUnloadStateMask);
    const uint32_t playback = LoadU32(base, clip + kClipTimeline);
    const uint32_t slot = playback + kPlaybackMovieSlot;
    const uint32_t movie = LoadU32(base, slot);
    if (movie != 0) StoreU32(base, movie + kMovieState, kMovieUnloaded);
    {
      rex::ppc::GuestStackFrame frame(ctx, base, 8);
      StoreU32(base, frame.local(), 0);
      Call(ctx, base, sub_82429A10, slot, frame.local());
    }
    StoreU32(base, clip + 4, LoadU32(base, clip + 4) & ~kRootCountMask);
    CallVirtualSlot(ctx, base, playback, kSlotTakeReference);
    CallVirtualSlot(ctx, base, playback, kSlotDestroyAtZero);
    const uint32_t still = LoadU32(base, clip + kClipTimeline);
    if (still != 0) CallVirtualSlot(ctx, base, still, kSlotDropReference);
    StoreU32(base, clip + kClipTimeline, 0);
    StoreU8(base, kCollectionRequest, 1);
  }
}
