// Loaded-movie records: name comparison, the lookups and creation by name, unlinking, teardown by
// state, and the placement list with its lookups, removals, import test and kept movies.
#include "movie_fixture.h"

namespace {

using namespace pim;
using pim_test::MovieTest;
using rex::ppc::Call;

class LoadedMovieTest : public MovieTest {
 protected:
  bool SameName(const std::string& a, const std::string& b) {
    return Call(ctx, base(), sub_82452BB8, CText(a), CText(b)).u32() != 0;
  }
  // A parsed-looking movie whose root imports the given names.
  void GiveImports(uint32_t movie, std::initializer_list<std::string> names) {
    const uint32_t root = Alloc(64, 4);
    const uint32_t table = Alloc(16 * static_cast<uint32_t>(names.size()) + 16, 4);
    uint32_t j = 0;
    for (const std::string& name : names) PlaceU32(table + 16 * j++, CText(name));
    PlaceU32(root + 8 + kImportCount, static_cast<uint32_t>(names.size()));
    PlaceU32(root + 8 + kImportTable, table);
    PlaceU32(movie + kMovieRoot, root);
  }
};

TEST_F(LoadedMovieTest, NamesMatchIgnoringLetterCaseAndSlashDirection) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"menus/Main.swf", "MENUS\\main.SWF", true},
      {"", "", true},
      {"menu", "menus", false},
      {"menus", "menu", false},
      {"a/b", "a_b", false},
      {"[", "{", false},
      {"@", "`", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(Call(ctx, base(), sub_82452BB8, 0u, CText("")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82452BB8, CText(""), 0u).u32(), 0u);
}

TEST_F(LoadedMovieTest, FindOrCreateRegistersANewNameOnceAtTheHead) {
  const uint32_t first = Movie("menus/main");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(MovieCount(first), 1u);
  EXPECT_EQ(U32(first + kMovieLoadState), uint32_t{kMovieNamed});
  for (const uint32_t word : {12u, 16u, 20u}) EXPECT_EQ(U32(first + word), 0u);
  EXPECT_EQ(MovieName(first), "menus/main");
  EXPECT_EQ(U16(U32(first + kMovieName)), 2u) << "the record and the test's word hold the name";
  const uint32_t second = Movie("hud");
  EXPECT_EQ(ListValues(registry), (std::vector<uint32_t>{second, first}));
  EXPECT_EQ(Movie("MENUS\\Main"), first);
  EXPECT_EQ(MovieCount(first), 2u);
  EXPECT_EQ(ListValues(registry).size(), 2u);

  // Find answers the record with a count, or 0.
  const uint32_t out = Word();
  EXPECT_EQ(Call(ctx, base(), sub_82452E60, out, registry, FromText("HUD")).u32(), out);
  EXPECT_EQ(U32(out), second);
  EXPECT_EQ(MovieCount(second), 2u);
  Call(ctx, base(), sub_82452E60, out, registry, FromText("hud2"));
  EXPECT_EQ(U32(out), 0u);

  // Without a block nothing is registered.
  pim_test::GuestDouble no_block{0x8242BB48,
                                 [](PPCContext& c, uint8_t*) { pim_test::SetResult(c, 0); }};
  PlaceU32(out, 0xDDDDDDDDu);
  Call(ctx, base(), sub_82452F90, out, registry, FromText("new"));
  EXPECT_EQ(U32(out), 0u);
  EXPECT_EQ(ListValues(registry).size(), 2u);
}

TEST_F(LoadedMovieTest, OnlyReadyAndDisplacedMoviesAreUsable) {
  const uint32_t movie = Movie("m");
  const uint32_t out = Word();
  for (uint32_t state = kMovieNamed; state <= kMovieDisplaced; ++state) {
    PlaceU32(movie + kMovieLoadState, state);
    Call(ctx, base(), sub_82452F00, out, registry, FromText("M"));
    const bool usable = state == kMovieReady || state == kMovieDisplaced;
    EXPECT_EQ(U32(out), usable ? movie : 0u) << state;
    EXPECT_EQ(MovieCount(movie), usable ? 2u : 1u) << state << ": the lookup's own count went back";
    if (usable) Call(ctx, base(), sub_82452CF0, movie);
  }
}

TEST_F(LoadedMovieTest, UnlinkingRemovesTheFirstNodeOfAValueOnly) {
  const uint32_t list = Alloc(4, 4);
  const auto push = [&](uint32_t v) {
    const uint32_t w = Alloc(4, 4);
    PlaceU32(w, v);
    Call(ctx, base(), sub_82454988, list, w);
  };
  for (const uint32_t v : {5u, 7u, 6u, 7u}) push(v);  // the list is 7, 6, 7, 5
  Call(ctx, base(), sub_82452D38, list, 6u);
  EXPECT_EQ(ListValues(list), (std::vector<uint32_t>{7, 7, 5}));
  Call(ctx, base(), sub_82452D38, list, 7u);
  EXPECT_EQ(ListValues(list), (std::vector<uint32_t>{7, 5}));
  Call(ctx, base(), sub_82452D38, list, 5u);
  EXPECT_EQ(ListValues(list), (std::vector<uint32_t>{7}));
  Call(ctx, base(), sub_82452D38, list, 9u);
  EXPECT_EQ(ListValues(list), (std::vector<uint32_t>{7}));
  EXPECT_EQ(heap_release.count(), 3u);
  for (const auto& call : heap_release.calls()) EXPECT_EQ(call.u32(5), 8u);
  Call(ctx, base(), sub_82452D38, list, 7u);
  Call(ctx, base(), sub_82452D38, list, 7u);  // an empty list
  EXPECT_TRUE(ListValues(list).empty());
}

TEST_F(LoadedMovieTest, TheLastReleaseTearsDownByState) {
  pim_test::GuestDouble restore{0x82461060};
  struct Case {
    uint32_t state;
    bool restores;
  };
  const Case cases[] = {{kMovieNamed, false},
                        {kMovieRequested, false},
                        {kMovieParsed, true},
                        {kMovieReady, true},
                        {kMovieDisplaced, true}};
  for (const Case& c : cases) {
    const size_t restores = restore.count();
    const uint32_t name = FromText("movie");
    const uint32_t out = Word();
    Call(ctx, base(), sub_82452F90, out, registry, name);
    const uint32_t movie = U32(out);
    PlaceU32(movie + kMovieLoadState, c.state);
    PlaceU32(movie + kMovieRoot, 0x40010000);
    PlaceU32(movie + kMovieDataBlock, 0x40020000);
    PlaceU32(movie + kMovieFileRecord, 0x40030000);
    Call(ctx, base(), sub_82452CD8, movie);
    Release(movie);
    EXPECT_EQ(ListValues(registry).size(), 1u) << "a count was left";
    const uint16_t name_count = U16(U32(name));
    Release(movie);
    EXPECT_TRUE(ListValues(registry).empty()) << c.state;
    EXPECT_EQ(U16(U32(name)), name_count - 1) << c.state;
    EXPECT_EQ(heap_release.calls().back().u32(4), movie);
    EXPECT_EQ(heap_release.calls().back().u32(5), 24u);
    ASSERT_EQ(restore.count(), restores + (c.restores ? 1 : 0)) << c.state;
    if (c.restores) {
      EXPECT_EQ(restore.calls().back().u32(3), 0x40010008u);
      EXPECT_EQ(restore.calls().back().u32(4), 0x40020000u);
      EXPECT_EQ(release_file.calls().back().u32(3), 0x40030000u);
    }
    EXPECT_EQ(release_file.count(), restore.count());
  }
  Call(ctx, base(), sub_82452E18, 0u);  // nothing for none
}

TEST_F(LoadedMovieTest, PlacementsHoldTheirMovieAndAreFoundByClipAndMovie) {
  const uint32_t a = Movie("a"), b = Movie("b");
  const uint32_t clip_a = Clip(), clip_b = Clip(), clip_c = Clip();
  const uint32_t pa = Place(a, clip_a);
  const uint32_t pb = Place(b, clip_b);
  EXPECT_EQ(U32(pa + kPlacementCount), 1u);
  EXPECT_EQ(U32(pa + kPlacementMovie), a);
  EXPECT_EQ(U32(pa + kPlacementClip), clip_a);
  EXPECT_EQ(U8(pa + kPlacementFlag), 0u);
  EXPECT_EQ(MovieCount(a), 2u) << "the test's and the placement's";
  EXPECT_EQ(ListValues(placements), (std::vector<uint32_t>{pb, pa}));

  const uint32_t out = Word();
  Call(ctx, base(), sub_824551D8, out, placements, ByValue(a));
  EXPECT_EQ(U32(U32(out)), pa);
  EXPECT_EQ(MovieCount(a), 2u) << "the by-value reference was released";
  Call(ctx, base(), sub_824551D8, out, placements, ByValue(Movie("c")));
  EXPECT_EQ(U32(out), 0u);

  // Removing by clip: a clip no placement shows changes nothing; the last node, then the first.
  Call(ctx, base(), sub_82454900, placements, clip_c);
  EXPECT_EQ(ListValues(placements).size(), 2u);
  Call(ctx, base(), sub_82454900, placements, clip_a);
  EXPECT_EQ(ListValues(placements), (std::vector<uint32_t>{pb}));
  EXPECT_EQ(pop_front.count(), 0u);
  EXPECT_EQ(MovieCount(a), 1u) << "the placement was destroyed with its reference";
  EXPECT_EQ(U32(U32(placements) + 4), 0u);
  Call(ctx, base(), sub_82454900, placements, clip_b);
  EXPECT_EQ(pop_front.count(), 1u) << "the first node goes through the pop-front";
  EXPECT_TRUE(ListValues(placements).empty());
  EXPECT_EQ(MovieCount(b), 1u);
}

TEST_F(LoadedMovieTest, APlacedMovieImportingAMovieIsFoundByExactName) {
  const uint32_t shown = Movie("shown"), lib = Movie("lib/Common"), other = Movie("other");
  GiveImports(shown, {"fonts", "lib/Common", "LIB\\COMMON"});
  GiveImports(other, {});
  Place(other, Clip());
  EXPECT_EQ(Call(ctx, base(), sub_824552C8, placements, ByValue(lib)).u32(), 0u);
  Place(shown, Clip());
  EXPECT_EQ(Call(ctx, base(), sub_824552C8, placements, ByValue(lib)).u32(), 1u);
  EXPECT_EQ(MovieCount(lib), 1u) << "every by-value reference went back";

  // Import names are compared exactly, unlike the registry's names.
  GiveImports(shown, {"fonts", "LIB/common"});
  struct Case {
    const char* name;
    uint32_t found;
  };
  const Case cases[] = {{"lib/Common", 0}, {"fonts", 1}, {"font", 0}, {"fonts2", 0}};
  for (const Case& c : cases) {
    const uint32_t m = Movie(c.name);
    EXPECT_EQ(Call(ctx, base(), sub_82454F88, shown, ByValue(m)).u32(), c.found) << c.name;
    EXPECT_EQ(Call(ctx, base(), sub_82454F88, other, ByValue(m)).u32(), 0u) << c.name;
  }
}

TEST_F(LoadedMovieTest, AMovieIsKeptOnceAndTheVectorGrowsPastItsRoom) {
  PlaceF32(0x82009594, 1.5f);
  const uint32_t a = Movie("a"), b = Movie("b"), c = Movie("c");
  Call(ctx, base(), sub_824536A0, placements, ByValue(a));
  Call(ctx, base(), sub_824536A0, placements, ByValue(a));
  EXPECT_EQ(Kept(), (std::vector<uint32_t>{a}));
  EXPECT_EQ(U32(placements + 12), placements + 16) << "one movie fits inline";
  EXPECT_EQ(MovieCount(a), 2u);
  Call(ctx, base(), sub_824536A0, placements, ByValue(b));
  Call(ctx, base(), sub_824536A0, placements, ByValue(c));
  EXPECT_EQ(Kept(), (std::vector<uint32_t>{a, b, c}));
  EXPECT_NE(U32(placements + 12), placements + 16);
  EXPECT_EQ(MovieCount(b), 2u);
  EXPECT_EQ(MovieCount(c), 2u);
}

}  // namespace
