// The player entry object: the name, the status text and the three status codes folded from
// the fourteen status flags, with flag 13 as a truth value.
#include <array>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kPlayerSlot = 0x82A52304;
constexpr uint32_t kPlayerRecord = 0x40B00000;
constexpr uint32_t kNames = 0x825F62E4;

class PlayerEntryTest : public MenuNativeTest {
 protected:
  PlayerEntryTest() {
    PlaceU32(kPlayerSlot, kPlayerRecord);
    Names(kNames, 6, "e");
  }
  std::array<uint8_t, 14> flags{};
  std::vector<uint32_t> queried;
  // The status text of a player: "status of" and the name, in the caller's 100-byte buffer.
  GuestDouble status_text{0x821EE8F0, [this](PPCContext& c, uint8_t*) {
                            const std::string t = "status of " + Text(c.r4.u32);
                            PlaceBytes(c.r5.u32, t.c_str(), t.size() + 1);
                          }};
  // Flag i of a player, in the low byte over a junk upper part.
  GuestDouble status_flag{0x821EEF88, [this](PPCContext& c, uint8_t*) {
                            queried.push_back(c.r5.u32);
                            SetResult(c, 0xABCDEF00u | flags.at(c.r5.u32));
                          }};
};

TEST_F(PlayerEntryTest, StatusCodesAreTheFirstSetFlagOfEachGroup) {
  struct Case {
    const char* name;
    std::vector<int> set;
    int32_t a, b, c;
    uint8_t member6;
  };
  for (const Case& c : {
           Case{"none", {}, -1, -1, -1, 0},
           {"flags 3 and 5", {3, 5}, 3, -1, -1, 0},
           {"flags 5 and 4", {5, 4}, 5, -1, -1, 0},
           {"only flag 11", {11}, 11, -1, -1, 0},
           {"only flag 0", {0}, -1, 0, -1, 0},
           {"flags 12 and 0", {0, 12}, -1, 12, -1, 0},
           {"flags 1 and 2", {1, 2}, -1, 2, -1, 0},
           {"flags 8 and 7", {7, 8}, -1, -1, 8, 0},
           {"only flag 9", {9}, -1, -1, 9, 0},
           {"flags 10 and 9", {9, 10}, -1, -1, 10, 0},
           {"one of each", {6, 1, 7}, 6, 1, 7, 0},
       }) {
    flags.fill(0);
    for (int i : c.set) flags[static_cast<size_t>(i)] = 1;
    members.clear();
    queried.clear();
    const uint32_t name = CText("Ria");
    const uint32_t object = Call(ctx, base(), sub_821B0558, name).u32();
    ASSERT_NE(object, 0u) << c.name;
    ASSERT_EQ(MemberNames(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4", "e5"}))
        << c.name;
    EXPECT_EQ(IntegerOf(members[2].value), c.a) << c.name;
    EXPECT_EQ(IntegerOf(members[3].value), c.b) << c.name;
    EXPECT_EQ(IntegerOf(members[4].value), c.c) << c.name;
    EXPECT_EQ(BooleanOf(members[5].value), c.member6) << c.name;
    std::vector<uint32_t> all(14);
    for (uint32_t i = 0; i < 14; ++i) all[i] = i;
    EXPECT_EQ(queried, all) << c.name;
  }
}

TEST_F(PlayerEntryTest, TheNameAndStatusTextAreCopiedAndFlag13KeepsItsByte) {
  flags[13] = 2;
  for (const std::string player : {"Ria", ""}) {
    members.clear();
    const uint32_t name = CText(player);
    const uint32_t object = Call(ctx, base(), sub_821B0558, name).u32();
    ASSERT_EQ(members.size(), 6u);
    for (const auto& m : members) EXPECT_EQ(m.object, object);
    EXPECT_EQ(TextOf(members[0].value), player);
    EXPECT_EQ(TextOf(members[1].value), "status of " + player);
    EXPECT_EQ(BooleanOf(members[5].value), 2u);
    ASSERT_GE(status_text.count(), 1u);
    EXPECT_EQ(status_text.calls().back().u32(3), kPlayerRecord);
    EXPECT_EQ(status_text.calls().back().u32(4), name);
    EXPECT_EQ(status_flag.calls().back().u32(3), kPlayerRecord);
    EXPECT_EQ(status_flag.calls().back().u32(4), name);
  }
  EXPECT_EQ(status_flag.count(), 28u);
}

TEST_F(PlayerEntryTest, WithoutMemoryNothingIsMadeButEveryQueryIsAsked) {
  object_exhausted = true;
  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821B0558, CText("Ria")).u32(), 0u);
  EXPECT_EQ(status_text.count(), 1u);
  EXPECT_EQ(status_flag.count(), 14u);
  ASSERT_EQ(members.size(), 6u);
  for (const auto& m : members) {
    EXPECT_EQ(m.object, 0u);
    EXPECT_EQ(m.value, 0u) << m.name;
  }
}

}  // namespace
