// Init actions: run once before a character is first placed, after the marked exports' actions;
// the placements in frame 0 of the placing clip's character; imported characters found through
// the source movie's exports; and the definition lookups and display-list clear slot.
#include "movie_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::InterpreterRun;
using pim_test::MovieTest;
using rex::ppc::Call;

constexpr uint32_t kMarker = 0x82055684;

class InitActionTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    PlaceBytes(kMarker, "__init", 7);
  }
  // A tag list for frame 0 of a timeline or definition at `d`.
  void FrameZero(uint32_t d, const std::vector<uint32_t>& tags) {
    const uint32_t frames = Alloc(8, 4);
    const uint32_t array = Alloc(4 * static_cast<uint32_t>(tags.size()) + 4, 4);
    for (uint32_t i = 0; i < tags.size(); ++i) PlaceU32(array + 4 * i, tags[i]);
    PlaceU32(frames, static_cast<uint32_t>(tags.size()));
    PlaceU32(frames + 4, array);
    PlaceU32(d, 1);
    PlaceU32(d + 4, frames);
  }
  uint32_t InitTag(int32_t id) {
    const uint32_t tag = Alloc(12, 4);
    PlaceU32(tag, 8);
    PlaceU32(tag + 4, static_cast<uint32_t>(id));
    PlaceU32(tag + 8, Alloc(4, 4));  // its code
    codes[U32(tag + 8)] = id;
    return tag;
  }
  uint32_t PlaceTag(int32_t id) {
    const uint32_t tag = Alloc(16, 4);
    PlaceU32(tag, 3);
    PlaceU32(tag + 12, static_cast<uint32_t>(id));
    return tag;
  }
  // A movie definition with exports {name, id}.
  uint32_t Definition(const std::vector<std::pair<std::string, int32_t>>& exports = {}) {
    const uint32_t d = Alloc(64, 4);
    const uint32_t pairs = Alloc(8 * static_cast<uint32_t>(exports.size()) + 8, 4);
    for (uint32_t i = 0; i < exports.size(); ++i) {
      PlaceU32(pairs + 8 * i, CText(exports[i].first));
      PlaceU32(pairs + 8 * i + 4, static_cast<uint32_t>(exports[i].second));
    }
    PlaceU32(d + kPairCount, static_cast<uint32_t>(exports.size()));
    PlaceU32(d + kPairTable, pairs);
    return d;
  }
  // A placing clip whose own character's timeline has the given frame-0 tags.
  uint32_t PlacingClip(const std::vector<uint32_t>& own_tags) {
    const uint32_t clip = Clip();
    const uint32_t character = Alloc(32, 4);
    FrameZero(character + 8, own_tags);
    PlaceU32(Timeline(clip) + 12, character);
    return clip;
  }
  void BeforePlacing(uint32_t d, uint32_t clip, int32_t id) {
    Call(ctx, base(), sub_82461CD0, d, clip, id);
  }
  std::vector<int32_t> RunIds() {
    std::vector<int32_t> ids;
    for (const InterpreterRun& r : runs) ids.push_back(codes[r.code]);
    return ids;
  }

  std::map<uint32_t, int32_t> codes;  // code address -> the id of its tag
};

TEST_F(InitActionTest, AnInitActionRunsOnceAfterTheMarkedExports) {
  const uint32_t d = Definition({{"button__init", 4}, {"plain", 5}, {"x__init", 6}});
  const uint32_t t2 = InitTag(2), t4 = InitTag(4), t5 = InitTag(5), t6 = InitTag(6);
  FrameZero(d, {t4, t2, t5, t6});
  const uint32_t clip = PlacingClip({});
  BeforePlacing(d, clip, 2);
  EXPECT_EQ(RunIds(), (std::vector<int32_t>{4, 6, 2})) << "marked exports first, then its own";
  for (const InterpreterRun& r : runs) EXPECT_EQ(r.clip, clip);
  EXPECT_EQ(static_cast<int32_t>(U32(t2 + 4)), -2);
  EXPECT_EQ(U32(t4 + 4), 4u) << "an export's tag keeps its index";
  EXPECT_EQ(static_cast<int32_t>(U32(U32(d + kPairTable) + 4)), -4);
  EXPECT_EQ(U32(U32(d + kPairTable) + 12), 5u) << "an unmarked export is passed over";
  EXPECT_EQ(static_cast<int32_t>(U32(U32(d + kPairTable) + 20)), -6);

  runs.clear();
  BeforePlacing(d, clip, 2);
  EXPECT_TRUE(runs.empty()) << "placed again: nothing runs";
  BeforePlacing(d, clip, 5);
  EXPECT_EQ(RunIds(), (std::vector<int32_t>{5})) << "the exports' walk stops at a done export";
}

TEST_F(InitActionTest, AnIdWithoutInitActionRunsNothingAndLeavesTheExports) {
  const uint32_t d = Definition({{"a__init", 1}});
  FrameZero(d, {InitTag(1)});
  BeforePlacing(d, PlacingClip({}), 3);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(U32(U32(d + kPairTable) + 4), 1u);
  // Id 0 stays 0 when marked and keeps matching.
  const uint32_t d0 = Definition();
  const uint32_t t0 = InitTag(0);
  FrameZero(d0, {t0});
  BeforePlacing(d0, PlacingClip({}), 0);
  BeforePlacing(d0, PlacingClip({}), 0);
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_EQ(U32(t0 + 4), 0u);
}

TEST_F(InitActionTest, PlacementsInTheOwnCharactersFrameZeroRunFirst) {
  const uint32_t d = Definition();
  FrameZero(d, {InitTag(7), InitTag(8), InitTag(9), PlaceTag(8)});
  const uint32_t clip = PlacingClip({PlaceTag(9), PlaceTag(-1), PlaceTag(8)});
  BeforePlacing(d, clip, 7);
  EXPECT_EQ(RunIds(), (std::vector<int32_t>{9, 8, 7}))
      << "frame 0 of the placing clip's character, not of the character placed";
}

TEST_F(InitActionTest, ImportedCharactersRunTheirSourceMoviesInitActions) {
  // The source movie exports "widget" as its character 1, whose timeline places character 2.
  const uint32_t source_root = Alloc(80, 4);
  const uint32_t s = source_root + 8;
  const uint32_t pairs = Alloc(16, 4);
  PlaceU32(pairs, CText("widget"));
  PlaceU32(pairs + 4, 1);
  PlaceU32(s + kPairCount, 1);
  PlaceU32(s + kPairTable, pairs);
  const uint32_t widget = Alloc(32, 4);
  FrameZero(widget + 8, {PlaceTag(2)});
  const uint32_t characters = Alloc(12, 4);
  PlaceU32(characters + 4, widget);
  PlaceU32(s + kCharacterCount, 3);
  PlaceU32(s + kCharacterTable, characters);
  FrameZero(s, {InitTag(1), InitTag(2)});
  const uint32_t source = Movie("lib");
  PlaceU32(source + kMovieRoot, source_root);

  // The importing movie binds "widget" to its character 5 and "missing" to 6.
  const uint32_t d = Definition();
  const uint32_t imports = Alloc(32, 4);
  PlaceU32(imports + 4, CText("widget"));
  PlaceU32(imports + 8, 5);
  PlaceU32(imports + 12, source);
  PlaceU32(imports + 16 + 4, CText("missing"));
  PlaceU32(imports + 16 + 8, 6);
  PlaceU32(imports + 16 + 12, source);
  PlaceU32(d + kImportCount, 2);
  PlaceU32(d + kImportTable, imports);
  FrameZero(d, {InitTag(5), InitTag(6), InitTag(3)});

  EXPECT_EQ(Call(ctx, base(), sub_824604A8, d, 0u).s32(), 1);
  EXPECT_EQ(Call(ctx, base(), sub_824604A8, d, 1u).s32(), -1);
  EXPECT_EQ(Call(ctx, base(), sub_824604A8, d, 0x10000000u).s32(), 1) << "index masked";

  BeforePlacing(d, PlacingClip({PlaceTag(3)}), 5);
  EXPECT_EQ(RunIds(), (std::vector<int32_t>{2, 1})) << "the source's placements, then its own";
  runs.clear();
  BeforePlacing(d, PlacingClip({PlaceTag(3)}), 6);
  EXPECT_EQ(RunIds(), (std::vector<int32_t>{3})) << "only the placing clip's own placements";
}

TEST_F(InitActionTest, DefinitionLookupsAnswerTheFirstMatchOrMinusOne) {
  const uint32_t d = Alloc(64, 4);
  const uint32_t table = Alloc(16, 4), imports = Alloc(48, 4);
  const uint32_t words[] = {0x10, 0x20, 0x10, 0};
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(table + 4 * i, words[i]);
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(imports + 16 * i + 8, i == 2 ? 4 : 7);
  PlaceU32(d + kCharacterTable, table);
  PlaceU32(d + kImportTable, imports);
  struct Case {
    int32_t count;
    uint32_t key;
    int32_t character, import;
  };
  const Case cases[] = {{4, 0x10, 0, -1},  {4, 0x20, 1, -1},  {4, 4, -1, 2},  {4, 7, -1, 0},
                        {4, 0x30, -1, -1}, {0, 0x10, -1, -1}, {-1, 7, -1, -1}};
  for (const Case& c : cases) {
    PlaceU32(d + kCharacterCount, static_cast<uint32_t>(c.count));
    PlaceU32(d + kImportCount, static_cast<uint32_t>(c.count < 0 ? c.count : 3));
    EXPECT_EQ(Call(ctx, base(), sub_8245F428, d, c.key).s32(), c.character) << c.key;
    if (c.count != 0) {
      EXPECT_EQ(Call(ctx, base(), sub_8245F468, d, c.key).s32(), c.import) << c.key;
    }
  }

  GuestDouble remove_children{0x82477390};
  Call(ctx, base(), sub_8245F4B0, 0x40001000u);
  ASSERT_EQ(remove_children.count(), 1u);
  EXPECT_EQ(remove_children.calls()[0].u32(3), 0x40001024u);
  EXPECT_EQ(remove_children.calls()[0].u32(4), 0u);
}

}  // namespace
