// Front-end state queries and the player action availability native.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kFrontEndSlot = 0x82A522A0;
constexpr uint32_t kFrontEndRecord = 0x40A00220;
constexpr uint32_t kPlayerSlot = 0x82A52304;
constexpr uint32_t kPlayerRecord = 0x40B00000;

class StateQueryTest : public MenuNativeTest {
 protected:
  StateQueryTest() {
    PlaceU32(kFrontEndSlot, kFrontEndRecord);
    PlaceU32(kPlayerSlot, kPlayerRecord);
  }
};

TEST_F(StateQueryTest, EachQueryWrapsItsGettersAnswerForItsRecord) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t getter;
    uint32_t record;
    uint64_t answer;
    bool integer;
    int32_t value;
  };
  for (const Case& c : {
           Case{"movie status other than 3", sub_821AF510, 0x821E6C40, kFrontEndRecord, 0x101,
                false, 1},
           {"movie status 3", sub_821AF510, 0x821E6C40, kFrontEndRecord, 0xFF00, false, 0},
           {"flag byte kept as it is", sub_821AFC38, 0x821E6CF0, kFrontEndRecord, 0x80, false,
            0x80},
           {"first list size", sub_821B0278, 0x821E6E98, kPlayerRecord, 0, true, 0},
           {"second list size", sub_821B03E8, 0x821E6EA0, kPlayerRecord, 0xFFFFFFFE, true, -2},
       }) {
    GuestDouble getter(c.getter, [&](PPCContext& ctx, uint8_t*) { SetResult(ctx, c.answer); });
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(getter.count(), 1u) << c.name;
    EXPECT_EQ(getter.calls()[0].u32(3), c.record) << c.name;
    ASSERT_NE(answer, 0u) << c.name;
    EXPECT_EQ(c.integer ? IntegerOf(answer) : BooleanOf(answer), c.value) << c.name;
  }
  Stack({Value(5, 0x01000000)});
  EXPECT_EQ(BooleanOf(Call(ctx, base(), sub_821AE2E0).u32()), 0u);
  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AE2E0).u32(), 0u);
}

TEST_F(StateQueryTest, PlayerActionsAreSeventeenAnswersAsTheyAreForTheCutName) {
  std::vector<std::string> names;
  std::vector<uint32_t> actions;
  GuestDouble available(0x821EEA68, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kPlayerRecord);
    names.push_back(Text(c.r4.u32));
    actions.push_back(c.r5.u32);
    // Action i answers i % 3 in the low byte, junk above.
    SetResult(c, 0x5500u | (c.r5.u32 % 3));
  });
  for (const std::string& name : {std::string("Ria"), std::string("Longer than fifteen")}) {
    names.clear();
    actions.clear();
    arrays.clear();
    Stack({TextValue(name)});
    const uint32_t answer = Call(ctx, base(), sub_821B1068).u32();
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(answer, array_values.back());
    ASSERT_EQ(arrays[0].size(), 17u);
    for (uint32_t i = 0; i < 17; ++i) {
      EXPECT_EQ(actions[i], i);
      EXPECT_EQ(names[i], name.substr(0, 15));
      ASSERT_NE(arrays[0][i], 0u);
      EXPECT_EQ(BooleanOf(arrays[0][i]), i % 3);
    }
  }
  // Booleans that cannot be made are left undefined; no array gives 0.
  arrays.clear();
  general_exhausted = true;
  object_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821B1068).u32(), 0u);
  ASSERT_EQ(arrays.size(), 1u);
  EXPECT_EQ(arrays[0], std::vector<uint32_t>(17, 0u));
}

}  // namespace
