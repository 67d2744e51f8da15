// Movie data in place: the parse that turns stored offsets into addresses, asks the host for the
// handles of two character kinds, prepares timelines and binds imports by name; the link that
// binds imported characters and turns character indexes into addresses; and the restore walk
// that puts the data back into its stored form when the movie goes away.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using rex::ppc::CallAddress;
using rex::ppc::GuestStackFrame;

namespace {

// Character kinds and the words of theirs that the parse and the restore touch.
constexpr uint32_t kResourceKind = 1;
constexpr uint32_t kShapeKind = 2;
constexpr uint32_t kListKind = 3;
constexpr uint32_t kTimelineKind = 5;
constexpr uint32_t kHandleKind = 7;
constexpr uint32_t kPairKind = 8;
constexpr uint32_t kSpriteKind = 9;
constexpr uint32_t kEntryListKind = 10;
constexpr uint32_t kResourceHandle = 24;  // kind 1
constexpr uint32_t kHandleWord = 8;       // kind 7
constexpr uint32_t kShapeWords[] = {52, 56};
constexpr uint32_t kListWord = 8;           // kind 3
constexpr uint32_t kListCount = 12;         // kind 3: s32
constexpr uint32_t kListTable = 16;         // kind 3
constexpr uint32_t kPairWords[] = {8, 12};  // kind 8
constexpr uint32_t kTimelineRecord = 8;     // kinds 5 and 9
constexpr uint32_t kEntryCount = 48;        // kind 10: s32
constexpr uint32_t kEntries = 52;           // kind 10
constexpr uint32_t kEntrySize = 56;
constexpr uint32_t kEntryWord = 52;

int32_t CountAt(const uint8_t* base, uint32_t at) {
  return static_cast<int32_t>(LoadU32(base, at));
}

void Relocate(uint8_t* base, uint32_t at, uint32_t block) {
  const uint32_t word = LoadU32(base, at);
  if (word != 0) StoreU32(base, at, word + block);
}
void Unrelocate(uint8_t* base, uint32_t at, uint32_t block) {
  const uint32_t word = LoadU32(base, at);
  if (word != 0) StoreU32(base, at, word - block);
}

uint32_t Slot(const uint8_t* base, uint32_t definition, int32_t k) {
  return LoadU32(base, definition + kCharacterTable) + 4 * static_cast<uint32_t>(k);
}
uint32_t ImportEntry(const uint8_t* base, uint32_t definition, int32_t j) {
  return LoadU32(base, definition + kImportTable) + kImportEntrySize * static_cast<uint32_t>(j);
}

// The smallest slot whose character is at `address`, or -1.
uint32_t IndexOf(const uint8_t* base, uint32_t definition, uint32_t address) {
  for (int32_t i = 0; i < CountAt(base, definition + kCharacterCount); ++i) {
    if (LoadU32(base, Slot(base, definition, i)) == address) return static_cast<uint32_t>(i);
  }
  return 0xFFFFFFFFu;
}
void ToIndex(uint8_t* base, uint32_t definition, uint32_t at) {
  StoreU32(base, at, IndexOf(base, definition, LoadU32(base, at)));
}

// Whether a slot number from the movie data names a slot of the character table.
bool InTable(const uint8_t* base, uint32_t definition, int32_t k) {
  return k >= 0 && k < CountAt(base, definition + kCharacterCount);
}

bool Imported(const uint8_t* base, uint32_t definition, int32_t k) {
  for (int32_t j = 0; j < CountAt(base, definition + kImportCount); ++j) {
    if (CountAt(base, ImportEntry(base, definition, j) + kImportSlot) == k) return true;
  }
  return false;
}

uint32_t HostCall(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t a, uint32_t b) {
  return CallAddress(ctx, base, LoadU32(base, entry), a, b).u32();
}

}  // namespace

// Parse: r3 = registry (not read), r4 = movie reference word by value, r5 = data block, r6 =
// constants block, r7 = file record.
PPC_FUNC_IMPL(__imp__sub_824532A8) {
  const uint32_t record = LoadU32(base, ctx.r4.u32);
  const uint32_t block = ctx.r5.u32;
  const uint32_t constants = ctx.r6.u32;
  const uint32_t file = ctx.r7.u32;
  // A movie without a root is refused: nothing is relocated and the record stays as it was.
  if (block != 0 && LoadU32(base, constants + kConstantsRootOffset) != 0) {
    const uint32_t root_word = constants + kConstantsRootOffset;
    Relocate(base, root_word, block);
    const uint32_t root = LoadU32(base, root_word);
    Call(ctx, base, sub_82461000, root + kDefinitionOffset, block, constants, file);
    StoreU32(base, record + kMovieDataBlock, block);
    StoreU32(base, record + kMovieFileRecord, file);
    StoreU32(base, record + kMovieRoot, root);
    StoreU32(base, record + kMovieLoadState, kMovieParsed);
    Unrelocate(base, root_word, block);
    CallAddress(ctx, base, LoadU32(base, kHostAfterParse), constants);
  }
  ReleaseMovie(ctx, base, record);
}

// Walk entry: r3 = definition, r4 = data block, r5 = constants block, r6 = file record. The
// constants' second table is an address for the walk's duration.
PPC_FUNC_IMPL(__imp__sub_82461000) {
  const uint32_t definition = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  const uint32_t constants = ctx.r5.u32;
  const uint32_t file = ctx.r6.u32;
  Relocate(base, constants + kConstantsSecondTable, constants);
  StoreU32(base, definition + kDefinitionRunWord, 0);
  Call(ctx, base, sub_82460C00, definition, block, constants, file);
  Unrelocate(base, constants + kConstantsSecondTable, constants);
}

// Relocation walk: arguments as the walk entry.
PPC_FUNC_IMPL(__imp__sub_82460C00) {
  const uint32_t d = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  const uint32_t constants = ctx.r5.u32;
  const uint32_t file = ctx.r6.u32;
  Relocate(base, d + kCharacterTable, block);
  Relocate(base, d + kPairTable, block);
  for (int32_t i = 0; i < CountAt(base, d + kPairCount); ++i) {
    Relocate(base, LoadU32(base, d + kPairTable) + kPairEntrySize * static_cast<uint32_t>(i),
             block);
  }
  for (int32_t k = 0; k < CountAt(base, d + kCharacterCount); ++k) {
    const uint32_t slot = Slot(base, d, k);
    Relocate(base, slot, block);
    const uint32_t c = LoadU32(base, slot);
    if (c == 0) continue;
    StoreU32(base, c + kCharacterOwner, LoadU32(base, Slot(base, d, 0)));
    switch (LoadU32(base, c + kCharacterKind)) {
      case kResourceKind:
        StoreU32(base, c + kResourceHandle,
                 HostCall(ctx, base, kHostLoadKind1, file, static_cast<uint32_t>(k)));
        break;
      case kShapeKind:
        for (const uint32_t word : kShapeWords) Relocate(base, c + word, block);
        break;
      case kListKind:
        Relocate(base, c + kListWord, block);
        Relocate(base, c + kListTable, block);
        break;
      case kTimelineKind:
      case kSpriteKind:
        Call(ctx, base, sub_8247F028, c + kTimelineRecord, block, constants,
             d + kDefinitionRunWord);
        break;
      case kHandleKind:
        StoreU32(base, c + kHandleWord,
                 HostCall(ctx, base, kHostLoadKind7, file, static_cast<uint32_t>(k)));
        break;
      case kEntryListKind:
        Relocate(base, c + kEntries, block);
        for (int32_t i = 0; i < CountAt(base, c + kEntryCount); ++i) {
          Relocate(base,
                   LoadU32(base, c + kEntries) + kEntrySize * static_cast<uint32_t>(i) + kEntryWord,
                   block);
        }
        break;
      default:
        break;
    }
  }
  Relocate(base, d + kImportTable, block);
  GuestStackFrame frame(ctx, base, 4);
  const uint32_t found = frame.local();
  for (int32_t j = 0; j < CountAt(base, d + kImportCount); ++j) {
    const uint32_t entry = ImportEntry(base, d, j);
    Relocate(base, entry + kImportMovieName, block);
    Relocate(base, entry + kImportSymbolName, block);
    TempString name(ctx, base, LoadU32(base, entry + kImportMovieName));
    Call(ctx, base, sub_82452F90, found, LoadU32(base, kLoadedMovieRegistry), name.slot());
    const uint32_t movie = LoadU32(base, found);
    ReleaseMovie(ctx, base, LoadU32(base, entry + kImportMovie));
    StoreU32(base, entry + kImportMovie, movie);
    if (movie != 0) RaiseMovie(ctx, base, movie);
    ReleaseMovie(ctx, base, movie);
  }
}

// Restore walk: r3 = definition, r4 = data block. Addresses become offsets and indexes again,
// host handles go back, imports are released.
PPC_FUNC_IMPL(__imp__sub_82461060) {
  const uint32_t d = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  const auto own_character = [&](int32_t k) {
    return Imported(base, d, k) ? 0u : LoadU32(base, Slot(base, d, k));
  };
  for (int32_t k = 0; k < CountAt(base, d + kCharacterCount); ++k) {
    const uint32_t c = own_character(k);
    if (c == 0 || LoadU32(base, c + kCharacterKind) != kPairKind) continue;
    for (const uint32_t word : kPairWords) ToIndex(base, d, c + word);
  }
  for (int32_t k = 0; k < CountAt(base, d + kCharacterCount); ++k) {
    const uint32_t c = own_character(k);
    if (c == 0) continue;
    switch (LoadU32(base, c + kCharacterKind)) {
      case kResourceKind:
        CallAddress(ctx, base, LoadU32(base, kHostReleaseKind1),
                    LoadU32(base, c + kResourceHandle));
        StoreU32(base, c + kResourceHandle, static_cast<uint32_t>(k));
        break;
      case kShapeKind:
        for (const uint32_t word : kShapeWords) Unrelocate(base, c + word, block);
        break;
      case kListKind:
        Unrelocate(base, c + kListWord, block);
        for (int32_t i = 0; i < CountAt(base, c + kListCount); ++i) {
          ToIndex(base, d, LoadU32(base, c + kListTable) + 4 * static_cast<uint32_t>(i));
        }
        Unrelocate(base, c + kListTable, block);
        break;
      case kTimelineKind:
      case kSpriteKind:
        Call(ctx, base, sub_8247E790, c + kTimelineRecord, block, d + kDefinitionRunWord);
        break;
      case kHandleKind:
        CallAddress(ctx, base, LoadU32(base, kHostReleaseKind7), LoadU32(base, c + kHandleWord));
        StoreU32(base, c + kHandleWord, static_cast<uint32_t>(k));
        break;
      case kEntryListKind:
        for (int32_t i = 0; i < CountAt(base, c + kEntryCount); ++i) {
          Unrelocate(
              base,
              LoadU32(base, c + kEntries) + kEntrySize * static_cast<uint32_t>(i) + kEntryWord,
              block);
        }
        Unrelocate(base, c + kEntries, block);
        break;
      default:
        break;
    }
  }
  for (int32_t j = 0; j < CountAt(base, d + kImportCount); ++j) {
    const uint32_t entry = ImportEntry(base, d, j);
    ReleaseMovie(ctx, base, LoadU32(base, entry + kImportMovie));
    StoreU32(base, entry + kImportMovie, 0);
    const int32_t slot = CountAt(base, entry + kImportSlot);
    if (InTable(base, d, slot)) StoreU32(base, Slot(base, d, slot), 0);
  }
  for (int32_t k = 0; k < CountAt(base, d + kCharacterCount); ++k) {
    const uint32_t slot = Slot(base, d, k);
    const uint32_t c = LoadU32(base, slot);
    if (c == 0) continue;
    StoreU32(base, c + kCharacterOwner, kRestoredOwnerMarker);
    Unrelocate(base, slot, block);
  }
  Unrelocate(base, d + kCharacterTable, block);
  for (int32_t j = 0; j < CountAt(base, d + kImportCount); ++j) {
    const uint32_t entry = ImportEntry(base, d, j);
    Unrelocate(base, entry + kImportMovieName, block);
    Unrelocate(base, entry + kImportSymbolName, block);
  }
  for (int32_t i = 0; i < CountAt(base, d + kPairCount); ++i) {
    const uint32_t pair = LoadU32(base, d + kPairTable) + kPairEntrySize * static_cast<uint32_t>(i);
    Unrelocate(base, pair + kPairAddress, block);
    const int32_t word = CountAt(base, pair + kPairWord);
    if (word < 0) StoreU32(base, pair + kPairWord, 0u - static_cast<uint32_t>(word));
  }
  Unrelocate(base, d + kImportTable, block);
  StoreU32(base, d + kDefinitionRunWord, 0);
  Unrelocate(base, d + kPairTable, block);
}

// Link a movie whose imports are usable: r3 = definition, r4 = root (not read), r5 = file record.
// Characters bound from another movie were linked there and are passed over.
PPC_FUNC_IMPL(__imp__sub_8245FCC0) {
  const uint32_t d = ctx.r3.u32;
  const uint32_t file = ctx.r5.u32;
  for (int32_t j = 0; j < CountAt(base, d + kImportCount); ++j) {
    const uint32_t entry = ImportEntry(base, d, j);
    const uint32_t c = Call(ctx, base, sub_82461E88, LoadU32(base, entry + kImportMovie),
                            LoadU32(base, entry + kImportSymbolName))
                           .u32();
    const int32_t slot = CountAt(base, entry + kImportSlot);
    if (InTable(base, d, slot)) StoreU32(base, Slot(base, d, slot), c);
  }
  const auto to_address = [&](uint32_t at) {
    const int32_t index = CountAt(base, at);
    StoreU32(base, at, InTable(base, d, index) ? LoadU32(base, Slot(base, d, index)) : 0);
  };
  for (int32_t k = 0; k < CountAt(base, d + kCharacterCount); ++k) {
    const uint32_t c = LoadU32(base, Slot(base, d, k));
    if (c == 0 || Imported(base, d, k)) continue;
    switch (LoadU32(base, c + kCharacterKind)) {
      case kListKind:
        for (int32_t i = 0; i < CountAt(base, c + kListCount); ++i) {
          to_address(LoadU32(base, c + kListTable) + 4 * static_cast<uint32_t>(i));
        }
        break;
      case kHandleKind:
        CallAddress(ctx, base, LoadU32(base, kHostLinkKind7), file, static_cast<uint32_t>(k),
                    LoadU32(base, c + kHandleWord));
        break;
      case kPairKind:
        for (const uint32_t word : kPairWords) to_address(c + word);
        break;
      default:
        break;
    }
  }
}

// Exported character by name: r3 = movie, r4 = name text; 0 when the movie exports no such name.
PPC_FUNC_IMPL(__imp__sub_82461E88) {
  const uint32_t movie = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  uint32_t character = 0;
  const uint32_t d = movie == 0 ? 0 : LoadU32(base, movie + kMovieRoot) + kDefinitionOffset;
  for (int32_t i = 0; d != kDefinitionOffset && d != 0 && i < CountAt(base, d + kPairCount); ++i) {
    const uint32_t pair = LoadU32(base, d + kPairTable) + kPairEntrySize * static_cast<uint32_t>(i);
    if (CompareTexts(base, name, LoadU32(base, pair + kPairAddress)) != 0) continue;
    const int32_t index = CountAt(base, pair + kPairWord);
    if (InTable(base, d, index)) character = LoadU32(base, Slot(base, d, index));
    break;
  }
  ctx.r3.u64 = character;
}
