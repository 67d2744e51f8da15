// The current event's title: the format of the slot's mode filled with its position, count,
// name text and, by mode, a number or a player's name; the last title kept between calls.
#include <map>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kTitle = 0x82A52160;
constexpr uint32_t kFlag = 0x82A523C8;
constexpr uint32_t kTitleRecord = 0x40F10000;
constexpr uint32_t kSlot = 1;
constexpr uint32_t kRace = 0x8288CAF0 + 584 * kSlot;
constexpr uint32_t kPlayerList = 0x82A66898;

class EventTitleTest : public MenuNativeTest {
 protected:
  EventTitleTest() {
    PlaceTextTables();
    PlaceBytes(0x82046710, "%d", 3);
    PlaceBytes(0x82010E58, "", 1);
    PlaceU32(0x82A523C4, kTitleRecord);
    PlaceU32(0x8288CAE8, kSlot);
    PlaceU32(0x8288CAEC, 4);
    PlaceU32(0x828BA538, 0x40000000);
    rex::StoreU64(base(), kRace + 0, 1);
    rex::StoreU64(base(), kRace + 184, 2);
    PlaceBytes(kTitle, "old", 4);
    PlaceU8(kFlag, 0x77);
    PlaceU32(0x8202D654, 9);
    for (const auto& [id, text] :
         std::map<std::string, std::u16string>{{"F09C", u"pos %1 of %2: %3"},
                                               {"F080", u"%1 #%2/%3 %4"},
                                               {"F060", u"%1 won %2/%3 %4"},
                                               {"F044", u"%1 in %2/%3 %4"},
                                               {"F01C", u"none %1/%2 %3"}}) {
      const uint32_t address = 0x8202E000 + std::stoul(id.substr(1), nullptr, 16);
      PlaceBytes(address, id.c_str(), id.size() + 1);
      patterns[id] = Wide(text);
    }
  }
  uint32_t Wide(const std::u16string& text) {
    const uint32_t a = Alloc(2 * static_cast<uint32_t>(text.size() + 1), 2);
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
    return a;
  }
  std::map<std::string, uint32_t> patterns;
  std::vector<std::string> looked_up;
  // Format ids answer their pattern; any other id answers "<id>".
  GuestDouble lookup{0x8210FCF8, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r3.u32, 0x82825BD0u);
                       const std::string id = Text(c.r4.u32);
                       looked_up.push_back(id);
                       const auto it = patterns.find(id);
                       if (it != patterns.end()) {
                         SetResult(c, it->second);
                       } else {
                         std::u16string t = u"<";
                         for (char ch : id) t.push_back(static_cast<char16_t>(ch));
                         SetResult(c, Wide(t + u">"));
                       }
                     }};
  // Packed name 1 unpacks to A..L, name 2 to M..X.
  GuestDouble unpack{0x82347480, [this](PPCContext& c, uint8_t*) {
                       const std::string t = c.r3.u64 == 1 ? "ABCDEFGHIJKL" : "MNOPQRSTUVWX";
                       PlaceBytes(c.r4.u32, t.c_str(), 13);
                     }};
  GuestDouble prefix{0x821F84E0, [this](PPCContext& c, uint8_t*) {
                       const std::string t = "R" + std::to_string(c.r4.s32);
                       for (size_t i = 0; i <= t.size(); ++i)
                         PlaceU16(c.r3.u32 + 2 * static_cast<uint32_t>(i), i < t.size() ? t[i] : 0);
                     }};
  GuestDouble clear_flag{0x821E9900};
};

TEST_F(EventTitleTest, EachModeFillsItsFormat) {
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t number;  // mode 19
    uint32_t w;      // mode 19
    int32_t player;  // mode 21
    std::string title;
    int flag;  // -1: not written
  };
  GuestDouble empty_entry(0x82365698, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble players(0x821E9198, [](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kTitleRecord);
    SetResult(c, 2);
  });
  const uint32_t entry = Alloc(1600, 4);
  PlaceBytes(entry + 1588, "Kai", 4);
  PlaceU32(kPlayerList + 8 + 4, entry);
  for (const Case& c : {
           Case{"mode 3", 3, 0, 0, 0, "pos 2 of 4: <ABCDEFGH>", -1},
           {"mode 8", 8, 0, 0, 0, "pos 2 of 4: <ABCDEFGH>", -1},
           {"mode 17", 17, 0, 0, 0, "pos 2 of 4: <ABCDEFGH_WX>", -1},
           {"mode 19 without number", 19, 0, 0, 0, "pos 2 of 4: <ABCDEFGH_WX>", 1},
           {"mode 19 with number", 19, 5, 0, 0, "R5 #2/4 <ABCDEFGH_WX>", 0},
           {"mode 19 with result", 19, 5, 6, 0, "R5 won 7/9 <ABCDEFGH_WX>", 0},
           {"mode 21 with player", 21, 0, 0, 1, "Kai in 2/4 <ABCDEFGH_WX>", -1},
           {"mode 21 player past the count", 21, 0, 0, 2, "none 2/4 <ABCDEFGH_WX>", -1},
           {"mode 21 empty entry", 21, 0, 0, 0, "none 2/4 <ABCDEFGH_WX>", -1},
       }) {
    PlaceU8(kFlag, 0x77);
    PlaceU32(kRace + 300, c.mode);
    PlaceU32(kRace + 304, static_cast<uint32_t>(c.player));
    PlaceU32(kRace + 308, static_cast<uint32_t>(c.number));
    PlaceU32(0x8288F48C + 5956 * 1 + 328 * kSlot, c.w);
    PlaceU32(kPlayerList + 8, 0);
    looked_up.clear();
    const size_t clears = clear_flag.count();
    EXPECT_EQ(TextOf(Call(ctx, base(), sub_821ABAC8).u32()), c.title) << c.name;
    EXPECT_EQ(Text(kTitle), c.title) << c.name;
    ASSERT_EQ(looked_up.size(), 2u) << c.name;
    EXPECT_EQ(looked_up[0].substr(0, 8), "ABCDEFGH") << c.name << ": the name before the format";
    if (c.flag >= 0) {
      EXPECT_EQ(U8(kFlag), c.flag) << c.name;
      ASSERT_EQ(clear_flag.count(), clears + 1) << c.name;
      EXPECT_EQ(clear_flag.calls().back().u32(3), kTitleRecord) << c.name;
      EXPECT_EQ(clear_flag.calls().back().u32(4), 0u) << c.name;
    } else {
      EXPECT_EQ(U8(kFlag), 0x77u) << c.name;
    }
  }
}

TEST_F(EventTitleTest, OtherModesRepeatTheLastTitleAndNoSlotGivesTheEmptyText) {
  PlaceU32(kRace + 300, 4);
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821ABAC8).u32()), "old");
  EXPECT_TRUE(looked_up.empty());
  PlaceU32(kRace + 300, 3);
  PlaceU32(0x8288CAEC, kSlot);
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821ABAC8).u32()), "");
  PlaceU32(0x8288CAEC, 4);
  PlaceU32(0x828BA538, 0x8287C698);
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821ABAC8).u32()), "");
  EXPECT_EQ(Text(kTitle), "old");
  EXPECT_TRUE(looked_up.empty());
}

}  // namespace
