// The timeline record of a clip that shows a loaded movie: the clip timeline with a counted
// reference to the movie's record, its destruction, the script version taken from the movie
// data, and the clear-references slot of timeline records.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kRootTimelineClass = 0x82055790;
constexpr uint32_t kVersionMark = 8;  // byte of the data block: ':' then the version digit
constexpr int32_t kDefaultScriptVersion = 6;

}  // namespace

// Construct: r3 = 56-byte block, r4 = movie reference word by value.
PPC_FUNC_IMPL(__imp__sub_82461658) {
  const uint32_t timeline = ctx.r3.u32;
  const uint32_t by_value = ctx.r4.u32;
  Call(ctx, base, sub_8246C580, timeline);
  StoreU32(base, timeline, kRootTimelineClass);
  StoreU32(base, timeline + kRootTimelineMovie, 0);
  StoreU32(base, timeline + kRootTimelineReserved, 0);
  Call(ctx, base, sub_82429A10, timeline + kRootTimelineMovie, by_value);
  const uint32_t movie = LoadU32(base, by_value);
  StoreU32(base, timeline + kRootTimelineRoot, movie == 0 ? 0 : LoadU32(base, movie + kMovieRoot));
  ReleaseMovie(ctx, base, movie);
  ctx.r3.u64 = timeline;
}

// Destructor body: r3 = timeline. The movie reference goes; the base body answers.
PPC_FUNC_IMPL(__imp__sub_824616E8) {
  const uint32_t timeline = ctx.r3.u32;
  StoreU32(base, timeline, kRootTimelineClass);
  ReleaseMovie(ctx, base, LoadU32(base, timeline + kRootTimelineMovie));
  ctx.r3.u64 = Call(ctx, base, sub_8246C688, timeline).u64();
}

// Script version of the movie shown: r3 = timeline. ":<digit>" in the data block, 6 otherwise.
PPC_FUNC_IMPL(__imp__sub_8245FC90) {
  const uint32_t data =
      LoadU32(base, LoadU32(base, ctx.r3.u32 + kRootTimelineMovie) + kMovieDataBlock);
  int32_t version = kDefaultScriptVersion;
  if (LoadU8(base, data + kVersionMark) == ':') {
    version = static_cast<int8_t>(LoadU8(base, data + kVersionMark + 1)) - '0';
  }
  ctx.r3.u64 = static_cast<uint32_t>(version);
}

// Clear references of a timeline record: r3 = timeline.
PPC_FUNC_IMPL(__imp__sub_82461F80) {
  const uint32_t timeline = ctx.r3.u32;
  const uint32_t table = LoadU32(base, timeline + kTimelineMembers);
  if (table != 0) Call(ctx, base, sub_82455BD0, table);
  StoreU8(base, timeline + kTimelineClearedFlag, 1);
}
