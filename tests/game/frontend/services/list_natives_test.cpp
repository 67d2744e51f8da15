// List natives (arrays of the texts of a list service) and the readers of a parameter object's
// named members into the game's settings records.
#include <map>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kListSlot = 0x82A52264;
constexpr uint32_t kListRecord = 0x40D10000;
constexpr uint32_t kSettingsSlot = 0x82A52260;
constexpr uint32_t kSettingsRecord = 0x40D20000;

class ListNativeTest : public MenuNativeTest {
 protected:
  ListNativeTest() {
    PlaceU32(kListSlot, kListRecord);
    PlaceU32(kSettingsSlot, kSettingsRecord);
  }
  std::vector<std::pair<uint32_t, uint32_t>> elements;  // index, value
  GuestDouble empty_array{0x824519F8, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32); }};
  GuestDouble set_element{0x82450718, [this](PPCContext& c, uint8_t*) {
                            elements.push_back({c.r4.u32, c.r5.u32});
                          }};
};

TEST_F(ListNativeTest, ListsAreArraysOfTheElementTextsInOrder) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t count_routine, element_routine;
    bool chosen;  // the list is chosen by argument 1
    int32_t count;
  };
  for (const Case& c : {Case{"first list", sub_821AA7E8, 0x821E9DB8, 0x821E9DD0, false, 3},
                        {"second list", sub_821AA870, 0x821E9D90, 0x821E9DA0, false, 1},
                        {"chosen list", sub_821AC658, 0x821E9DF0, 0x821E9E08, true, 3},
                        {"empty", sub_821AA7E8, 0x821E9DB8, 0x821E9DD0, false, 0},
                        {"negative count", sub_821AC658, 0x821E9DF0, 0x821E9E08, true, -2}}) {
    elements.clear();
    GuestDouble count(c.count_routine, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, kListRecord) << c.name;
      if (c.chosen) {
        EXPECT_EQ(x.r4.u32, 2u) << c.name;
      }
      SetResult(x, static_cast<uint32_t>(c.count));
    });
    std::vector<uint32_t> asked;
    GuestDouble element(c.element_routine, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, kListRecord) << c.name;
      if (c.chosen) {
        EXPECT_EQ(x.r4.u32, 2u) << c.name;
      }
      const uint32_t i = c.chosen ? x.r5.u32 : x.r4.u32;
      asked.push_back(i);
      SetResult(x, CText("e" + std::to_string(i)));
    });
    Stack({Value(7, 2)});
    const uint32_t array = Call(ctx, base(), c.native).u32();
    ASSERT_NE(array, 0u) << c.name;
    const size_t n = static_cast<size_t>(std::max(c.count, 0));
    ASSERT_EQ(elements.size(), n) << c.name;
    ASSERT_EQ(asked.size(), n) << c.name;
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(asked[i], i) << c.name;
      EXPECT_EQ(elements[i].first, i) << c.name;
      EXPECT_EQ(TextOf(elements[i].second), "e" + std::to_string(i)) << c.name;
    }
  }
}

TEST_F(ListNativeTest, AnUnmadeElementIsLeftUnsetAndNoArrayGivesZero) {
  GuestDouble count(0x821E9D90, [](PPCContext& x, uint8_t*) { SetResult(x, 2); });
  GuestDouble element(0x821E9DA0, [this](PPCContext& x, uint8_t*) { SetResult(x, CText("t")); });
  general_exhausted = true;
  EXPECT_NE(Call(ctx, base(), sub_821AA870).u32(), 0u);
  EXPECT_EQ(element.count(), 2u);
  EXPECT_TRUE(elements.empty());
  object_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AA870).u32(), 0u);
  EXPECT_EQ(element.count(), 2u) << "no elements without an array";
}

class ParameterObjectTest : public ListNativeTest {
 protected:
  ParameterObjectTest() {
    Names(0x825F6520, 4, "s");
    Names(0x825F6390, 11, "g");
  }
  std::map<std::string, uint32_t> object_members;
  uint32_t object = 0;
  GuestDouble lookup{0x82438B68, [this](PPCContext& c, uint8_t* b) {
                       EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                       EXPECT_EQ(c.r4.u32, object);
                       const std::string name = Text(rex::LoadU32(b, c.r6.u32) + 8);
                       const auto it = object_members.find(name);
                       SetResult(c, it == object_members.end() ? 0 : it->second);
                     }};
};

TEST_F(ParameterObjectTest, TheSettingsRecordIsFilledAndAppliedAndTheFourthMemberAnswered) {
  std::vector<uint8_t> applied;
  GuestDouble apply(0x821F4F50, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kSettingsRecord);
    for (uint32_t i = 0; i < 10; ++i) applied.push_back(U8(x.r4.u32 + i));
  });
  object = Value(27);
  const uint32_t fourth = Value(5, 0x01000000);
  object_members = {
      {"s0", Value(7, 0x01020304)}, {"s1", Value(7, 5)}, {"s2", Value(5, 0)}, {"s3", fourth}};
  Stack({object});
  EXPECT_EQ(Call(ctx, base(), sub_821AC190).u32(), fourth);
  EXPECT_EQ(applied, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 5, 0, 1}));

  // Without member 1 and 4: 0 stored, the record still applied, no value answered.
  object_members.erase("s0");
  object_members.erase("s3");
  applied.clear();
  EXPECT_EQ(Call(ctx, base(), sub_821AC190).u32(), 0u);
  EXPECT_EQ(applied, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 5, 0, 0}));
  // An argument that is no object reads as an object without members.
  Stack({Value(7, 1, /*object=*/false)});
  applied.clear();
  EXPECT_EQ(Call(ctx, base(), sub_821AC190).u32(), 0u);
  EXPECT_EQ(applied, std::vector<uint8_t>(10, 0));
  EXPECT_EQ(lookup.count(), 8u);
}

TEST_F(ParameterObjectTest, TheSetupRecordTakesEightMembersAtTheirPlaces) {
  object = Value(27);
  for (uint32_t k = 2; k <= 9; ++k) {
    object_members["g" + std::to_string(k)] = k == 7 || k == 9 ? Value(5, 0x01000000) : Value(7, k);
  }
  object_members["g0"] = Value(7, 99);  // unused entries
  const uint32_t record = Junk(40);
  Call(ctx, base(), sub_821A9FD0, object, record);
  EXPECT_EQ(U32(record + 0), 2u);
  EXPECT_EQ(U32(record + 16), 3u);
  EXPECT_EQ(U32(record + 20), 4u);
  EXPECT_EQ(U32(record + 24), 5u);
  EXPECT_EQ(U32(record + 28), 6u);
  EXPECT_EQ(U8(record + 32), 1u);
  EXPECT_EQ(U32(record + 4), 8u);
  EXPECT_EQ(U8(record + 33), 1u);
  EXPECT_EQ(U32(record + 8), 0xA5A5A5A5u) << "untouched";

  object_members.clear();
  Call(ctx, base(), sub_821A9FD0, object, record);
  for (uint32_t offset : {0u, 4u, 16u, 20u, 24u, 28u}) EXPECT_EQ(U32(record + offset), 0u);
  EXPECT_EQ(U8(record + 32), 0u);
  EXPECT_EQ(U8(record + 33), 0u);
}

}  // namespace
