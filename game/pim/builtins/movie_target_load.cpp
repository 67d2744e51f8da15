// Loading a movie into a clip by name and target path: the movie found or registered by name, a
// clip that already shows a movie replaced by a fresh empty clip in the same place, and the
// placement that records which movie the receiving clip is to show.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using rex::ppc::GuestStackFrame;

namespace {

constexpr uint32_t kEmptyMovieName = 0x82054D6A;  // the name that only empties the target
constexpr uint32_t kPlacementFloat = 0x82D40B30;  // float handed to the placement
constexpr uint32_t kClipObjectSize = 96;
constexpr uint32_t kReplacedKind = 19;
constexpr uint32_t kClipPrevious = 76;
constexpr uint32_t kClipNext = 80;
constexpr uint32_t kClipDepth = 84;  // depth in bits 15-31, other data below
constexpr uint32_t kClipState = 88;
constexpr uint32_t kShowsMovieMask = 0x3000;
constexpr uint32_t kShowsMovie = 0x1000;
constexpr uint32_t kDepthMask = 0xFFFF8000u;
constexpr uint32_t kContentDisplayList = 36;
constexpr uint32_t kClipPlacementWordA = 36;  // addresses handed to the display-list placement
constexpr uint32_t kClipPlacementWordB = 12;
constexpr uint32_t kRootCountOne = 1u << kRootCountShift;

void LinkNeighbours(uint8_t* base, uint32_t clip) {
  const uint32_t previous = LoadU32(base, clip + kClipPrevious);
  const uint32_t next = LoadU32(base, clip + kClipNext);
  if (previous != 0) StoreU32(base, previous + kClipNext, clip);
  if (next != 0) StoreU32(base, next + kClipPrevious, clip);
}

// Places the new clip on its parent's display list where the target was.
void PlaceOnParent(PPCContext& ctx, uint8_t* base, uint32_t clip, uint32_t parent,
                   uint32_t target) {
  GuestStackFrame frame(ctx, base, 0, 5);
  ctx.r3.u64 = LoadU32(base, parent + kClipTimeline) + kContentDisplayList;
  ctx.r4.u64 = clip;
  ctx.r5.u64 = static_cast<uint64_t>(
      static_cast<int64_t>(static_cast<int32_t>(LoadU32(base, target + kClipDepth)) >> 15));
  ctx.r6.u64 = 0;
  ctx.r7.u64 = clip + kClipName;
  ctx.r8.u64 = parent;
  ctx.r9.u64 = 1;
  ctx.r10.u64 = 0xFFFFFFFFFFFFFFFFull;
  ctx.f1.f64 = LoadF32(base, kPlacementFloat);
  StoreU32(base, frame.outgoing_arg(9) + 4, clip + kClipPlacementWordA);
  StoreU32(base, frame.outgoing_arg(10) + 4, clip + kClipPlacementWordB);
  StoreU32(base, frame.outgoing_arg(11) + 4, 0);
  StoreU32(base, frame.outgoing_arg(13) + 4, 0);
  sub_824781C0(ctx, base);
}

// Replaces a clip that shows a placed movie by a fresh empty clip with its name, depth and place;
// the displaced movie's placement goes and the movie is marked displaced. Answers the new clip,
// or the target itself when it has no placement or no block can be had for a new clip.
uint32_t ReplaceClip(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t target) {
  const uint32_t node = FindPlacementNode(base, list, kPlacementClip, target);
  if (node == 0) return target;
  const uint32_t placement = LoadU32(base, node + kNodeValue);
  RaisePlacement(ctx, base, placement);
  const uint32_t shown = LoadU32(base, placement + kPlacementMovie);
  if (LoadU32(base, shown + kMovieLoadState) != kMovieDisplaced) {
    GuestStackFrame frame(ctx, base, 4);
    const uint32_t word = frame.local();
    StoreU32(base, word, node);
    Call(ctx, base, sub_824559E8, list, word);
    StoreU32(base, shown + kMovieLoadState, kMovieDisplaced);
  }
  uint32_t clip = Call(ctx, base, sub_8242B338, ObjectHeap(base), kClipObjectSize).u32();
  if (clip == 0) {
    ReleasePlacement(ctx, base, placement);
    return target;
  }
  const uint32_t parent = LoadU32(base, target + kClipParent);
  Call(ctx, base, sub_82429CE8, clip, kReplacedKind, 0u, parent);
  StoreU32(base, clip + kClipDepth,
           (LoadU32(base, clip + kClipDepth) & ~kDepthMask) |
               (LoadU32(base, target + kClipDepth) & kDepthMask));
  const uint32_t name = LoadU32(base, target + kClipName);
  strings::Raise(base, strings::Str(name));
  const uint32_t old_name = LoadU32(base, clip + kClipName);
  if (old_name != 0) strings::Release(ctx, base, strings::Str(old_name));
  StoreU32(base, clip + kClipName, name);
  StoreU32(base, clip + kClipPrevious, LoadU32(base, target + kClipPrevious));
  StoreU32(base, clip + kClipNext, LoadU32(base, target + kClipNext));
  if (parent != 0) {
    const uint32_t table = CallVirtualSlot(ctx, base, parent, kSlotGetPropertyTable).u32();
    Call(ctx, base, sub_82456ED8, table, target + kClipName, clip);
    Call(ctx, base, sub_824764E8, LoadU32(base, parent + kClipTimeline) + kContentDisplayList,
         target, parent);
    LinkNeighbours(base, clip);
    AddRef(ctx, base, target);
    PlaceOnParent(ctx, base, clip, parent, target);
    StoreU32(base, target + 4, Header(base, target) | kConstructedBit);
    DropRef(ctx, base, parent);
    StoreU32(base, target + kClipParent, 0);
  } else {
    Call(ctx, base, sub_824763E0, target);
    LinkNeighbours(base, clip);
  }
  AddRef(ctx, base, clip);
  StoreU32(base, target + 4, (Header(base, target) & ~kRootCountMask) | kRootCountOne);
  ReleasePlacement(ctx, base, placement);
  return clip;
}

}  // namespace

// Load a movie into a clip: r3 = placement list, r4 = movie name word, r5 = target path word
// passed by value.
PPC_FUNC_IMPL(__imp__sub_82454200) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t name_word = ctx.r4.u32;
  const uint32_t path_word = ctx.r5.u32;
  const uint32_t level0 = Call(ctx, base, sub_82427818, 0u).u32();
  const uint32_t target =
      Call(ctx, base, sub_82438B68, kInterpreterContext, level0, 0u, path_word, 1u, 1u, 0u).u32();
  if (target != 0 && IsClip(base, target)) {
    GuestStackFrame frame(ctx, base, 4);
    const uint32_t movie_word = frame.local();
    StoreU32(base, movie_word, 0);
    bool empty_name = false;
    {
      TempString builtin(ctx, base, kEmptyMovieName);
      empty_name = SameString(base, strings::StringOf(base, strings::Ref(builtin.slot())).address(),
                              LoadU32(base, name_word));
    }
    const uint32_t registry = LoadU32(base, kLoadedMovieRegistry);
    if (!empty_name) {
      Call(ctx, base, sub_82452F00, movie_word, registry, name_word);
      if (LoadU32(base, movie_word) != 0) {
        ByValue kept(ctx, base, LoadU32(base, movie_word));
        Call(ctx, base, sub_824536A0, list, kept.word());
      } else {
        Call(ctx, base, sub_82452F90, movie_word, registry, name_word);
      }
    }
    Call(ctx, base, sub_8247B560, target, 1u);
    uint32_t receiver = target;
    if ((LoadU32(base, target + kClipState) & kShowsMovieMask) == kShowsMovie) {
      receiver = ReplaceClip(ctx, base, list, target);
    }
    StoreU32(base, receiver + kClipTimeline, 0);
    StoreU32(base, receiver + 4,
             (Header(base, receiver) & ~kKindMask) | kReplacedKind | kConstructedBit);
    const uint32_t node = FindPlacementNode(base, list, kPlacementClip, receiver);
    if (node != 0) {
      GuestStackFrame node_frame(ctx, base, 4);
      const uint32_t word = node_frame.local();
      StoreU32(base, word, node);
      Call(ctx, base, sub_824559E8, list, word);
    }
    const uint32_t movie = LoadU32(base, movie_word);
    if (movie != 0) PushPlacement(ctx, base, list, movie, receiver);
    Call(ctx, base, sub_821ACAE0, movie_word);
  }
  strings::Release(ctx, base, strings::Str(LoadU32(base, path_word)));
}
