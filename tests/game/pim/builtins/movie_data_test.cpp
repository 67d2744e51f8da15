// Movie data in place: a small movie parsed (offsets to addresses, host handles, timeline
// preparation, imports bound by name), linked, and restored to its stored form by its teardown;
// exports by name; and the root timeline of a clip that shows a movie.
#include <array>
#include <map>

#include "movie_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::MovieTest;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kFile = 0x4F11E000;
constexpr uint32_t kRoot = 0x40;
constexpr uint32_t kDef = kRoot + 8;
constexpr uint32_t kTable = 0x100;
constexpr uint32_t kImports = 0x140;
constexpr uint32_t kPairs = 0x180;
constexpr uint32_t kChars[] = {0x200, 0x240, 0x280, 0, 0x2C0, 0, 0};  // slot 3 empty, 5, 6 imported
constexpr uint32_t kSlots = 7;
constexpr uint32_t kDataSize = 0x600;

class MovieDataTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    block = Alloc(kDataSize, 16);
    constants = Alloc(64, 4);
    PlaceU32(constants + 20, kRoot);
    PlaceU32(constants + 28, 0x10);
    PlaceU32(block + kRoot, 0x5357460A);  // the root's first 8 bytes are the movie's
    PlaceU32(block + kRoot + 4, 0x1234);
    D(kCharacterCount, kSlots);
    D(kCharacterTable, kTable);
    D(kImportCount, 2);
    D(kImportTable, kImports);
    D(kPairCount, 2);
    D(kPairTable, kPairs);
    D(kDefinitionRunWord, 0x5555);
    for (uint32_t k = 0; k < kSlots; ++k) PlaceU32(block + kTable + 4 * k, kChars[k]);
    // Slot 0: the root clip's timeline, kind 5, with one address word in its record.
    Char(0, 0, 5);
    Char(0, 12, 0x300);
    // Slot 1: kind 1; slot 2: kind 7; slot 4: kind 8 naming slots 1 and 2.
    Char(1, 0, 1);
    Char(1, 24, 0x77);
    Char(2, 0, 7);
    Char(2, 8, 0x66);
    Char(4, 0, 8);
    Char(4, 8, 1);
    Char(4, 12, 2);
    for (uint32_t k : {0u, 1u, 2u, 4u}) Char(k, 4, 0xEEEE0000 + k);
    // Two imports naming one movie with different letter case and a backslash.
    Import(0, 0x400, "Lib/Common", 0x420, "button", 5);
    Import(1, 0x440, "lib\\COMMON", 0x460, "label", 6);
    // Exports: "root" is character 0; a second with a negative word.
    Text(0x4A0, "root");
    PlaceU32(block + kPairs, 0x4A0);
    PlaceU32(block + kPairs + 4, 0);
    Text(0x4C0, "clip");
    PlaceU32(block + kPairs + 8, 0x4C0);
    PlaceU32(block + kPairs + 12, static_cast<uint32_t>(-3));
    std::memcpy(stored.data(), rex::GuestToHost(base(), block), kDataSize);
  }

  void D(uint32_t offset, uint32_t value) { PlaceU32(block + kDef + offset, value); }
  uint32_t Def(uint32_t offset) const { return U32(block + kDef + offset); }
  void Char(uint32_t k, uint32_t offset, uint32_t value) {
    PlaceU32(block + kChars[k] + offset, value);
  }
  uint32_t CharWord(uint32_t k, uint32_t offset) const { return U32(block + kChars[k] + offset); }
  void Text(uint32_t offset, const std::string& text) {
    PlaceBytes(block + offset, text.c_str(), text.size() + 1);
  }
  void Import(uint32_t j, uint32_t name_at, const std::string& name, uint32_t symbol_at,
              const std::string& symbol, uint32_t slot) {
    Text(name_at, name);
    Text(symbol_at, symbol);
    const uint32_t e = block + kImports + 16 * j;
    PlaceU32(e, name_at);
    PlaceU32(e + 4, symbol_at);
    PlaceU32(e + 8, slot);
    PlaceU32(e + 12, 0);
  }
  uint32_t Parse(uint32_t movie) {
    Call(ctx, base(), sub_824532A8, 0xDEADu, ByValue(movie), block, constants, kFile);
    return movie;
  }
  uint32_t StoredWord(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, stored.data() + offset, 4);
    return __builtin_bswap32(v);
  }

  uint32_t block = 0, constants = 0;
  std::array<uint8_t, kDataSize> stored{};
  std::map<uint32_t, uint32_t> prepared;  // timeline record -> its +8 before preparation
  // Timeline preparation and its undo as the timeline code describes them: the record's
  // non-zero word +4 made an address, a member table at +8.
  GuestDouble prepare{0x8247F028, [this](PPCContext& c, uint8_t*) {
                        const uint32_t record = c.r3.u32;
                        prepared[record] = U32(record + 8);
                        if (U32(record + 4) != 0) PlaceU32(record + 4, U32(record + 4) + c.r4.u32);
                        PlaceU32(record + 8, Alloc(20, 4));
                      }};
  GuestDouble unprepare{0x8247E790, [this](PPCContext& c, uint8_t*) {
                          const uint32_t record = c.r3.u32;
                          if (U32(record + 4) != 0)
                            PlaceU32(record + 4, U32(record + 4) - c.r4.u32);
                          PlaceU32(record + 8, prepared[record]);
                        }};
};

TEST_F(MovieDataTest, AParsedMovieIsUsableInPlaceAndItsImportsShareOneRecord) {
  const uint32_t movie = Movie("menus/main");
  Parse(movie);
  EXPECT_EQ(U32(movie + kMovieLoadState), uint32_t{kMovieParsed});
  EXPECT_EQ(U32(movie + kMovieDataBlock), block);
  EXPECT_EQ(U32(movie + kMovieRoot), block + kRoot);
  EXPECT_EQ(U32(movie + kMovieFileRecord), kFile);
  EXPECT_EQ(MovieCount(movie), 1u) << "the parse changes no count";
  EXPECT_EQ(U32(constants + 20), kRoot);
  EXPECT_EQ(U32(constants + 28), 0x10u);
  EXPECT_EQ(U32(block + kRoot), 0x5357460Au);
  EXPECT_EQ(Def(kCharacterTable), block + kTable);
  EXPECT_EQ(Def(kImportTable), block + kImports);
  EXPECT_EQ(Def(kPairTable), block + kPairs);
  EXPECT_EQ(Def(kDefinitionRunWord), 0u);
  for (const uint32_t k : {0u, 1u, 2u, 4u}) {
    EXPECT_EQ(U32(block + kTable + 4 * k), block + kChars[k]) << k;
    EXPECT_EQ(CharWord(k, 4), block + kChars[0]) << k << ": every character points at character 0";
  }
  for (const uint32_t k : {3u, 5u, 6u}) EXPECT_EQ(U32(block + kTable + 4 * k), 0u) << k;
  // The host's handles, asked for by slot number.
  ASSERT_EQ(load_kind1.count(), 1u);
  EXPECT_EQ(load_kind1.calls()[0].u32(3), kFile);
  EXPECT_EQ(load_kind1.calls()[0].u32(4), 1u);
  ASSERT_EQ(load_kind7.count(), 1u);
  EXPECT_EQ(load_kind7.calls()[0].u32(4), 2u);
  EXPECT_EQ(CharWord(1, 24), 0x4D000000u);
  EXPECT_EQ(CharWord(2, 8), 0x4D000001u);
  EXPECT_EQ(CharWord(4, 8), 1u) << "kind 8 keeps its indexes until the link";
  // The root clip's timeline prepared with the data, the constants and the run word.
  ASSERT_EQ(prepare.count(), 1u);
  EXPECT_EQ(prepare.calls()[0].u32(3), block + kChars[0] + 8);
  EXPECT_EQ(prepare.calls()[0].u32(4), block);
  EXPECT_EQ(prepare.calls()[0].u32(5), constants);
  EXPECT_EQ(prepare.calls()[0].u32(6), block + kDef + kDefinitionRunWord);
  // Both imports name one record, found by name in the registry.
  const uint32_t lib = U32(block + kImports + 12);
  ASSERT_NE(lib, 0u);
  EXPECT_EQ(U32(block + kImports + 16 + 12), lib);
  EXPECT_EQ(MovieName(lib), "Lib/Common");
  EXPECT_EQ(MovieCount(lib), 2u);
  EXPECT_EQ(ListValues(registry), (std::vector<uint32_t>{lib, movie}));
  EXPECT_EQ(U32(block + kImports), block + 0x400);
  EXPECT_EQ(U32(block + kImports + 4), block + 0x420);
  // Pairs: the address relocated, the word kept.
  EXPECT_EQ(U32(block + kPairs), block + 0x4A0);
  EXPECT_EQ(U32(block + kPairs + 12), static_cast<uint32_t>(-3));
  ASSERT_EQ(after_parse.count(), 1u);
  EXPECT_EQ(after_parse.calls()[0].u32(3), constants);
}

TEST_F(MovieDataTest, ParsingLinkingAndTearingDownLeavesTheStoredForm) {
  // The library the imports name, ready and exporting both symbols.
  const uint32_t lib_root = Alloc(64, 4);
  const uint32_t lib_table = Alloc(8, 4), lib_pairs = Alloc(16, 4);
  const uint32_t button = Alloc(8, 4), label = Alloc(56, 4);
  PlaceU32(button, 6);
  PlaceU32(label, 3);  // a list of no characters
  PlaceU32(lib_table, button);
  PlaceU32(lib_table + 4, label);
  PlaceU32(lib_pairs, CText("button"));
  PlaceU32(lib_pairs + 4, 0);
  PlaceU32(lib_pairs + 8, CText("label"));
  PlaceU32(lib_pairs + 12, 1);
  PlaceU32(lib_root + 8 + kCharacterCount, 2);
  PlaceU32(lib_root + 8 + kCharacterTable, lib_table);
  PlaceU32(lib_root + 8 + kPairCount, 2);
  PlaceU32(lib_root + 8 + kPairTable, lib_pairs);
  const uint32_t lib = Movie("lib/common");
  PlaceU32(lib + kMovieRoot, lib_root);

  const uint32_t movie = Movie("menus/main");
  Parse(movie);
  PlaceU32(movie + kMovieLoadState, kMovieReady);
  Call(ctx, base(), sub_8245FCC0, block + kDef, block + kRoot, kFile);
  EXPECT_EQ(U32(block + kTable + 20), button);
  EXPECT_EQ(U32(block + kTable + 24), label);
  EXPECT_EQ(CharWord(4, 8), block + kChars[1]);
  EXPECT_EQ(CharWord(4, 12), block + kChars[2]);
  ASSERT_EQ(link_kind7.count(), 1u);
  EXPECT_EQ(link_kind7.calls()[0].u32(3), kFile);
  EXPECT_EQ(link_kind7.calls()[0].u32(4), 2u);
  EXPECT_EQ(link_kind7.calls()[0].u32(5), 0x4D000001u);
  EXPECT_EQ(U32(button), 6u) << "an imported character is linked in its own movie";

  Release(movie);
  EXPECT_EQ(release_kind1.calls().at(0).u32(3), 0x4D000000u);
  EXPECT_EQ(release_kind7.calls().at(0).u32(3), 0x4D000001u);
  ASSERT_EQ(release_file.count(), 1u);
  EXPECT_EQ(release_file.calls()[0].u32(3), kFile);
  EXPECT_EQ(MovieCount(lib), 1u) << "the imports' references went back";
  EXPECT_EQ(ListValues(registry), (std::vector<uint32_t>{lib}));

  // Every word holds its stored value but for the documented differences.
  std::map<uint32_t, uint32_t> changed = {
      {kChars[1] + 24, 1}, {kChars[2] + 8, 2}, {kDef + kDefinitionRunWord, 0}, {kPairs + 12, 3}};
  for (const uint32_t k : {0u, 1u, 2u, 4u}) changed[kChars[k] + 4] = kRestoredOwnerMarker;
  for (uint32_t at = 0; at < kDataSize; at += 4) {
    const auto it = changed.find(at);
    const uint32_t expected = it == changed.end() ? StoredWord(at) : it->second;
    EXPECT_EQ(U32(block + at), expected) << "data word at " << std::hex << at;
  }
  EXPECT_EQ(U32(constants + 20), kRoot);
  EXPECT_EQ(U32(constants + 28), 0x10u);
}

TEST_F(MovieDataTest, TheRestoreOfAParsedMovieLeavesUnlinkedIndexesAsMinusOne) {
  const uint32_t movie = Movie("m");
  Parse(movie);
  Release(movie);
  EXPECT_EQ(CharWord(4, 8), 0xFFFFFFFFu) << "an index is not a character address";
  EXPECT_EQ(CharWord(4, 12), 0xFFFFFFFFu);
  EXPECT_EQ(U32(block + kTable + 4), kChars[1]);
  EXPECT_TRUE(ListValues(registry).empty()) << "the unused library went with the imports";
}

TEST_F(MovieDataTest, ImportSlotsOutsideTheCharacterTableAreNotWritten) {
  PlaceU32(block + kImports + 8, 7);  // one past the table
  PlaceU32(block + kTable + 4 * 7, 0x13579BDF);
  PlaceU32(block + kImports + 16 + 8, static_cast<uint32_t>(-1));
  PlaceU32(block + kTable - 4, 0x2468ACE0);
  const uint32_t movie = Movie("m");
  Parse(movie);
  Call(ctx, base(), sub_8245FCC0, block + kDef, block + kRoot, kFile);
  Release(movie);
  EXPECT_EQ(U32(block + kTable + 4 * 7), 0x13579BDFu);
  EXPECT_EQ(U32(block + kTable - 4), 0x2468ACE0u);
}

TEST_F(MovieDataTest, AMovieWithoutDataOrRootIsLeftAsItWas) {
  const uint32_t movie = Movie("m");
  Call(ctx, base(), sub_824532A8, 0u, ByValue(movie), 0u, constants, kFile);
  PlaceU32(constants + 20, 0);
  Call(ctx, base(), sub_824532A8, 0u, ByValue(movie), block, constants, kFile);
  EXPECT_EQ(U32(movie + kMovieLoadState), uint32_t{kMovieNamed});
  EXPECT_EQ(MovieCount(movie), 1u);
  EXPECT_EQ(Def(kCharacterTable), kTable);
  EXPECT_EQ(after_parse.count(), 0u);
}

TEST_F(MovieDataTest, ExportsAreFoundByExactName) {
  const uint32_t movie = Movie("m");
  Parse(movie);
  struct Case {
    const char* name;
    uint32_t character;
  };
  const Case cases[] = {{"root", block + kChars[0]}, {"ROOT", 0}, {"roo", 0}, {"clip", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82461E88, movie, CText(c.name)).u32(), c.character) << c.name;
  }
  EXPECT_EQ(Call(ctx, base(), sub_82461E88, 0u, CText("root")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82461E88, Movie("unparsed"), CText("root")).u32(), 0u);
}

class RootTimelineTest : public MovieTest {
 protected:
  GuestDouble base_constructor{0x8246C580, [](PPCContext& c, uint8_t* b) {
                                 rex::StoreU32(b, c.r3.u32 + 16, 0);
                                 SetResult(c, c.r3.u32);
                               }};
  GuestDouble base_destructor{0x8246C688, [](PPCContext& c, uint8_t*) { SetResult(c, 0x600D); }};
};

TEST_F(RootTimelineTest, TheTimelineHoldsTheMovieAndGivesItsScriptVersion) {
  const uint32_t movie = Movie("m");
  const uint32_t data = Alloc(16, 4);
  PlaceU32(movie + kMovieDataBlock, data);
  PlaceU32(movie + kMovieRoot, 0x40404040);
  const uint32_t timeline = JunkBlock(kMovieRootTimelineSize);
  const uint32_t held = ByValue(movie);
  ASSERT_EQ(MovieCount(movie), 2u);
  EXPECT_EQ(Call(ctx, base(), sub_82461658, timeline, held).u32(), timeline);
  EXPECT_EQ(MovieCount(movie), 2u) << "the timeline now holds the caller's reference";
  EXPECT_EQ(U32(timeline), 0x82055790u);
  EXPECT_EQ(U32(timeline + kRootTimelineMovie), movie);
  EXPECT_EQ(U32(timeline + kRootTimelineRoot), 0x40404040u);
  EXPECT_EQ(U32(timeline + 48), 0u);

  struct Case {
    uint8_t mark, digit;
    int32_t version;
  };
  const Case cases[] = {{':', '7', 7}, {':', 'A', 17}, {';', '7', 6}, {':', 0x80, -176}};
  for (const Case& c : cases) {
    PlaceU8(data + 8, c.mark);
    PlaceU8(data + 9, c.digit);
    EXPECT_EQ(Call(ctx, base(), sub_8245FC90, timeline).s32(), c.version) << c.digit;
  }

  EXPECT_EQ(Call(ctx, base(), sub_824616E8, timeline).u32(), 0x600Du);
  EXPECT_EQ(MovieCount(movie), 1u);

  // The clear-references slot releases the member values and marks the record.
  const uint32_t value = Value();
  const uint32_t table = Table(4);
  Set(table, FromText("x"), value);
  PlaceU32(timeline + 16, table);
  PlaceU8(timeline + 20, 0);
  Call(ctx, base(), sub_82461F80, timeline);
  EXPECT_EQ(Refs(value), 0u);
  EXPECT_EQ(U8(timeline + 20), 1u);
  PlaceU32(timeline + 16, 0);
  PlaceU8(timeline + 20, 0);
  Call(ctx, base(), sub_82461F80, timeline);
  EXPECT_EQ(U8(timeline + 20), 1u);
}

}  // namespace
