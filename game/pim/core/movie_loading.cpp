// Movie loading entries: the loader that parses a movie's two blocks into its record, requests
// and forgetting by name, the record of a name and the unloaded test.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kMovieStateWord = 8;
constexpr uint32_t kMovieUnloaded = 4;

// Drops the reference a by-value record word holds.
void DropReference(PPCContext& ctx, uint8_t* base, uint32_t word) {
  const uint32_t record = LoadU32(base, word);
  if (record != 0 && Call(ctx, base, sub_82452CF0, record).u32() == 0) {
    Call(ctx, base, sub_82452E18, record);
  }
}

}  // namespace

// Load a movie: r3 = by-value record reference, r4 = movie data, r5 = constant file, r6 = source.
PPC_FUNC_IMPL(__imp__sub_824277A0) {
  const uint32_t reference = ctx.r3.u32;
  const uint32_t data = ctx.r4.u32;
  const uint32_t constants = ctx.r5.u32;
  const uint32_t source = ctx.r6.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t copy = frame.local();
  const uint32_t record = LoadU32(base, reference);
  StoreU32(base, copy, record);
  if (record != 0) Call(ctx, base, sub_82452CD8, record);
  Call(ctx, base, sub_824532A8, LoadU32(base, kLoadedMovieRegistry), copy, data, constants, source);
  DropReference(ctx, base, reference);
}

// Request a movie by name into a target: r3 = movie name, r4 = target name.
PPC_FUNC_IMPL(__imp__sub_82426D00) {
  const uint32_t movie_name = ctx.r3.u32;
  const uint32_t target_name = ctx.r4.u32;
  builtins::TempString movie(ctx, base, movie_name);
  builtins::TempString target(ctx, base, target_name);
  StoreU8(base, kMovieRequestFlag, 0);
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t by_value = frame.local();  // the request releases this copy
  const strings::Str s = strings::StringOf(base, strings::Ref(target.slot()));
  strings::Raise(base, s);
  kStringOf.Store(base, strings::Ref(by_value), s);
  Call(ctx, base, sub_82454200, LoadU32(base, kMoviePlacementList), movie.slot(), by_value);
}

// Forget a movie by name.
PPC_FUNC_IMPL(__imp__sub_82426E58) {
  builtins::TempString name(ctx, base, ctx.r3.u32);
  Call(ctx, base, sub_82453358, LoadU32(base, kLoadedMovieRegistry), name.slot());
}

// Record of a name: r3 = out-word (a new reference), r4 = movie name; answers the out-word.
PPC_FUNC_IMPL(__imp__sub_824278E0) {
  const uint32_t out = ctx.r3.u32;
  {
    builtins::TempString name(ctx, base, ctx.r4.u32);
    Call(ctx, base, sub_82452F90, out, LoadU32(base, kLoadedMovieRegistry), name.slot());
  }
  ctx.r3.u64 = out;
}

// Movie unloaded: r3 = by-value record reference (consumed); 1 when its state is 4.
PPC_FUNC_IMPL(__imp__sub_82427960) {
  const uint32_t reference = ctx.r3.u32;
  const uint32_t record = LoadU32(base, reference);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t answer = LoadU32(base, record + kMovieStateWord) == kMovieUnloaded ? 1 : 0;
  DropReference(ctx, base, reference);
  ctx.r3.u64 = answer;
}
