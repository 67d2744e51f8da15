// Movies from request to display: the load-state advance over registries of movies and imports,
// unloading by name and of everything, the per-tick step that attaches kept movies to their
// clips with the script version and the host's notifications, and rebinding a clip.
#include <map>

#include "movie_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::MovieTest;
using pim_test::SetResult;
using rex::ppc::Call;

class MovieLoadingTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    PlaceU32(kEventPlayback, 0);
    PlaceU32(kScriptVersion, 0);
  }
  // Makes a movie look parsed: a root whose definition imports the named movies (each entry
  // holding a counted reference, as the parse leaves it) and a data block with a version mark.
  void Parsed(uint32_t movie, std::initializer_list<std::string> imports,
              const char* version = ":7") {
    const uint32_t root = Alloc(64, 4);
    const uint32_t table = Alloc(16 * static_cast<uint32_t>(imports.size()) + 16, 4);
    uint32_t j = 0;
    for (const std::string& name : imports) {
      PlaceU32(table + 16 * j, CText(name));
      PlaceU32(table + 16 * j + 4, CText("symbol"));
      PlaceU32(table + 16 * j + 8, 0xFFFF);
      const uint32_t imported = Movie(name);
      PlaceU32(table + 16 * j + 12, imported);  // the test's reference goes to the entry
      ++j;
    }
    PlaceU32(root + 8 + kImportCount, static_cast<uint32_t>(imports.size()));
    PlaceU32(root + 8 + kImportTable, table);
    const uint32_t data = Alloc(16, 4);
    PlaceBytes(data + 8, version, 2);
    PlaceU32(movie + kMovieRoot, root);
    PlaceU32(movie + kMovieDataBlock, data);
    PlaceU32(movie + kMovieFileRecord, 0x4F000000 + movie % 0x10000);
    PlaceU32(movie + kMovieLoadState, kMovieParsed);
  }
  uint32_t State(uint32_t movie) const { return U32(movie + kMovieLoadState); }
  void Advance() { Call(ctx, base(), sub_82453918, registry); }
  void Unload(const std::string& name) {
    Call(ctx, base(), sub_82453358, registry, FromText(name));
  }
  void Step() { Call(ctx, base(), sub_82453AB8, placements); }

  std::vector<std::string> requested;
  std::function<void(uint32_t)> on_request;  // the movie whose load is requested
  GuestDouble request_load{pim_test::kRequestLoadEntry, [this](PPCContext& c, uint8_t* b) {
                             requested.push_back(ReadText(c.r3.u32));
                             const uint32_t movie = U32(c.r4.u32);
                             EXPECT_EQ(c.r3.u32, U32(movie + kMovieName) + 8);
                             if (on_request) on_request(movie);
                             if (Call(c, b, sub_82452CF0, movie).u32() == 0) {
                               Call(c, b, sub_82452E18, movie);
                             }
                           }};
  GuestDouble clip_reset{0x8247B560};
  GuestDouble timeline_base{0x8246C580, [](PPCContext& c, uint8_t* b) {
                              rex::StoreU32(b, c.r3.u32 + 16, 0);
                              rex::StoreU32(b, c.r3.u32 + 28, 0x10);
                              SetResult(c, c.r3.u32);
                            }};
  // The runtime core's vector teardowns, as it describes them.
  GuestDouble destroy_refs{0x8242AC58, [this](PPCContext& c, uint8_t* b) {
                             const uint32_t v = c.r3.u32;
                             if (U32(v + 8) != v + 12) Call(c, b, sub_821ACB28, U32(v + 8), 3u);
                             for (const uint32_t slot : {v + 16, v + 12}) {
                               const uint32_t m = U32(slot);
                               if (m != 0 && Call(c, b, sub_82452CF0, m).u32() == 0) {
                                 Call(c, b, sub_82452E18, m);
                               }
                             }
                           }};
  GuestDouble destroy_pairs{0x8242AD28};
  GuestDouble free_nodes{0x8242A668};
  uint32_t pair_answer = 1;
  GuestDouble only_known_events{0x8242ABF8,
                                [this](PPCContext& c, uint8_t*) { SetResult(c, pair_answer); }};
};

TEST_F(MovieLoadingTest, TheAdvanceRequestsNamedMoviesAndPromotesThoseWithUsableImports) {
  struct Case {
    const char* name;
    bool b_arrives;  // the request of B parses it at once
    uint32_t a_state, b_state;
  };
  const Case cases[] = {
      {"B arrives during the walk: both become ready in one advance", true, kMovieReady,
       kMovieReady},
      {"B stays requested: A waits", false, kMovieParsed, kMovieRequested},
  };
  for (const Case& c : cases) {
    Call(ctx, base(), sub_824535C0, registry);
    requested.clear();
    const uint32_t a = Movie("A");
    Parsed(a, {"B"});
    const uint32_t b = U32(U32(U32(a + kMovieRoot) + 8 + kImportTable) + 12);
    on_request = [&](uint32_t movie) {
      if (c.b_arrives && movie == b) Parsed(b, {});
    };
    Advance();
    EXPECT_EQ(requested, (std::vector<std::string>{"B"})) << c.name;
    EXPECT_EQ(State(a), c.a_state) << c.name;
    EXPECT_EQ(State(b), c.b_state) << c.name;
    EXPECT_EQ(MovieCount(a), c.b_arrives ? 2u : 1u)
        << c.name << ": every reference of the walk went back, a ready movie is kept";
    if (c.b_arrives) {
      EXPECT_EQ(Kept(), (std::vector<uint32_t>{b, a})) << c.name;
    }
    Advance();
    EXPECT_EQ(requested.size(), 1u) << c.name << ": a request is made once";
    Call(ctx, base(), sub_82455558, placements + 4, Alloc(24, 4));  // let the kept movies go
  }
}

TEST_F(MovieLoadingTest, AMovieWithoutImportsIsReadyWhenFirstSeenParsedAndRecordsItsEvent) {
  const uint32_t events = Alloc(40, 4);
  PlaceU32(events + 4, 2);
  PlaceU32(events + 8, events + 12);
  PlaceU32(kLoadStateTable, events);
  PlaceU32(kEventPlayback, 1);
  std::vector<std::pair<std::string, uint32_t>> added;
  GuestDouble append{0x8242AE40, [&](PPCContext& c, uint8_t*) {
                       added.push_back({Text(c.r4.u32), U32(c.r4.u32 + 4)});
                     }};
  GuestDouble link{0x8245FCC0};
  const uint32_t m = Movie("title");
  Parsed(m, {});
  Advance();
  EXPECT_EQ(State(m), uint32_t{kMovieReady});
  ASSERT_EQ(link.count(), 1u);
  EXPECT_EQ(link.calls()[0].u32(3), U32(m + kMovieRoot) + 8);
  EXPECT_EQ(link.calls()[0].u32(4), U32(m + kMovieRoot));
  EXPECT_EQ(link.calls()[0].u32(5), U32(m + kMovieFileRecord));
  EXPECT_EQ(Kept(), (std::vector<uint32_t>{m}));
  EXPECT_EQ(added, (std::vector<std::pair<std::string, uint32_t>>{{"title", 2}}));
  EXPECT_TRUE(requested.empty());
}

TEST_F(MovieLoadingTest, UnloadingAMovieUnloadsTheImportsNoPlacedMovieUses) {
  struct Case {
    const char* name;
    bool b_placed_import;  // a placed movie also imports B
    bool b_survives;
  };
  const Case cases[] = {{"B imported only by A", false, false},
                        {"B also imported by a placed movie", true, true}};
  for (const Case& c : cases) {
    Call(ctx, base(), sub_824535C0, registry);
    const uint32_t a = Movie("A");
    Parsed(a, {"B", "b"});  // two entries naming B
    PlaceU32(a + kMovieLoadState, kMovieReady);
    const uint32_t b = U32(U32(U32(a + kMovieRoot) + 8 + kImportTable) + 12);
    PlaceU32(b + kMovieLoadState, kMovieReady);
    PlaceU32(b + kMovieRoot, Alloc(64, 4));
    uint32_t c_movie = 0;
    if (c.b_placed_import) {
      c_movie = Movie("C");
      Parsed(c_movie, {"B"});
      Place(c_movie, Clip());
    }
    ASSERT_EQ(MovieCount(b), c.b_placed_import ? 3u : 2u);
    Unload("a");
    const std::vector<uint32_t> left = ListValues(registry);
    EXPECT_EQ(std::count(left.begin(), left.end(), a), 0) << c.name;
    EXPECT_EQ(std::count(left.begin(), left.end(), b), c.b_survives ? 1 : 0) << c.name;
    if (c.b_survives) {
      EXPECT_EQ(MovieCount(b), 1u) << c.name << ": only C's import holds it";
    }
    while (U32(placements) != 0) {
      const uint32_t w = Alloc(4, 4);
      PlaceU32(w, U32(placements));
      Call(ctx, base(), sub_824559E8, placements, w);
    }
  }
}

TEST_F(MovieLoadingTest, UnloadingByStateAndUnloadingEverything) {
  const uint32_t named = Movie("named");
  Call(ctx, base(), sub_82452CD8, named);  // a second requester
  const uint32_t requested_movie = Movie("requested");
  PlaceU32(requested_movie + kMovieLoadState, kMovieRequested);
  PlaceU32(requested_movie + kMovieFileRecord, 0x4F1234);
  Unload("NAMED");
  EXPECT_EQ(MovieCount(named), 1u);
  Unload("requested");
  ASSERT_EQ(release_file.count(), 1u);
  EXPECT_EQ(release_file.calls()[0].u32(3), 0x4F1234u);
  Unload("nothing");
  EXPECT_EQ(ListValues(registry), (std::vector<uint32_t>{named}));

  const uint32_t a = Movie("A");
  Parsed(a, {"B"});
  Call(ctx, base(), sub_82452CD8, a);
  Call(ctx, base(), sub_824535C0, registry);
  EXPECT_TRUE(ListValues(registry).empty());
  EXPECT_EQ(free_nodes.count(), 1u);
}

class MovieStepTest : public MovieLoadingTest {
 protected:
  void Keep(uint32_t movie) { Call(ctx, base(), sub_824536A0, placements, ByValue(movie)); }
  uint32_t Placement(uint32_t node_index) const {
    uint32_t node = U32(placements);
    for (uint32_t i = 0; i < node_index; ++i) node = U32(node + 4);
    return U32(node);
  }
};

TEST_F(MovieStepTest, AKeptMovieIsAttachedToEveryUnattachedClipOfItsOwn) {
  const uint32_t m = Movie("menu"), other = Movie("other");
  Parsed(m, {}, ":7");
  Parsed(other, {}, ":A");
  const uint32_t clip1 = Clip(19), clip2 = Clip(19), clip3 = Clip(19);
  PlaceU32(clip1 + kClipName, U32(FromText("one")));
  PlaceU32(clip2 + kClipName, U32(FromText("two")));
  PlaceU32(clip3 + kClipName, U32(FromText("three")));
  const uint32_t p1 = Place(m, clip1);
  const uint32_t p2 = Place(m, clip2);
  const uint32_t p3 = Place(other, clip3);
  PlaceU8(p3 + kPlacementFlag, 1);  // already attached
  Keep(m);
  Keep(other);
  std::vector<std::pair<std::string, std::string>> attached_names;
  GuestDouble attached{pim_test::kAttachedEntry, [&](PPCContext& c, uint8_t*) {
                         attached_names.push_back({ReadText(c.r3.u32), ReadText(c.r4.u32)});
                       }};
  PlaceU32(kInspectionLinkEnable, 1);
  PlaceU32(kFrameDriverTimeTotal, 0x11223344);
  PlaceU32(kHostSendMessage, 0x8212BB98);
  std::vector<std::string> messages;
  GuestDouble send{0x8212BB98, [&](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(U32(c.r3.u32), 0x11223344u);
                     EXPECT_EQ(U8(c.r3.u32 + 4), 6u);
                     EXPECT_EQ(c.r4.u32, ReadText(c.r3.u32 + 5).size() + 6)
                         << "the name's length and 6";
                     messages.push_back(ReadText(c.r3.u32 + 5));
                   }};
  const uint32_t queued = Clip();
  Call(ctx, base(), sub_8245F750, queue, Alloc(8, 4), queued, 0u);

  Step();
  for (const uint32_t clip : {clip1, clip2}) {
    const uint32_t instance = U32(clip + kClipTimeline);
    EXPECT_EQ(U32(instance + kRootTimelineMovie), m);
    EXPECT_EQ(U32(instance + kTimelineFrame), 0xFFFFFFFFu);
    EXPECT_EQ(U32(instance + 28), 0x90u);
    EXPECT_EQ(U32(clip + 4) & kKindMask, 18u);
    EXPECT_NE(U32(clip + 4) & kConstructedBit, 0u);
  }
  EXPECT_NE(U32(clip1 + kClipTimeline), U32(clip2 + kClipTimeline)) << "an instance each";
  EXPECT_EQ(U32(clip3 + kClipTimeline), Timeline(clip3)) << "an attached placement is skipped";
  EXPECT_EQ(U8(p1 + kPlacementFlag), 1u);
  EXPECT_EQ(U8(p2 + kPlacementFlag), 1u);
  EXPECT_EQ(clip_reset.count(), 2u);
  EXPECT_EQ(clip_tick.count(), 2u);
  EXPECT_EQ(U32(kScriptVersion), 7u);
  EXPECT_EQ(attached_names.size(), 2u);
  EXPECT_EQ(attached_names[0], (std::pair<std::string, std::string>{"menu", "two"}));
  EXPECT_EQ(attached_names[1], (std::pair<std::string, std::string>{"menu", "one"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"menu", "menu"}));
  EXPECT_TRUE(Kept().empty()) << "the kept movies were let go";
  EXPECT_EQ(runs.size(), 1u) << "the stage's queue ran";
  EXPECT_EQ(MovieCount(m), 5u) << "the test's, two placements' and two instances'";

  // A later movie does not change the version.
  const uint32_t clip4 = Clip(19);
  Place(other, clip4);
  Keep(other);
  Step();
  EXPECT_EQ(U32(clip4 + 4) & kKindMask, 18u);
  EXPECT_EQ(U32(kScriptVersion), 7u);
}

TEST_F(MovieStepTest, UnknownLoadEventsHoldTheStepAndKnownOnesAreDropped) {
  const uint32_t events = Alloc(40, 4);
  PlaceU32(events + 4, 2);
  PlaceU32(events + 8, events + 12);
  PlaceU32(kLoadStateTable, events);
  PlaceU32(kEventPlayback, 1);
  const uint32_t m = Movie("m");
  Parsed(m, {});
  PlaceU32(m + kMovieLoadState, kMovieReady);
  const uint32_t clip = Clip(19);
  Place(m, clip);
  Keep(m);
  pair_answer = 0;
  Step();
  EXPECT_EQ(Kept(), (std::vector<uint32_t>{m}));
  EXPECT_EQ(U32(clip + 4) & kKindMask, 19u);
  EXPECT_EQ(destroy_pairs.count(), 0u);
  pair_answer = 1;
  Step();
  EXPECT_EQ(U32(clip + 4) & kKindMask, 18u);
  EXPECT_TRUE(Kept().empty());
  EXPECT_EQ(destroy_pairs.count(), 1u);
  // A step with nothing kept runs no queue.
  runs.clear();
  Step();
  EXPECT_EQ(destroy_refs.count(), 1u);
}

TEST_F(MovieStepTest, WithoutABlockForTheInstanceThePlacementWaits) {
  const uint32_t m = Movie("m");
  Parsed(m, {});
  const uint32_t clip = Clip(19);
  const uint32_t p = Place(m, clip);
  Keep(m);
  {
    GuestDouble no_instance{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                              SetResult(c, c.r4.u32 == 56 ? 0 : JunkBlock(c.r4.u32));
                            }};
    Step();
  }
  EXPECT_EQ(U8(p + kPlacementFlag), 0u);
  EXPECT_EQ(U32(clip + 4) & kKindMask, 19u);
  Keep(m);
  Step();
  EXPECT_EQ(U8(p + kPlacementFlag), 1u);
}

TEST_F(MovieStepTest, RebindingLeavesOnePlacementOfTheClipForTheNewMovie) {
  const uint32_t old_movie = Movie("old"), new_movie = Movie("new");
  const uint32_t clip = Clip(), other_clip = Clip();
  Place(old_movie, clip);
  Place(Movie("x"), other_clip);
  Call(ctx, base(), sub_82453F40, placements, ByValue(old_movie), ByValue(new_movie));
  const std::vector<uint32_t> nodes = ListValues(placements);
  ASSERT_EQ(nodes.size(), 2u);
  const uint32_t head = nodes[0];
  EXPECT_EQ(U32(head + kPlacementMovie), new_movie);
  EXPECT_EQ(U32(head + kPlacementClip), clip);
  EXPECT_EQ(U8(head + kPlacementFlag), 0u);
  EXPECT_EQ(U32(head + kPlacementCount), 1u) << "held by the list alone";
  EXPECT_EQ(U32(nodes[1] + kPlacementClip), other_clip);
  EXPECT_EQ(MovieCount(old_movie), 1u);
  EXPECT_EQ(MovieCount(new_movie), 3u) << "the test's, the placement's and the kept vector's";
  EXPECT_EQ(Kept(), (std::vector<uint32_t>{new_movie}));
}

}  // namespace
