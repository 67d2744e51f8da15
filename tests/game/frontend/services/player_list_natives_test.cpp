// Player list service natives: player actions by name, the two-text request, the friends list
// and the lookup object.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kPlayerRecord = 0x40B00000;

class PlayerListNativeTest : public MenuNativeTest {
 protected:
  PlayerListNativeTest() { PlaceU32(0x82A52304, kPlayerRecord); }
};

TEST_F(PlayerListNativeTest, ActionsAreTrueOnlyWhenTheRoutineAnswersZero) {
  uint64_t answer = 0;
  std::vector<std::string> names;
  GuestDouble action(0x821F3390, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kPlayerRecord);
    names.push_back(Text(x.r4.u32));
    SetResult(x, answer);
  });
  struct Case {
    const char* name;
    PPCFunc* native;
    std::vector<uint32_t> stack;
    uint32_t action;
    uint64_t answer;
    uint8_t result;
  };
  for (const Case& c : {
           Case{"chosen action", sub_821B13A0, {Value(7, 4), TextValue("Ria")}, 4, 0, 1},
           {"refused", sub_821B13A0, {Value(7, 4), TextValue("Ria")}, 4, 0x100, 0},
           {"always action 17", sub_821B2830, {Value(7, 4), TextValue("Ria")}, 17, 0, 1},
           {"long name cut", sub_821B2830, {TextValue("ABCDEFGHIJKLMNOPQR")}, 17, 0, 1},
       }) {
    answer = c.answer;
    names.clear();
    Stack(c.stack);
    const uint32_t value = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(names.size(), 1u) << c.name;
    EXPECT_EQ(names[0], c.native == sub_821B2830 && c.stack.size() == 1 ? "ABCDEFGHIJKLMNO" : "Ria")
        << c.name;
    EXPECT_EQ(action.calls().back().u32(5), c.action) << c.name;
    EXPECT_EQ(BooleanOf(value), c.result) << c.name;
  }
}

TEST_F(PlayerListNativeTest, TheTwoTextRequestKeepsTheLowByteAndTheFriendsListAnswersZero) {
  uint64_t answer = 0;
  GuestDouble request(0x821EF430, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kPlayerRecord);
    EXPECT_EQ(Text(x.r4.u32), "Ria");
    EXPECT_EQ(Text(x.r5.u32), std::string(207, 'm'));
    SetResult(x, answer);
  });
  Stack({TextValue(std::string(300, 'm')), TextValue("Ria")});
  for (const auto& [a, b] : {std::pair<uint64_t, uint8_t>{0x100, 0}, {0x1FF, 0xFF}, {1, 1}}) {
    answer = a;
    EXPECT_EQ(BooleanOf(Call(ctx, base(), sub_821B2610).u32()), b);
  }
  GuestDouble friends(0x821E72F8, [](PPCContext& x, uint8_t*) { SetResult(x, 5); });
  EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821B2F70).u32()), 0);
  EXPECT_EQ(friends.calls()[0].u32(3), kPlayerRecord);
}

TEST_F(PlayerListNativeTest, TheLookupSetsAllFiveMembersWhateverItAnswers) {
  Names(0x825F62FC, 5, "l");
  bool writes_texts = false;
  GuestDouble lookup(0x821E6FF8, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kPlayerRecord);
    if (writes_texts) {
      const std::string long_text(300, 'x');  // runs past its buffer: read no further
      PlaceBytes(x.r5.u32, long_text.c_str(), 208);
      PlaceBytes(x.r6.u32, "short", 6);
    }
    PlaceU8(x.r7.u32, 3);
    SetResult(x, writes_texts ? 0x201 : 0x200);
  });
  for (bool texts : {false, true}) {
    writes_texts = texts;
    members.clear();
    Stack({TextValue("Ria")});
    const uint32_t object = Call(ctx, base(), sub_821B15C8).u32();
    ASSERT_NE(object, 0u);
    ASSERT_EQ(MemberNames(), (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4"}));
    EXPECT_EQ(BooleanOf(members[0].value), texts ? 1u : 0u);
    EXPECT_EQ(TextOf(members[1].value), "Ria");
    EXPECT_EQ(TextOf(members[2].value), texts ? std::string(207, 'x') : "");
    EXPECT_EQ(TextOf(members[3].value), texts ? "short" : "");
    EXPECT_EQ(BooleanOf(members[4].value), 3u);
  }
  object_exhausted = true;
  members.clear();
  EXPECT_EQ(Call(ctx, base(), sub_821B15C8).u32(), 0u);
  EXPECT_EQ(members.size(), 5u);
}

}  // namespace
