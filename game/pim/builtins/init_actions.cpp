// Init actions of characters: the blocks of action code in frame 0 that run once before a
// character is first placed, found in the placing movie or, for an imported character, in its
// source movie through the export table; the marked exports' actions; and two definition lookups
// and the display-list clear slot of content records.
#include <cstring>

#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kFrameCount = 0;  // s32, from a definition or a sprite's timeline
constexpr uint32_t kFrames = 4;      // 8-byte frames: s32 tag count, tag array
constexpr uint32_t kPlaceTag = 3;
constexpr uint32_t kInitActionTag = 8;
constexpr uint32_t kTagType = 0;
constexpr uint32_t kInitActionIndex = 4;  // s32, negated once run
constexpr uint32_t kInitActionCode = 8;
constexpr uint32_t kPlacedIndex = 12;   // s32, -1 for none
constexpr uint32_t kOwnCharacter = 12;  // timeline record word: the clip's MovieCharacter
constexpr uint32_t kExportMarker = 0x82055684;
constexpr uint32_t kImportIndexMask = 0x0FFFFFFF;
constexpr uint32_t kContentDisplayList = 36;

int32_t S32(const uint8_t* base, uint32_t at) { return static_cast<int32_t>(LoadU32(base, at)); }

// Calls `visit` with every tag of frame 0 of a definition (the count read again after each tag)
// until it answers true.
template <typename Visit>
void ForFrameZeroTags(const uint8_t* base, uint32_t definition, Visit visit) {
  if (S32(base, definition + kFrameCount) <= 0) return;
  const uint32_t frame = LoadU32(base, definition + kFrames);
  for (int32_t i = 0; i < S32(base, frame); ++i) {
    if (visit(LoadU32(base, LoadU32(base, frame + 4) + 4 * static_cast<uint32_t>(i)))) return;
  }
}

// The first init-action tag of frame 0 for a character index, or 0.
uint32_t InitActionTag(const uint8_t* base, uint32_t definition, int32_t id) {
  uint32_t found = 0;
  ForFrameZeroTags(base, definition, [&](uint32_t tag) {
    if (LoadU32(base, tag + kTagType) == kInitActionTag &&
        S32(base, tag + kInitActionIndex) == id) {
      found = tag;
    }
    return found != 0;
  });
  return found;
}

uint32_t SourceRoot(const uint8_t* base, uint32_t import_entry) {
  const uint32_t movie = LoadU32(base, import_entry + kImportMovie);
  return movie == 0 ? 0 : LoadU32(base, movie + kMovieRoot);
}

// The index of the first entry whose word equals `key`, or -1.
uint32_t Search(const uint8_t* base, uint32_t count_at, uint32_t table_at, uint32_t stride,
                uint32_t offset, uint32_t key) {
  for (int32_t i = 0; i < S32(base, count_at); ++i) {
    if (LoadU32(base, LoadU32(base, table_at) + stride * static_cast<uint32_t>(i) + offset) ==
        key) {
      return static_cast<uint32_t>(i);
    }
  }
  return 0xFFFFFFFFu;
}

}  // namespace

// Before a character is placed: r3 = definition of the placing clip's movie, r4 = clip, r5 =
// character index.
PPC_FUNC_IMPL(__imp__sub_82461CD0) {
  uint32_t movie = ctx.r3.u32;
  const uint32_t clip = ctx.r4.u32;
  const int32_t id = ctx.r5.s32;
  const uint32_t d = movie;
  int32_t run = id;
  uint32_t scanned =
      LoadU32(base, LoadU32(base, clip + kClipTimeline) + kOwnCharacter) + kDefinitionOffset;
  if (S32(base, d + kImportCount) > 0) {
    const uint32_t h = Search(base, d + kImportCount, d + kImportTable, kImportEntrySize,
                              kImportSlot, static_cast<uint32_t>(id));
    if (h != 0xFFFFFFFFu) {
      const int32_t f = Call(ctx, base, sub_824604A8, d, h).s32();
      const uint32_t entry = LoadU32(base, d + kImportTable) + kImportEntrySize * h;
      const uint32_t source = SourceRoot(base, entry) + kDefinitionOffset;
      // An export index outside the source's characters is treated as no export at all.
      if (f < 0 || f >= S32(base, source + kCharacterCount)) {
        run = -1;
      } else {
        movie = source;
        scanned =
            LoadU32(base, LoadU32(base, source + kCharacterTable) + 4 * static_cast<uint32_t>(f)) +
            kDefinitionOffset;
        run = f;
      }
    }
  }
  ForFrameZeroTags(base, scanned, [&](uint32_t tag) {
    if (LoadU32(base, tag + kTagType) == kPlaceTag && S32(base, tag + kPlacedIndex) != -1) {
      Call(ctx, base, sub_82460538, movie, clip, LoadU32(base, tag + kPlacedIndex));
    }
    return false;
  });
  if (run != -1) Call(ctx, base, sub_82460538, movie, clip, run);
}

// One character's init action, once: r3 = definition, r4 = clip, r5 = character index.
PPC_FUNC_IMPL(__imp__sub_82460538) {
  const uint32_t d = ctx.r3.u32;
  const uint32_t clip = ctx.r4.u32;
  const int32_t id = ctx.r5.s32;
  const uint32_t tag = InitActionTag(base, d, id);
  if (tag == 0) return;
  Call(ctx, base, sub_8245F608, d, clip);
  RunScriptCode(ctx, base, LoadU32(base, tag + kInitActionCode), clip);
  StoreU32(base, tag + kInitActionIndex, 0u - static_cast<uint32_t>(id));
}

// The init actions of the marked exports, once each: r3 = definition, r4 = clip. The first export
// already handled ends the walk.
PPC_FUNC_IMPL(__imp__sub_8245F608) {
  const uint32_t d = ctx.r3.u32;
  const uint32_t clip = ctx.r4.u32;
  for (int32_t i = 0; i < S32(base, d + kPairCount); ++i) {
    const uint32_t entry =
        LoadU32(base, d + kPairTable) + kPairEntrySize * static_cast<uint32_t>(i);
    const int32_t id = S32(base, entry + kPairWord);
    if (id < 0) return;
    const char* name = reinterpret_cast<const char*>(GuestToHost(base, LoadU32(base, entry)));
    const char* marker = reinterpret_cast<const char*>(GuestToHost(base, kExportMarker));
    if (std::strstr(name, marker) == nullptr) continue;
    const uint32_t tag = InitActionTag(base, d, id);
    if (tag != 0) RunScriptCode(ctx, base, LoadU32(base, tag + kInitActionCode), clip);
    StoreU32(base, entry + kPairWord, 0u - static_cast<uint32_t>(id));
  }
}

// The source movie's character of an import: r3 = definition, r4 = import index; -1 when the
// source exports no such name.
PPC_FUNC_IMPL(__imp__sub_824604A8) {
  const uint32_t d = ctx.r3.u32;
  const uint32_t entry =
      LoadU32(base, d + kImportTable) + kImportEntrySize * (ctx.r4.u32 & kImportIndexMask);
  const uint32_t source = SourceRoot(base, entry);
  int32_t index = -1;
  if (source != 0) {
    const uint32_t s = source + kDefinitionOffset;
    for (int32_t i = 0; i < S32(base, s + kPairCount); ++i) {
      const uint32_t pair =
          LoadU32(base, s + kPairTable) + kPairEntrySize * static_cast<uint32_t>(i);
      if (CompareTexts(base, LoadU32(base, entry + kImportSymbolName), LoadU32(base, pair)) == 0) {
        index = S32(base, pair + kPairWord);
        break;
      }
    }
  }
  ctx.r3.u64 = static_cast<uint32_t>(index);
}

// The first character slot holding a word: r3 = definition, r4 = word; -1 when none.
PPC_FUNC_IMPL(__imp__sub_8245F428) {
  const uint32_t d = ctx.r3.u32;
  ctx.r3.u64 = Search(base, d + kCharacterCount, d + kCharacterTable, 4, 0, ctx.r4.u32);
}

// The first import filling a character slot: r3 = definition, r4 = slot; -1 when none.
PPC_FUNC_IMPL(__imp__sub_8245F468) {
  const uint32_t d = ctx.r3.u32;
  ctx.r3.u64 =
      Search(base, d + kImportCount, d + kImportTable, kImportEntrySize, kImportSlot, ctx.r4.u32);
}

// Display-list clear slot of a content record: r3 = record.
PPC_FUNC_IMPL(__imp__sub_8245F4B0) {
  Call(ctx, base, sub_82477390, ctx.r3.u32 + kContentDisplayList, 0u);
}
