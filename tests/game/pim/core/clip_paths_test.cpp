// Path texts of clips in both modes, the names given to unnamed clips, and target paths resolved
// segment by segment over a small clip graph.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::SetResult;
using rex::ppc::Call;

class ClipPathsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(0x82054858, ".", 2);
    PlaceBytes(0x8205485C, "/", 2);
    PlaceBytes(0x82054860, "_level%d", 9);
    PlaceBytes(0x8205486C, "instance%d", 11);
    PlaceBytes(0x82054823, "_root", 6);
    PlaceBytes(0x82054878, "_empty", 7);
    PlaceBytes(0x8205485A, "*", 2);
    level = Clip(0, 0, "");
    a = Clip(level, 3, "a");
    b = Clip(a, 5, "b");
  }
  // A clip at a depth under a parent, with a playback record and its table of named children.
  uint32_t Clip(uint32_t parent, int32_t depth, const std::string& name) {
    const uint32_t clip = JunkBlock(96);
    PlaceU32(clip, value_class);  // counted like the test's values
    PlaceU32(clip + 4, pim::kConstructedBit | 13);
    if (name.empty()) {
      PlaceU32(clip + 8, kEmpty);
    } else {
      Call(ctx, base(), sub_82434768, clip + 8, CText(name));
    }
    PlaceU32(clip + 68, parent);
    const uint32_t playback = JunkBlock(24);
    PlaceU32(playback + 16, Table(8));
    PlaceU32(clip + 72, playback);
    PlaceU32(clip + 84, (static_cast<uint32_t>(depth) << 15) | 0x7FFE);
    return clip;
  }
  std::string Path(PPCFunc* f, uint32_t clip) {
    const uint32_t word = FromText("junk");
    Call(ctx, base(), f, clip, word);
    return Text(word);
  }
  uint32_t level = 0, a = 0, b = 0;
};

TEST_F(ClipPathsTest, PathTextsOfNamedClips) {
  EXPECT_EQ(Path(sub_82437410, b), "_root.a.b");
  EXPECT_EQ(Path(sub_82437558, b), "_level0/a/b");
  // A level clip other than level 0 starts with its level text in mode 0 too.
  const uint32_t level2 = Clip(0, 2, "");
  EXPECT_EQ(Path(sub_82437410, Clip(level2, 1, "c")), "_level2.c");
  EXPECT_EQ(Path(sub_82437558, level), "_level0");
  // Level 0 itself, with an empty start text, gives the empty-path text.
  PlaceU8(0x82054823, 0);
  EXPECT_EQ(Path(sub_82437410, level), "_empty");
}

TEST_F(ClipPathsTest, UnnamedClipGetsAndKeepsANameFromItsDepth) {
  const uint32_t unnamed = Clip(a, -2, "");
  EXPECT_EQ(Path(sub_82437558, unnamed), "_level0/a/instance-2");
  EXPECT_EQ(Text(unnamed + 8), "instance-2");
  const uint32_t name = U32(unnamed + 8);
  EXPECT_EQ(U16(name), 2u);  // the clip's name and the parent's table key
  EXPECT_EQ(Path(sub_82437410, unnamed), "_root.a.instance-2");
  EXPECT_EQ(U32(unnamed + 8), name);
  const uint32_t key = FromText("instance-2");
  EXPECT_EQ(Get(U32(U32(a + 72) + 16), key), unnamed);
}

class TargetPathTest : public ClipPathsTest {
 protected:
  void SetUp() override {
    ClipPathsTest::SetUp();
    default_target = Clip(level, 9, "default");
    names = {{"a", a}, {"b", b}, {"", 0}};
    // Each clip knows only its own children by name; the scope is recorded.
    lookup.emplace(0x8242FC90, [this](PPCContext& c, uint8_t*) {
      const std::string name = Text(c.r4.u32);
      lookups.push_back({c.r3.u32, name, c.r5.u32});
      const auto it = names.find(name);
      const uint32_t found = it == names.end() ? 0 : it->second;
      SetResult(c, found != 0 && U32(found + 68) == c.r3.u32 ? found : 0);
    });
    // The stage: word +24 holds a record whose word +0 holds the record with the root at +80.
    const uint32_t stage = JunkBlock(144), holder = JunkBlock(4), root_record = JunkBlock(96);
    PlaceU32(pim::kMovieStage, stage);
    PlaceU32(stage + 24, holder);
    PlaceU32(holder, root_record);
    PlaceU32(root_record + 80, level);
  }
  struct Lookup {
    uint32_t clip;
    std::string name;
    uint32_t scope;
  };
  struct Result {
    uint32_t flag, target;
    std::string name;
  };
  Result Resolve(uint32_t start, const std::string& path) {
    const uint32_t out = JunkBlock(4), buffer = JunkBlock(64);
    const uint32_t flag =
        Call(ctx, base(), sub_82436F50, start, default_target, FromText(path), out, buffer).u32();
    return {flag, U32(out), ReadText(buffer)};
  }
  uint32_t default_target = 0;
  std::map<std::string, uint32_t> names;
  std::vector<Lookup> lookups;
  std::optional<GuestDouble> lookup;
};

TEST_F(TargetPathTest, SegmentsAreLookedUpFromTheCurrentClip) {
  struct Case {
    const char* path;
    uint32_t start;
    Result expected;
  };
  const Case cases[] = {
      {"a.b:x", 0, {0, 0, "x"}},  // start filled in below: the level clip
      {"/a.b:x", 0, {1, 0, "x"}},
      {"a.b", 0, {0, 0, "b"}},  // the last segment is the name; the current clip the target
      {"a.", 0, {0, 0, ""}},    // a dot at the end: no target
      {"a.zz.b", 0, {0, 0, ""}},
      {"speed", 0, {0, 0, "speed"}},  // no lookup ran: the default target
  };
  const uint32_t expected_targets[] = {b, b, a, 0, 0, 0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Result r = Resolve(level, c.path);
    uint32_t target = expected_targets[i];
    if (std::string(c.path) == "speed") target = default_target;
    EXPECT_EQ(r.flag, c.expected.flag) << c.path;
    EXPECT_EQ(r.target, target) << c.path;
    EXPECT_EQ(r.name, c.expected.name) << c.path;
  }
}

TEST_F(TargetPathTest, OnlyTheFirstLookupSeesTheDefaultScope) {
  lookups.clear();
  Resolve(level, "a.b:x");
  ASSERT_EQ(lookups.size(), 2u);
  EXPECT_EQ(lookups[0].clip, level);
  EXPECT_EQ(lookups[0].name, "a");
  EXPECT_EQ(lookups[0].scope, default_target);
  EXPECT_EQ(lookups[1].clip, a);
  EXPECT_EQ(lookups[1].name, "b");
  EXPECT_EQ(lookups[1].scope, 0u);

  // ":x" looks up the empty segment, finds nothing and goes on; the target is then the clip.
  lookups.clear();
  const Result r = Resolve(a, ":x");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].name, "");
  EXPECT_EQ(r.target, a);
  EXPECT_EQ(r.name, "x");

  // Two dots stay in the segment.
  lookups.clear();
  names["..a"] = a;
  Resolve(level, "..a.b");
  ASSERT_FALSE(lookups.empty());
  EXPECT_EQ(lookups[0].name, "..a");
}

}  // namespace
