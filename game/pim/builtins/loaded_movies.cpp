// Loaded-movie records: their counts, names compared without letter case and with either slash,
// the lookups by name in the registry, teardown, and the placement list that says which clip
// shows which movie.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using rex::ppc::CallAddress;
using rex::ppc::GuestStackFrame;

namespace {

uint32_t Registry(const uint8_t* base) { return LoadU32(base, kLoadedMovieRegistry); }
uint32_t NameString(const uint8_t* base, uint32_t record) {
  return LoadU32(base, record + kMovieName);
}

void FreeBlock(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t size) {
  Call(ctx, base, sub_8242BCD0, GeneralHeap(base), block, size);
}

bool Usable(const uint8_t* base, uint32_t record) {
  const uint32_t state = LoadU32(base, record + kMovieLoadState);
  return state == kMovieReady || state == kMovieDisplaced;
}

uint8_t Fold(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  return c == '\\' ? '/' : c;
}

// Pushes a node holding the word's value at the head of a list; a failed block leaves the list
// and the reference as they were.
void PushNode(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t value, bool raise) {
  const uint32_t node = Call(ctx, base, sub_8242BB48, GeneralHeap(base), kListNodeSize).u32();
  if (node == 0) return;
  StoreU32(base, node + kNodeValue, value);
  if (raise && value != 0) Call(ctx, base, sub_82452CD8, value + kPlacementCount);
  StoreU32(base, node + kNodeNext, LoadU32(base, list));
  StoreU32(base, list, node);
}

}  // namespace

// Counts: r3 = address of a u32 count; the new count.
PPC_FUNC_IMPL(__imp__sub_82452CD8) {
  const uint32_t count = LoadU32(base, ctx.r3.u32) + 1;
  StoreU32(base, ctx.r3.u32, count);
  ctx.r3.u64 = count;
}
PPC_FUNC_IMPL(__imp__sub_82452D08) { __imp__sub_82452CD8(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_82452CF0) {
  const uint32_t count = LoadU32(base, ctx.r3.u32) - 1;
  StoreU32(base, ctx.r3.u32, count);
  ctx.r3.u64 = count;
}
PPC_FUNC_IMPL(__imp__sub_82452D20) { __imp__sub_82452CF0(ctx, base); }

// Destroy a record whose count reached zero: r3 = record or 0.
PPC_FUNC_IMPL(__imp__sub_82452E18) {
  const uint32_t record = ctx.r3.u32;
  if (record == 0) return;
  Call(ctx, base, sub_82454BA8, record);
  FreeBlock(ctx, base, record, kLoadedMovieSize);
}

// Name comparison: r3, r4 = characters. Letter case and backslash against slash are ignored.
PPC_FUNC_IMPL(__imp__sub_82452BB8) {
  const uint32_t a = ctx.r3.u32;
  const uint32_t b = ctx.r4.u32;
  uint32_t equal = 0;
  if (a != 0 && b != 0) {
    const uint32_t length = strings::TextLength(base, a);
    equal = length == strings::TextLength(base, b) ? 1 : 0;
    for (uint32_t i = 0; equal != 0 && i < length; ++i) {
      const uint8_t x = LoadU8(base, a + i);
      const uint8_t y = LoadU8(base, b + i);
      if (x != y && Fold(x) != Fold(y)) equal = 0;
    }
  }
  ctx.r3.u64 = equal;
}

// Find by name: r3 = out word, r4 = registry, r5 = name word. The record gets one count.
PPC_FUNC_IMPL(__imp__sub_82452E60) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t wanted = LoadU32(base, ctx.r5.u32) + kStringText;
  uint32_t found = 0;
  for (uint32_t node = LoadU32(base, ctx.r4.u32); node != 0;
       node = LoadU32(base, node + kNodeNext)) {
    const uint32_t record = LoadU32(base, node + kNodeValue);
    if (Call(ctx, base, sub_82452BB8, NameString(base, record) + kStringText, wanted).u8() != 0) {
      found = record;
      break;
    }
  }
  StoreU32(base, out, found);
  if (found != 0) RaiseMovie(ctx, base, found);
  ctx.r3.u64 = out;
}

// Find a usable movie by name: as the find, 0 unless the movie is ready or displaced.
PPC_FUNC_IMPL(__imp__sub_82452F00) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t registry = ctx.r4.u32;
  const uint32_t name = ctx.r5.u32;
  GuestStackFrame frame(ctx, base, 4);
  const uint32_t local = frame.local();
  Call(ctx, base, sub_82452E60, local, registry, name);
  const uint32_t record = LoadU32(base, local);
  const bool usable = record != 0 && Usable(base, record);
  StoreU32(base, out, usable ? record : 0);
  if (usable) RaiseMovie(ctx, base, record);
  ReleaseMovie(ctx, base, record);
  ctx.r3.u64 = out;
}

// Find or create by name: a new record is named, registered at the head, and the caller's
// reference is its only count. A failed block answers 0 and registers nothing.
PPC_FUNC_IMPL(__imp__sub_82452F90) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t registry = ctx.r4.u32;
  const uint32_t name = ctx.r5.u32;
  GuestStackFrame frame(ctx, base, 4);
  const uint32_t local = frame.local();
  Call(ctx, base, sub_82452E60, local, registry, name);
  uint32_t record = LoadU32(base, local);
  if (record != 0) {
    StoreU32(base, out, record);
    RaiseMovie(ctx, base, record);
    ReleaseMovie(ctx, base, record);
    ctx.r3.u64 = out;
    return;
  }
  record = Call(ctx, base, sub_8242BB48, GeneralHeap(base), kLoadedMovieSize).u32();
  if (record == 0) {
    StoreU32(base, out, 0);
    ctx.r3.u64 = out;
    return;
  }
  const strings::Str string(LoadU32(base, name));
  StoreU32(base, record + kMovieRefCount, 0);
  StoreU32(base, record + kMovieName, string.address());
  strings::Raise(base, string);
  StoreU32(base, record + kMovieLoadState, kMovieNamed);
  StoreU32(base, record + kMovieDataBlock, 0);
  StoreU32(base, record + kMovieRoot, 0);
  StoreU32(base, record + kMovieFileRecord, 0);
  StoreU32(base, local, record);
  Call(ctx, base, sub_82454988, registry, local);
  StoreU32(base, out, record);
  RaiseMovie(ctx, base, record);
  ctx.r3.u64 = out;
}

// Unlink the first node holding a value: r3 = the list's head word, r4 = value.
PPC_FUNC_IMPL(__imp__sub_82452D38) {
  const uint32_t value = ctx.r4.u32;
  for (uint32_t link = ctx.r3.u32; LoadU32(base, link) != 0;
       link = LoadU32(base, link) + kNodeNext) {
    const uint32_t node = LoadU32(base, link);
    if (LoadU32(base, node + kNodeValue) == value) {
      StoreU32(base, link, LoadU32(base, node + kNodeNext));
      FreeBlock(ctx, base, node, kListNodeSize);
      return;
    }
  }
}

// Teardown of a record's contents: r3 = record. The caller frees the 24 bytes.
PPC_FUNC_IMPL(__imp__sub_82454BA8) {
  const uint32_t record = ctx.r3.u32;
  Call(ctx, base, sub_82452D38, Registry(base), record);
  const uint32_t state = LoadU32(base, record + kMovieLoadState);
  if (state >= kMovieParsed && state <= kMovieDisplaced) {
    Call(ctx, base, sub_82461060, LoadU32(base, record + kMovieRoot) + kDefinitionOffset,
         LoadU32(base, record + kMovieDataBlock));
    CallAddress(ctx, base, LoadU32(base, kHostReleaseFile),
                LoadU32(base, record + kMovieFileRecord));
  }
  strings::Release(ctx, base, strings::Str(NameString(base, record)));
}

// Construct a placement: r3 = 16-byte block, r4 = movie reference word passed by value, r5 =
// clip.
PPC_FUNC_IMPL(__imp__sub_82455130) {
  const uint32_t placement = ctx.r3.u32;
  const uint32_t movie = LoadU32(base, ctx.r4.u32);
  const uint32_t clip = ctx.r5.u32;
  StoreU32(base, placement + kPlacementCount, 0);
  StoreU32(base, placement + kPlacementMovie, movie);
  if (movie != 0) RaiseMovie(ctx, base, movie);
  StoreU32(base, placement + kPlacementClip, clip);
  StoreU8(base, placement + kPlacementFlag, 0);
  ReleaseMovie(ctx, base, movie);
  ctx.r3.u64 = placement;
}

// Push a counted node: r3 = list, r4 = word holding the reference.
PPC_FUNC_IMPL(__imp__sub_82455960) {
  PushNode(ctx, base, ctx.r3.u32, LoadU32(base, ctx.r4.u32), true);
}
// Push a node that takes over the caller's reference (or holds an uncounted one).
PPC_FUNC_IMPL(__imp__sub_82454988) {
  PushNode(ctx, base, ctx.r3.u32, LoadU32(base, ctx.r4.u32), false);
}

// Remove a node: r3 = list, r4 = word holding the node. Its placement loses one count.
PPC_FUNC_IMPL(__imp__sub_824559E8) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = LoadU32(base, ctx.r4.u32);
  if (node == LoadU32(base, list)) {
    Call(ctx, base, sub_8242ADE0, list);
    return;
  }
  for (uint32_t link = list; LoadU32(base, link) != 0; link = LoadU32(base, link) + kNodeNext) {
    if (LoadU32(base, link) != node) continue;
    StoreU32(base, link, LoadU32(base, node + kNodeNext));
    const uint32_t placement = LoadU32(base, node + kNodeValue);
    if (Call(ctx, base, sub_82452D20, placement + kPlacementCount).u32() == 0) {
      Call(ctx, base, sub_82453628, placement);
    }
    FreeBlock(ctx, base, node, kListNodeSize);
    return;
  }
}

// Remove the placement of a clip: r3 = placement list, r4 = clip.
PPC_FUNC_IMPL(__imp__sub_82454900) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = FindPlacementNode(base, list, kPlacementClip, ctx.r4.u32);
  if (node == 0) return;
  GuestStackFrame frame(ctx, base, 4);
  StoreU32(base, frame.local(), node);
  Call(ctx, base, sub_824559E8, list, frame.local());
}

// The node showing a movie: r3 = out word, r4 = list, r5 = movie reference word by value.
PPC_FUNC_IMPL(__imp__sub_824551D8) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t movie = LoadU32(base, ctx.r5.u32);
  StoreU32(base, out, FindPlacementNode(base, ctx.r4.u32, kPlacementMovie, movie));
  ReleaseMovie(ctx, base, movie);
  ctx.r3.u64 = out;
}

// Whether a placed movie imports a movie: r3 = placement list, r4 = movie reference word by
// value.
PPC_FUNC_IMPL(__imp__sub_824552C8) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t movie = LoadU32(base, ctx.r4.u32);
  uint32_t imported = 0;
  GuestStackFrame frame(ctx, base, 4);
  for (uint32_t node = LoadU32(base, list); node != 0 && imported == 0;
       node = LoadU32(base, node + kNodeNext)) {
    StoreU32(base, frame.local(), movie);
    if (movie != 0) RaiseMovie(ctx, base, movie);
    const uint32_t placed = LoadU32(base, LoadU32(base, node + kNodeValue) + kPlacementMovie);
    imported = Call(ctx, base, sub_82454F88, placed, frame.local()).u32();
  }
  ReleaseMovie(ctx, base, movie);
  ctx.r3.u64 = imported;
}

// Destroy a placement whose count reached zero: r3 = placement or 0.
PPC_FUNC_IMPL(__imp__sub_82453628) {
  const uint32_t placement = ctx.r3.u32;
  if (placement == 0) return;
  ReleaseMovie(ctx, base, LoadU32(base, placement + kPlacementMovie));
  FreeBlock(ctx, base, placement, kMoviePlacementSize);
}

// Keep a movie in the placement list's vector once: r3 = list, r4 = movie reference word by
// value.
PPC_FUNC_IMPL(__imp__sub_824536A0) {
  const uint32_t vector = ctx.r3.u32 + kPlacementKeptMovies;
  const uint32_t by_value = ctx.r4.u32;
  const uint32_t movie = LoadU32(base, by_value);
  const uint32_t data = LoadU32(base, vector + kVectorData);
  const uint32_t size = LoadU32(base, vector + kVectorSize);
  bool kept = false;
  for (uint32_t i = 0; i < size && !kept; ++i) kept = LoadU32(base, data + 4 * i) == movie;
  if (!kept) {
    GuestStackFrame frame(ctx, base, 12);
    StoreU32(base, frame.local(0), by_value);
    StoreU32(base, frame.local(4), by_value + 4);
    StoreU32(base, frame.local(8), data + 4 * size);
    Call(ctx, base, sub_824557C8, vector, frame.local(0), frame.local(4), frame.local(8));
  }
  ReleaseMovie(ctx, base, movie);
}

// Whether a movie imports another: r3 = movie X, r4 = movie reference word M by value. Import
// names are compared exactly.
PPC_FUNC_IMPL(__imp__sub_82454F88) {
  const uint32_t root = LoadU32(base, ctx.r3.u32 + kMovieRoot);
  const uint32_t movie = LoadU32(base, ctx.r4.u32);
  const uint32_t definition = root + kDefinitionOffset;
  uint32_t found = 0;
  for (int32_t j = 0;
       found == 0 && j < static_cast<int32_t>(LoadU32(base, definition + kImportCount)); ++j) {
    const uint32_t entry =
        LoadU32(base, definition + kImportTable) + kImportEntrySize * static_cast<uint32_t>(j);
    TempString name(ctx, base, LoadU32(base, entry + kImportMovieName));
    if (SameString(base, strings::StringOf(base, strings::Ref(name.slot())).address(),
                   NameString(base, movie))) {
      found = 1;
    }
  }
  ReleaseMovie(ctx, base, movie);
  ctx.r3.u64 = found;
}
