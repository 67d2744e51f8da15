// Loading a movie into a target clip: the movie found, kept or registered by name, the receiving
// clip emptied with one placement for it, a clip that shows a movie replaced in its parent or
// among its siblings, and targets that are no clips.
#include "movie_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::MovieTest;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kEmptyName = 0x82054D6A;

class TargetLoadTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    PlaceBytes(kEmptyName, "_none", 6);
    PlaceF32(0x82D40B30, 0.3f);
  }
  // Loads a movie by name into the target the path resolves to; the path word's string has
  // one more reference that the load gives back.
  void Load(const std::string& name, uint32_t target_clip) {
    target = target_clip;
    const uint32_t path = FromText("_level0.target");
    path_string = U32(path);
    PlaceU16(path_string, static_cast<uint16_t>(U16(path_string) + 1));
    Call(ctx, base(), sub_82454200, placements, FromText(name), path);
  }
  // A clip that shows a placed movie, on the placement list.
  uint32_t ShowingClip(uint32_t movie, uint32_t parent) {
    const uint32_t clip = Clip(18, 0, parent);
    PlaceU32(clip + kClipName, U32(FromText("slot")));
    PlaceU32(clip + 84, (7u << 15) | 0x1234);
    PlaceU32(clip + 88, 0xABCD1000u);
    Place(movie, clip);
    return clip;
  }
  std::vector<uint32_t> PlacementsOf(uint32_t clip) {
    std::vector<uint32_t> found;
    for (const uint32_t p : ListValues(placements)) {
      if (U32(p + kPlacementClip) == clip) found.push_back(p);
    }
    return found;
  }

  uint32_t target = 0, path_string = 0;
  GuestDouble resolve{0x82438B68, [this](PPCContext& c, uint8_t*) {
                        EXPECT_EQ(c.r3.u32, kInterpreterContext);
                        EXPECT_EQ(c.r4.u32, root_clip);
                        EXPECT_EQ(Text(c.r6.u32), "_level0.target");
                        SetResult(c, target);
                      }};
  GuestDouble clip_reset{0x8247B560};
  // A kind-19 object with its parent, an empty name and no content.
  GuestDouble init_clip{0x82429CE8, [this](PPCContext& c, uint8_t* b) {
                          const uint32_t o = c.r3.u32;
                          PlaceU32(o, object_class);
                          PlaceU32(o + 4, kConstructedBit | kDeferredReleaseBit | c.r4.u32);
                          PlaceU32(o + 8, kEmptyMovieString.address());
                          strings::Raise(b, kEmptyMovieString);
                          PlaceU32(o + 68, c.r6.u32);
                          PlaceU32(o + 72, c.r5.u32);
                          PlaceU32(o + 84, 0x00005A5A);
                          SetResult(c, o);
                        }};
  GuestDouble take_child{0x824764E8};
  GuestDouble unlink_siblings{0x824763E0, [](PPCContext& c, uint8_t* b) {
                                rex::StoreU32(b, c.r3.u32 + 76, 0);
                                rex::StoreU32(b, c.r3.u32 + 80, 0);
                              }};
  struct Placed {
    uint32_t list, object, name_word, parent, one, minus_one, a, b, zero11, zero13;
    int32_t depth;
    float f;
  };
  std::vector<Placed> placed;
  GuestDouble place_on_list{
      0x824781C0, [this](PPCContext& c, uint8_t* b) {
        const auto arg = [&](uint32_t n) { return rex::ppc::StackArgU32(c, b, n); };
        placed.push_back({c.r3.u32, c.r4.u32, c.r7.u32, c.r8.u32, c.r9.u32, c.r10.u32, arg(9),
                          arg(10), arg(11), arg(13), c.r5.s32, static_cast<float>(c.f1.f64)});
      }};
};

TEST_F(TargetLoadTest, TheEmptyNameEmptiesTheTargetAndRegistersNothing) {
  const uint32_t clip = Clip(13);
  Place(Movie("old"), clip);
  const size_t registered = ListValues(registry).size();
  Load("_none", clip);
  EXPECT_EQ(U32(clip + 4) & kKindMask, 19u);
  EXPECT_NE(U32(clip + 4) & kConstructedBit, 0u);
  EXPECT_EQ(U32(clip + kClipTimeline), 0u);
  EXPECT_TRUE(PlacementsOf(clip).empty());
  EXPECT_EQ(ListValues(registry).size(), registered);
  ASSERT_EQ(clip_reset.count(), 1u);
  EXPECT_EQ(clip_reset.calls()[0].u32(4), 1u);
  EXPECT_EQ(U16(path_string), 1u) << "the path's by-value reference went back";
}

TEST_F(TargetLoadTest, AMovieLoadedTwiceIntoAClipHasOnePlacementThere) {
  const uint32_t clip = Clip(13);
  Load("menus/a", clip);
  const uint32_t a = ListValues(registry)[0];
  EXPECT_EQ(MovieName(a), "menus/a");
  EXPECT_EQ(U32(a + kMovieLoadState), uint32_t{kMovieNamed}) << "registered to be loaded";
  EXPECT_EQ(MovieCount(a), 1u) << "held by the placement";
  Load("MENUS/A", clip);
  const std::vector<uint32_t> there = PlacementsOf(clip);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(U32(there[0] + kPlacementMovie), a);
  EXPECT_EQ(ListValues(placements)[0], there[0]) << "at the head";
  EXPECT_EQ(MovieCount(a), 1u);
  EXPECT_TRUE(Kept().empty()) << "a movie not ready yet is not kept";

  // A ready movie is kept for the next attach.
  PlaceU32(a + kMovieLoadState, kMovieReady);
  Load("menus/a", clip);
  EXPECT_EQ(Kept(), (std::vector<uint32_t>{a}));
  EXPECT_EQ(PlacementsOf(clip).size(), 1u);
}

TEST_F(TargetLoadTest, AClipShowingAMovieIsReplacedInItsParent) {
  const uint32_t parent = Clip(18);
  const uint32_t previous = Clip(13, 0, parent), next = Clip(13, 0, parent);
  const uint32_t shown = Movie("shown");
  PlaceU32(shown + kMovieLoadState, kMovieReady);
  const uint32_t old_clip = ShowingClip(shown, parent);
  PlaceU32(old_clip + 76, previous);
  PlaceU32(old_clip + 80, next);
  Call(ctx, base(), sub_8242E2C8, parent);
  Call(ctx, base(), sub_8242E2C8, parent);
  const uint32_t parent_refs = Refs(parent);

  Load("menus/b", old_clip);
  EXPECT_EQ(U32(shown + kMovieLoadState), uint32_t{kMovieDisplaced});
  EXPECT_TRUE(PlacementsOf(old_clip).empty());
  const uint32_t fresh = Get(parent + 8, FromText("slot"));  // the parent's entry of the name
  ASSERT_NE(fresh, 0u);
  ASSERT_NE(fresh, old_clip);
  EXPECT_EQ(U32(fresh + 4) & kKindMask, 19u);
  EXPECT_EQ(U32(fresh + kClipName), U32(old_clip + kClipName));
  EXPECT_EQ(U32(fresh + 84), (7u << 15) | 0x5A5A) << "the depth, with its own low bits";
  EXPECT_EQ(U32(fresh + 68), parent);
  EXPECT_EQ(U32(previous + 80), fresh);
  EXPECT_EQ(U32(next + 76), fresh);
  ASSERT_EQ(take_child.count(), 1u);
  EXPECT_EQ(take_child.calls()[0].u32(3), Timeline(parent) + 36);
  EXPECT_EQ(take_child.calls()[0].u32(4), old_clip);
  EXPECT_EQ(take_child.calls()[0].u32(5), parent);
  ASSERT_EQ(placed.size(), 1u);
  const auto& p = placed[0];
  EXPECT_EQ(p.list, Timeline(parent) + 36);
  EXPECT_EQ(p.object, fresh);
  EXPECT_EQ(p.depth, 7);
  EXPECT_EQ(p.name_word, fresh + 8);
  EXPECT_EQ(p.parent, parent);
  EXPECT_EQ(p.one, 1u);
  EXPECT_EQ(p.minus_one, 0xFFFFFFFFu);
  EXPECT_EQ(p.f, 0.3f);
  EXPECT_EQ(p.a, fresh + 36);
  EXPECT_EQ(p.b, fresh + 12);
  EXPECT_EQ(p.zero11, 0u);
  EXPECT_EQ(p.zero13, 0u);
  EXPECT_EQ(U32(old_clip + 68), 0u) << "the old clip is left without parent";
  EXPECT_EQ((U32(old_clip + 4) >> 8) & 0x3F, 1u);
  EXPECT_EQ(Refs(parent), parent_refs - 1);
  // The fresh clip receives the new movie.
  const std::vector<uint32_t> there = PlacementsOf(fresh);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(MovieName(U32(there[0] + kPlacementMovie)), "menus/b");
}

TEST_F(TargetLoadTest, AClipWithoutParentIsReplacedAmongItsSiblings) {
  const uint32_t shown = Movie("shown");
  const uint32_t old_clip = ShowingClip(shown, 0);
  const uint32_t next = Clip(13);
  PlaceU32(old_clip + 80, next);
  Load("_none", old_clip);
  ASSERT_EQ(unlink_siblings.count(), 1u);
  EXPECT_EQ(take_child.count(), 0u);
  EXPECT_TRUE(placed.empty());
  const uint32_t fresh = U32(next + 76);
  ASSERT_NE(fresh, 0u);
  EXPECT_EQ(U32(fresh + 80), next);
  EXPECT_EQ(U32(old_clip + 80), 0u);
  EXPECT_EQ(U32(fresh + 4) & kKindMask, 19u);
  EXPECT_EQ(U32(shown + kMovieLoadState), uint32_t{kMovieDisplaced});
  EXPECT_TRUE(ListValues(placements).empty());
}

TEST_F(TargetLoadTest, TargetsThatAreNoClipsChangeNothing) {
  struct Case {
    const char* name;
    uint32_t target;
  };
  const uint32_t unflagged = Clip(13);
  PlaceU32(unflagged + 4, U32(unflagged + 4) & ~kConstructedBit);
  const Case cases[] = {{"nothing", 0},
                        {"a plain object", Object()},
                        {"kind 20", Object(20)},
                        {"a clip without its flag", unflagged}};
  for (const Case& c : cases) {
    Load("menus/a", c.target);
    EXPECT_TRUE(ListValues(registry).empty()) << c.name;
    EXPECT_EQ(clip_reset.count(), 0u) << c.name;
    EXPECT_EQ(U16(path_string), 1u) << c.name;
  }
}

}  // namespace
