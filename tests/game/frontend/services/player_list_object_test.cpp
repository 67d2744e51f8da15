// The player list object: the scaled count and mode flag, the region rows and one row per
// player in two parallel arrays, and the ten slot numbers.
#include <map>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kSetupSlot = 0x82A52358;
constexpr uint32_t kNames = 0x825F63D0;

// Test names: the high byte is the first letter, the low byte the player's index.
constexpr uint64_t Packed(char letter, uint8_t index) {
  return (static_cast<uint64_t>(static_cast<uint8_t>(letter)) << 56) | 0x100u | index;
}

class PlayerListTest : public MenuNativeTest {
 protected:
  PlayerListTest() {
    setup = Junk(128);
    PlaceU32(kSetupSlot, setup);
    Names(kNames, 5, "m");
    PlaceBytes(0x8202E2FC, "All", 4);
    PlaceBytes(0x8202E2E4, "Region U", 9);
    PlaceBytes(0x8202E2C8, "Region E", 9);
    PlaceBytes(0x8202E2B0, "Region A", 9);
    PlaceBytes(0x8202E2AC, "~%s", 4);
    names = Alloc(8 * 51, 8);
    seconds = Alloc(8 * 51, 8);
    slots = Alloc(4 * 10, 4);
    for (uint32_t i = 0; i < 10; ++i) PlaceU32(slots + 4 * i, 100 + i);
    Mode(0, 1);
  }
  void Mode(uint32_t m, uint32_t n) {
    PlaceU32(setup + 68, m);
    PlaceU32(setup + 84, n);
  }
  void Players(const std::string& letters) {
    for (size_t j = 0; j < letters.size(); ++j) {
      PlaceU64(names + 8 * static_cast<uint32_t>(j), Packed(letters[j], static_cast<uint8_t>(j)));
      PlaceU64(seconds + 8 * static_cast<uint32_t>(j), 0x5000u + j);
    }
    PlaceU64(names + 8 * static_cast<uint32_t>(letters.size()), 0);
  }
  void PlaceU64(uint32_t a, uint64_t v) { rex::StoreU64(base(), a, v); }
  uint32_t Build() {
    arrays.clear();
    array_values.clear();
    members.clear();
    return Call(ctx, base(), sub_821B6260, names, seconds, slots).u32();
  }
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> v;
    for (uint32_t e : arrays.at(0)) v.push_back(TextOf(e));
    return v;
  }
  std::vector<int32_t> RowNumbers() const {
    std::vector<int32_t> v;
    for (uint32_t e : arrays.at(1)) v.push_back(IntegerOf(e));
    return v;
  }

  uint32_t setup = 0, names = 0, seconds = 0, slots = 0;
  // The settings record at +68, its words +76 and +80 set to 10.
  GuestDouble settings{0x821E7828, [](PPCContext& c, uint8_t* b) {
                         rex::StoreU32(b, c.r3.u32 + 76, 10);
                         rex::StoreU32(b, c.r3.u32 + 80, 10);
                         SetResult(c, c.r3.u32 + 68);
                       }};
  // Region code of a name's first letter: U 0, E 1, A 2, others 3.
  GuestDouble region{0x822D2BE0, [](PPCContext& c, uint8_t*) {
                       const char letter = static_cast<char>(c.r4.u64 >> 56);
                       SetResult(c, letter == 'U' ? 0 : letter == 'E' ? 1 : letter == 'A' ? 2 : 3);
                     }};
  GuestDouble name_text{0x82104AF8, [this](PPCContext& c, uint8_t*) {
                          const std::string t = "n" + std::to_string(c.r4.u64 & 0xFF);
                          PlaceBytes(c.r5.u32, t.c_str(), t.size() + 1);
                        }};
  GuestDouble second_text{0x82104A80, [this](PPCContext& c, uint8_t*) {
                            const std::string t = "s" + std::to_string(c.r4.u64 & 0xFFFF);
                            PlaceBytes(c.r5.u32, t.c_str(), t.size() + 1);
                          }};
};

TEST_F(PlayerListTest, RegionRowsComeFirstThenPlayersWithTheirRunningRegion) {
  struct Case {
    const char* name;
    std::string letters;
    std::vector<std::string> texts;
    std::vector<int32_t> numbers;
  };
  for (const Case& c : {
           Case{"empty", "", {"All"}, {-1}},
           {"U E U",
            "UEU",
            {"All", "Region U", "Region E", "~n0", "~n1", "~n2"},
            {-1, 0, 1, 0, 1, 0}},
           {"regions 1 and 2 only",
            "AE",
            {"All", "Region E", "Region A", "~n0", "~n1"},
            {-1, 1, 2, 2, 1}},
           {"other letters keep the region before",
            "XAX",
            {"All", "Region A", "~n0", "~n1", "~n2"},
            {-1, 2, -1, 2, 2}},
       }) {
    Players(c.letters);
    const uint32_t object = Build();
    ASSERT_NE(object, 0u) << c.name;
    ASSERT_EQ(arrays.size(), 3u) << c.name;
    EXPECT_EQ(RowTexts(), c.texts) << c.name;
    EXPECT_EQ(RowNumbers(), c.numbers) << c.name;
    EXPECT_EQ(arrays[2].size(), 10u) << c.name;
    for (uint32_t i = 0; i < arrays[2].size(); ++i)
      EXPECT_EQ(IntegerOf(arrays[2][i]), static_cast<int32_t>(100 + i)) << c.name;
    ASSERT_EQ(MemberNames(), (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4"})) << c.name;
    for (size_t k = 2; k < 5; ++k) EXPECT_EQ(members[k].value, array_values[k - 2]) << c.name;
    for (const auto& m : members) EXPECT_EQ(m.object, object) << c.name;
  }
}

TEST_F(PlayerListTest, FiftyPlayersFillTheListAndTheFiftyFirstIsNeverRead) {
  std::string letters(50, 'U');
  letters.push_back('E');  // the 51st entry is not part of the list
  Players(letters);
  Build();
  ASSERT_EQ(arrays.size(), 3u);
  EXPECT_EQ(arrays[0].size(), 52u);
  EXPECT_EQ(arrays[1].size(), 52u);
  EXPECT_EQ(RowTexts()[1], "Region U");
  for (const auto& call : region.calls()) EXPECT_NE(call.r[4] >> 56, uint64_t{'E'});
  for (const auto& call : name_text.calls()) EXPECT_NE(call.r[4] >> 56, uint64_t{'E'});
  // Mixed regions give the four region rows and 54 in all.
  std::string mixed;
  for (int j = 0; j < 50; ++j) mixed.push_back("UEAX"[j % 4]);
  Players(mixed);
  Build();
  EXPECT_EQ(arrays[0].size(), 54u);
}

TEST_F(PlayerListTest, TheModeScalesTheCountSetsTheFlagAndChoosesThePlayerText) {
  struct Case {
    uint32_t mode;
    int32_t count;
    uint8_t flag;
    std::string player_text;
  };
  for (const Case& c : {Case{1, 6, 0, "~n0"},
                        {2, 3, 1, "~s20480"},
                        {3, 15, 1, "~s20480"},
                        {4, 3, 1, "~s20480"},
                        {5, 15, 0, "~n0"},
                        {0, 3, 0, "~n0"}}) {
    Mode(c.mode, 3);
    Players("U");
    Build();
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(IntegerOf(members[0].value), c.count) << c.mode;
    EXPECT_EQ(BooleanOf(members[1].value), c.flag) << c.mode;
    EXPECT_EQ(RowTexts().back(), c.player_text) << c.mode;
    EXPECT_EQ(U32(setup + 76), 10u);
    EXPECT_EQ(settings.calls().back().u32(3), setup);
  }
}

TEST_F(PlayerListTest, ALongPlayerTextIsCutToTheRowBuffer) {
  GuestDouble long_text(0x82104AF8, [this](PPCContext& c, uint8_t*) {
    const std::string t(60, 'w');
    PlaceBytes(c.r5.u32, t.c_str(), t.size() + 1);
  });
  Players("U");
  Build();
  EXPECT_EQ(RowTexts().back(), "~" + std::string(30, 'w'));
}

TEST_F(PlayerListTest, WithoutMemoryTheAnswerIsZeroAndTheArraysAreStillMade) {
  Players("UE");
  object_exhausted = true;
  general_exhausted = true;
  EXPECT_EQ(Build(), 0u);
  ASSERT_EQ(arrays.size(), 3u);
  EXPECT_EQ(arrays[0], std::vector<uint32_t>(5, 0u)) << "unmade elements stay in their rows";
  ASSERT_EQ(members.size(), 5u);
  for (const auto& m : members) EXPECT_EQ(m.value, 0u) << m.name;
}

TEST_F(PlayerListTest, WithoutASetupRecordNothingIsBuilt) {
  PlaceU32(kSetupSlot, 0);
  Players("UE");
  EXPECT_EQ(Build(), 0u);
  EXPECT_EQ(settings.count() + region.count() + new_array.count(), 0u);
}

}  // namespace
