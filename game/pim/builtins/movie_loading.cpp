// Movies from request to display: the load-state advance that asks the host for named movies and
// promotes parsed ones once their imports are usable, unloading by name, the per-tick step that
// attaches ready movies to the clips they were loaded into, and the rebinding of a clip.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using rex::ppc::CallAddress;
using rex::ppc::GuestStackFrame;

namespace {

// Codes of the load-event pairs (kept in the name-code vector whose address is the word at
// kLoadStateTable while the event playback word kEventPlayback is set).
constexpr uint32_t kMovieReadyEvent = 2;
constexpr uint32_t kOtherAllowedEvent = 3;
constexpr uint32_t kAttachMessageCode = 6;
constexpr uint32_t kPlacedClipKind = 18;

uint32_t Registry(const uint8_t* base) { return LoadU32(base, kLoadedMovieRegistry); }
uint32_t PlacementList(const uint8_t* base) { return LoadU32(base, kMoviePlacementList); }
uint32_t NameText(const uint8_t* base, uint32_t object) {
  return LoadU32(base, object + kMovieName) + kStringText;
}
uint32_t Definition(const uint8_t* base, uint32_t movie) {
  return LoadU32(base, movie + kMovieRoot) + kDefinitionOffset;
}
uint32_t ImportName(const uint8_t* base, uint32_t definition, int32_t j) {
  return LoadU32(base, LoadU32(base, definition + kImportTable) +
                           kImportEntrySize * static_cast<uint32_t>(j) + kImportMovieName);
}

// The record of a name in the registry with one count, or 0.
uint32_t Find(PPCContext& ctx, uint8_t* base, uint32_t registry, uint32_t name_word) {
  GuestStackFrame frame(ctx, base, 4);
  Call(ctx, base, sub_82452E60, frame.local(), registry, name_word);
  return LoadU32(base, frame.local());
}

// An empty vector with its inline room, on a frame.
void EmptyVector(uint8_t* base, uint32_t vector, uint32_t element) {
  StoreU32(base, vector + kVectorSize, 0);
  StoreU32(base, vector + kVectorCapacity, 2);
  StoreU32(base, vector + kVectorData, vector + kVectorInline);
  for (uint32_t at = 0; at < 2 * element; at += 4) StoreU32(base, vector + kVectorInline + at, 0);
}

// Attaches a ready movie to the clip of a placement: a root timeline instance becomes the clip's
// content and the clip ticks once. False when there is no block for the instance.
bool Attach(PPCContext& ctx, uint8_t* base, uint32_t movie, uint32_t placement) {
  const uint32_t instance =
      Call(ctx, base, sub_8242BB48, GeneralHeap(base), kMovieRootTimelineSize).u32();
  if (instance == 0) return false;
  {
    ByValue movie_word(ctx, base, movie);
    Call(ctx, base, sub_82461658, instance, movie_word.word());
  }
  const uint32_t clip = LoadU32(base, placement + kPlacementClip);
  if (LoadU32(base, kScriptVersion) == 0) {
    Call(ctx, base, sub_82427268, Call(ctx, base, sub_8245FC90, instance).u32());
  }
  Call(ctx, base, sub_8247B560, clip, 1u);
  StoreU32(base, clip + kClipTimeline, instance);
  StoreU32(base, clip + 4, (Header(base, clip) & ~kKindMask) | kPlacedClipKind | kConstructedBit);
  StoreU32(base, instance + kTimelineFrame, 0xFFFFFFFFu);
  StoreU32(base, instance + 28, LoadU32(base, instance + 28) | 0x80);
  Call(ctx, base, sub_8247C6C0, clip);
  StoreU8(base, placement + kPlacementFlag, 1);
  const uint32_t attached = LoadU32(base, kHostMovieAttached);
  if (attached != 0) {
    CallAddress(ctx, base, attached, NameText(base, movie),
                LoadU32(base, clip + kClipName) + kStringText);
  }
  if (LoadU32(base, kInspectionLinkEnable) != 0) {
    const uint32_t length = LoadU16(base, LoadU32(base, movie + kMovieName) + kStringLength.offset);
    GuestStackFrame frame(ctx, base, length + 6);
    const uint32_t message = frame.local();
    StoreU32(base, message, LoadU32(base, kFrameDriverTimeTotal));
    StoreU8(base, message + 4, kAttachMessageCode);
    strings::MoveBytes(base, message + 5, NameText(base, movie), length + 1);
    CallAddress(ctx, base, LoadU32(base, kHostSendMessage), message, length + 6);
  }
  return true;
}

}  // namespace

// Load-state advance: r3 = registry. Walks again as long as a walk made a movie ready.
PPC_FUNC_IMPL(__imp__sub_82453918) {
  const uint32_t registry = ctx.r3.u32;
  bool promoted = true;
  while (promoted) {
    promoted = false;
    uint32_t position = LoadU32(base, registry);
    while (position != 0) {
      const uint32_t movie = LoadU32(base, position + kNodeValue);
      RaiseMovie(ctx, base, movie);
      for (;;) {
        const uint32_t state = LoadU32(base, movie + kMovieLoadState);
        if (state == kMovieNamed) {
          StoreU32(base, movie + kMovieLoadState, kMovieRequested);
          ByValue request(ctx, base, movie);
          CallAddress(ctx, base, LoadU32(base, kHostRequestLoad), NameText(base, movie),
                      request.word());
        } else if (state == kMovieParsed) {
          ByValue tested(ctx, base, movie);
          if (Call(ctx, base, sub_824530B0, registry, tested.word()).u32() == 0) break;
          StoreU32(base, movie + kMovieLoadState, kMovieReady);
          promoted = true;
          const uint32_t root = LoadU32(base, movie + kMovieRoot);
          Call(ctx, base, sub_8245FCC0, root + kDefinitionOffset, root,
               LoadU32(base, movie + kMovieFileRecord));
          ByValue ready(ctx, base, movie);
          Call(ctx, base, sub_824537C0, ready.word());
        } else {
          break;
        }
        position = LoadU32(base, registry);
      }
      // The next node is read before the visit's reference goes, which may unlink this record.
      const uint32_t next = position == 0 ? 0 : LoadU32(base, position + kNodeNext);
      ReleaseMovie(ctx, base, movie);
      position = next;
    }
  }
}

// Whether every import of a movie is usable: r3 = registry, r4 = movie reference by value.
PPC_FUNC_IMPL(__imp__sub_824530B0) {
  const uint32_t registry = ctx.r3.u32;
  const uint32_t movie = LoadU32(base, ctx.r4.u32);
  const uint32_t d = Definition(base, movie);
  uint32_t ready = 1;
  for (int32_t j = 0; ready != 0 && j < static_cast<int32_t>(LoadU32(base, d + kImportCount));
       ++j) {
    uint32_t imported = 0;
    {
      TempString name(ctx, base, ImportName(base, d, j));
      imported = Find(ctx, base, registry, name.slot());
    }
    const uint32_t state = imported == 0 ? 0 : LoadU32(base, imported + kMovieLoadState);
    if (state != kMovieReady && state != kMovieDisplaced) ready = 0;
    ReleaseMovie(ctx, base, imported);
  }
  ReleaseMovie(ctx, base, movie);
  ctx.r3.u64 = ready;
}

// A movie became ready: r3 = movie reference by value. It is kept for attaching and, while load
// events are recorded, its name is added with the ready code.
PPC_FUNC_IMPL(__imp__sub_824537C0) {
  const uint32_t movie = LoadU32(base, ctx.r3.u32);
  {
    ByValue kept(ctx, base, movie);
    Call(ctx, base, sub_824536A0, PlacementList(base), kept.word());
  }
  if (LoadU32(base, kEventPlayback) != 0) {
    Call(ctx, base, sub_824553E8, LoadU32(base, kLoadStateTable), movie + kMovieName, 1u,
         kOtherAllowedEvent, kMovieReadyEvent);
  }
  ReleaseMovie(ctx, base, movie);
}

// Class-table entry: r3 = object (not read), r4 = movie reference by value.
PPC_FUNC_IMPL(__imp__sub_82453888) {
  const uint32_t movie = LoadU32(base, ctx.r4.u32);
  {
    ByValue copy(ctx, base, movie);
    Call(ctx, base, sub_824537C0, copy.word());
  }
  ReleaseMovie(ctx, base, movie);
}

// Unload by name: r3 = registry, r4 = name word. Gives back the reference a load by name handed
// out, and unloads the imports no placed movie uses.
PPC_FUNC_IMPL(__imp__sub_82453358) {
  const uint32_t registry = ctx.r3.u32;
  const uint32_t movie = Find(ctx, base, registry, ctx.r4.u32);
  if (movie == 0) return;
  const uint32_t state = LoadU32(base, movie + kMovieLoadState);
  if (state == kMovieRequested) {
    const uint32_t file = LoadU32(base, movie + kMovieFileRecord);
    if (file != 0) CallAddress(ctx, base, LoadU32(base, kHostReleaseFile), file);
  } else if (state >= kMovieParsed && state <= kMovieDisplaced) {
    const uint32_t d = Definition(base, movie);
    for (int32_t j = 0; j < static_cast<int32_t>(LoadU32(base, d + kImportCount)); ++j) {
      uint32_t imported = 0;
      {
        TempString name(ctx, base, ImportName(base, d, j));
        imported = Find(ctx, base, registry, name.slot());
      }
      if (imported == 0) continue;
      ByValue tested(ctx, base, imported);
      if (Call(ctx, base, sub_824552C8, PlacementList(base), tested.word()).u32() == 0) {
        TempString name(ctx, base, ImportName(base, d, j));
        Call(ctx, base, sub_82453358, registry, name.slot());
        // The unload gave back the reference of this import entry: the entry lets go of it, so
        // the movie's restore does not release it a second time.
        const uint32_t entry = LoadU32(base, d + kImportTable) +
                               kImportEntrySize * static_cast<uint32_t>(j) + kImportMovie;
        if (LoadU32(base, entry) == imported) StoreU32(base, entry, 0);
      }
      ReleaseMovie(ctx, base, imported);
    }
  }
  Call(ctx, base, sub_82452CF0, movie + kMovieRefCount);
  ReleaseMovie(ctx, base, movie);
}

// Whether a registered movie's import entry holds `movie`.
static bool ImportedByRegistered(const uint8_t* base, uint32_t registry, uint32_t movie) {
  for (uint32_t node = LoadU32(base, registry); node != 0; node = LoadU32(base, node + kNodeNext)) {
    const uint32_t other = LoadU32(base, node + kNodeValue);
    const uint32_t state = LoadU32(base, other + kMovieLoadState);
    if (other == movie || state < kMovieParsed || state > kMovieDisplaced) continue;
    const uint32_t d = Definition(base, other);
    for (int32_t j = 0; j < static_cast<int32_t>(LoadU32(base, d + kImportCount)); ++j) {
      if (LoadU32(base, LoadU32(base, d + kImportTable) +
                            kImportEntrySize * static_cast<uint32_t>(j) + kImportMovie) == movie) {
        return true;
      }
    }
  }
  return false;
}

// Unload everything: r3 = registry. Importers go before the movies they import, so that no
// import entry is left holding a movie already destroyed; with a cycle the first record goes.
PPC_FUNC_IMPL(__imp__sub_824535C0) {
  const uint32_t registry = ctx.r3.u32;
  while (LoadU32(base, registry) != 0) {
    uint32_t chosen = LoadU32(base, registry);
    for (uint32_t node = chosen; node != 0; node = LoadU32(base, node + kNodeNext)) {
      if (!ImportedByRegistered(base, registry, LoadU32(base, node + kNodeValue))) {
        chosen = node;
        break;
      }
    }
    Call(ctx, base, sub_82453358, registry, LoadU32(base, chosen + kNodeValue) + kMovieName);
  }
  Call(ctx, base, sub_8242A668, registry);
}

// Per-tick movie step: r3 = placement list. Every kept movie is attached to the clips of its
// unattached placements; then the kept movies are let go and the stage's queue runs.
PPC_FUNC_IMPL(__imp__sub_82453AB8) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t kept = list + kPlacementKeptMovies;
  Call(ctx, base, sub_82453918, Registry(base));
  const bool recording = LoadU32(base, kEventPlayback) != 0;
  if (recording && Call(ctx, base, sub_8242ABF8, LoadU32(base, kLoadStateTable), kOtherAllowedEvent,
                        kMovieReadyEvent)
                           .u32() == 0) {
    return;
  }
  uint32_t size = LoadU32(base, kept + kVectorSize);
  uint32_t index = 0;
  while (index < LoadU32(base, kept + kVectorSize)) {
    const uint32_t movie = LoadU32(base, LoadU32(base, kept + kVectorData) + 4 * index);
    RaiseMovie(ctx, base, movie);
    bool restart = false;
    for (uint32_t node = LoadU32(base, list); node != 0;) {
      const uint32_t placement = LoadU32(base, node + kNodeValue);
      RaisePlacement(ctx, base, placement);
      if (LoadU32(base, placement + kPlacementMovie) == movie &&
          LoadU8(base, placement + kPlacementFlag) == 0 && Attach(ctx, base, movie, placement) &&
          LoadU32(base, kept + kVectorSize) != size) {
        size = LoadU32(base, kept + kVectorSize);
        index = 0;
        restart = true;
        ReleasePlacement(ctx, base, placement);
        break;
      }
      node = LoadU32(base, node + kNodeNext);
      ReleasePlacement(ctx, base, placement);
    }
    if (!restart) ++index;
    ReleaseMovie(ctx, base, movie);
  }
  if (recording) {
    GuestStackFrame frame(ctx, base, kVectorInline + 2 * kNameCodePairSize);
    EmptyVector(base, frame.local(), kNameCodePairSize);
    Call(ctx, base, sub_82454A00, LoadU32(base, kLoadStateTable), frame.local());
    Call(ctx, base, sub_8242AD28, frame.local());
  }
  if (size >= 1) {
    GuestStackFrame frame(ctx, base, kVectorInline + 8);
    EmptyVector(base, frame.local(), 4);
    Call(ctx, base, sub_82455558, kept, frame.local());
    Call(ctx, base, sub_82461A10, LoadU32(base, kMovieStage));
    Call(ctx, base, sub_8242AC58, frame.local());
  }
}

// Rebind the clip of an old movie to a new movie: r3 = placement list, r4, r5 = old and new movie
// references by value. An old movie without placement only keeps the new one.
PPC_FUNC_IMPL(__imp__sub_82453F40) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t old_movie = LoadU32(base, ctx.r4.u32);
  const uint32_t new_movie = LoadU32(base, ctx.r5.u32);
  {
    ByValue kept(ctx, base, new_movie);
    Call(ctx, base, sub_824536A0, list, kept.word());
  }
  GuestStackFrame frame(ctx, base, 4);
  const uint32_t out = frame.local();
  {
    ByValue shown(ctx, base, old_movie);
    Call(ctx, base, sub_824551D8, out, list, shown.word());
  }
  const uint32_t node = LoadU32(base, out);
  if (node != 0) {
    const uint32_t held = LoadU32(base, node + kNodeValue);
    RaisePlacement(ctx, base, held);
    const uint32_t clip = LoadU32(base, held + kPlacementClip);
    Call(ctx, base, sub_82454900, list, clip);
    PushPlacement(ctx, base, list, new_movie, clip);
    ReleasePlacement(ctx, base, held);
  }
  ReleaseMovie(ctx, base, old_movie);
  ReleaseMovie(ctx, base, new_movie);
}
