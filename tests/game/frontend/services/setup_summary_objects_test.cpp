// The set-up summary, game-list row and row 0 objects.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

class SetupObjectTest : public MenuNativeTest {
 protected:
  SetupObjectTest() {
    Names(0x825F6378, 6, "s");
    Names(0x825F63BC, 5, "r");
    PlaceBytes(0x8202E2A4, "[%d]-[%d]", 10);
    PlaceBytes(0x82013424, "#%d", 4);
    PlaceBytes(0x8201363C, "open", 5);
    PlaceBytes(0x82013410, "%s", 3);
    PlaceU32(0x82046938 + 8, CText("race-2"));
    PlaceBytes(0x82036CF8 + 75, "Europe", 7);
  }
};

TEST_F(SetupObjectTest, TheSummarySetsItsMembersInItsOrder) {
  const uint32_t record = Junk(24);
  for (uint32_t i = 0; i < 5; ++i) PlaceU32(record + 4 * i, 10 * (i + 1));
  PlaceU32(record + 8, static_cast<uint32_t>(-30));
  for (const auto& [flag, shown] : {std::pair<uint8_t, uint8_t>{2, 2}, {0, 0}}) {
    PlaceU8(record + 21, flag);
    members.clear();
    const uint32_t object = Call(ctx, base(), sub_821B4778, record).u32();
    ASSERT_NE(object, 0u);
    ASSERT_EQ(MemberNames(), (std::vector<std::string>{"s0", "s1", "s2", "s4", "s3", "s5"}));
    const int32_t expected[] = {10, -30, 40, 50, 20};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(IntegerOf(members[i].value), expected[i]) << i;
    EXPECT_EQ(BooleanOf(members[5].value), shown);
    for (const auto& m : members) EXPECT_EQ(m.object, object);
  }
}

TEST_F(SetupObjectTest, AGameRowFormatsItsEntryIntoFiveTexts) {
  struct Case {
    uint8_t number, first, second;
    std::string numbers, pair;
  };
  for (const Case& c : {Case{5, 2, 8, "#5", "[2]-[8]"},
                        {0, 200, 255, "open", "[200]-[255]"},
                        {200, 0, 0, "#200", "[0]-[0]"}}) {
    const uint32_t entry = Junk(56);
    PlaceBytes(entry, "Night run", 10);
    PlaceU32(entry + 36, 2);
    PlaceU8(entry + 40, c.number);
    PlaceU8(entry + 48, 3);
    PlaceU8(entry + 49, c.first);
    PlaceU8(entry + 50, c.second);
    members.clear();
    const uint32_t object = Call(ctx, base(), sub_821B5D78, entry).u32();
    ASSERT_NE(object, 0u);
    ASSERT_EQ(MemberNames(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
    EXPECT_EQ(TextOf(members[0].value), "Night run");
    EXPECT_EQ(TextOf(members[1].value), "Europe");
    EXPECT_EQ(TextOf(members[2].value), "RACE-2");
    EXPECT_EQ(TextOf(members[3].value), c.numbers);
    EXPECT_EQ(TextOf(members[4].value), c.pair);
  }
}

TEST_F(SetupObjectTest, FormattedRowTextsAreCutToTheirBuffers) {
  PlaceBytes(0x8202E2A4, "<%d>-<%d>!", 11);
  PlaceBytes(0x82013424, "n%dxyzw", 8);
  const uint32_t entry = Junk(56);
  PlaceBytes(entry, "x", 2);
  PlaceU32(entry + 36, 2);
  PlaceU8(entry + 40, 123);
  PlaceU8(entry + 48, 3);
  PlaceU8(entry + 49, 200);
  PlaceU8(entry + 50, 255);
  Call(ctx, base(), sub_821B5D78, entry);
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(TextOf(members[3].value), "n123xyz");
  EXPECT_EQ(TextOf(members[4].value), "<200>-<255>");
}

TEST_F(SetupObjectTest, RowZeroHasTheFiveFixedTextsUnderTheSameNames) {
  const uint32_t texts = Alloc(20, 4);
  for (uint32_t k = 0; k < 5; ++k) PlaceU32(texts + 4 * k, CText("t" + std::to_string(k)));
  const uint32_t object = Call(ctx, base(), sub_821B6090, texts).u32();
  ASSERT_NE(object, 0u);
  ASSERT_EQ(MemberNames(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(TextOf(members[k].value), "t" + std::to_string(k));
}

TEST_F(SetupObjectTest, WithoutMemoryTheBuildersAnswerZeroAndStillSetEveryMember) {
  object_exhausted = true;
  general_exhausted = true;
  const uint32_t entry = Junk(56);
  PlaceBytes(entry, "x", 2);
  PlaceU32(entry + 36, 2);
  PlaceU8(entry + 48, 3);
  const uint32_t texts = Alloc(20, 4);
  for (uint32_t k = 0; k < 5; ++k) PlaceU32(texts + 4 * k, CText("t"));
  EXPECT_EQ(Call(ctx, base(), sub_821B4778, Junk(24)).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821B5D78, entry).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821B6090, texts).u32(), 0u);
  ASSERT_EQ(members.size(), 16u);
  for (const auto& m : members) {
    EXPECT_EQ(m.object, 0u) << m.name;
    EXPECT_EQ(m.value, 0u) << m.name;
  }
}

}  // namespace
