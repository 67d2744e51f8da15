// Service natives with arguments: number texts, the player-name sentence, the empty list and
// the front-end sound.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kStandingsRecord = 0x40F003A4, kFigureRecord = 0x40F00444;
constexpr uint32_t kSoundRecord = 0x40F002F4, kOptionsRecord = 0x40F00268;
constexpr uint32_t kEventListRecord = 0x40F006B4, kListRecord = 0x40F00470;
constexpr uint32_t kPlayerCount = 0x82A668B8;
constexpr uint32_t kPlayerList = 0x82A66898;
constexpr uint32_t kMissingNumber = 0x82000B30;

class ArgumentNativeTest : public MenuNativeTest {
 protected:
  ArgumentNativeTest() {
    PlaceTextTables();
    PlaceU32(0x82A523A4, kStandingsRecord);
    PlaceU32(0x82A52444, kFigureRecord);
    PlaceU32(0x82A522F4, kSoundRecord);
    PlaceU32(0x82A52268, kOptionsRecord);
    PlaceU32(0x82A526B4, kEventListRecord);
    PlaceU32(0x82A52470, kListRecord);
  }
  uint32_t Wide(const std::u16string& text) {
    const uint32_t a = Alloc(2 * static_cast<uint32_t>(text.size() + 1), 2);
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
    return a;
  }
};

TEST_F(ArgumentNativeTest, NumberTextsAreWrittenByTheRoutineOfTheirService) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t routine, record;
    uint32_t argument;
    bool is_float;
    int32_t passed;
  };
  for (const Case& c :
       {Case{"standings figure", sub_821AB930, 0x821E8640, kStandingsRecord, Value(7, 4), true, 4},
        {"figure", sub_821AC0A8, 0x821E9970, kFigureRecord, Value(7, 9), true, 9},
        {"options", sub_821ACF88, 0x821E6838, kOptionsRecord, Value(7, 12), false, 12}}) {
    GuestDouble routine(c.routine,
                        [&](PPCContext& x, uint8_t*) { PlaceBytes(x.r5.u32, "text", 5); });
    Stack({c.argument});
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(routine.count(), 1u) << c.name;
    EXPECT_EQ(routine.calls()[0].u32(3), c.record) << c.name;
    if (c.is_float) {
      EXPECT_EQ(routine.calls()[0].f[1], c.passed) << c.name;
    } else {
      EXPECT_EQ(routine.calls()[0].u32(4), static_cast<uint32_t>(c.passed)) << c.name;
    }
    EXPECT_EQ(TextOf(answer), "text") << c.name;
  }
}

TEST_F(ArgumentNativeTest, TheEventListTextTakesTheLow16BitsSigned) {
  GuestDouble routine(0x821ECD50, [this](PPCContext& x, uint8_t*) { SetResult(x, CText("ev")); });
  Stack({Value(7, 70000)});
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AC850).u32()), "ev");
  EXPECT_EQ(routine.calls()[0].u32(3), kEventListRecord);
  EXPECT_EQ(routine.calls()[0].u32(4), 4464u);
}

TEST_F(ArgumentNativeTest, TheListIsAnEmptyArrayOrZero) {
  GuestDouble query(0x82103ED8);
  GuestDouble empty_array(0x824519F8, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32); });
  Stack({Value(7, 5)});
  EXPECT_NE(Call(ctx, base(), sub_821AC570).u32(), 0u);
  EXPECT_EQ(query.calls()[0].u32(3), kListRecord);
  EXPECT_EQ(query.calls()[0].u32(4), 5u);
  object_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AC570).u32(), 0u);
  EXPECT_EQ(empty_array.count(), 1u);
}

TEST_F(ArgumentNativeTest, TheSoundTakesItsNumberOnlyFromASecondObjectArgument) {
  PlaceF32(kMissingNumber, 0.375f);
  GuestDouble sound(0x821E6D20, [](PPCContext& c, uint8_t*) { SetResult(c, 55); });
  struct Case {
    const char* name;
    std::vector<uint32_t> stack;  // bottom first
    uint32_t count;
    double x;
  };
  for (const Case& c :
       {Case{"two arguments", {Value(7, 2), Value(7, 8)}, 2, 2.0},
        {"one argument", {Value(7, 8)}, 1, 0.375},
        {"second no object", {Value(7, 2, /*object=*/false), Value(7, 8)}, 2, 0.375}}) {
    Stack(c.stack);
    ctx.r4.u64 = c.count;
    const uint32_t answer = Call(ctx, base(), sub_821AFF18, 0u, c.count).u32();
    const auto& call = sound.calls().back();
    EXPECT_EQ(call.u32(3), kSoundRecord) << c.name;
    EXPECT_EQ(call.u32(4), 8u) << c.name;
    EXPECT_EQ(call.u32(5), 0u) << c.name;
    EXPECT_EQ(call.f[1], c.x) << c.name;
    EXPECT_EQ(IntegerOf(answer), 0) << c.name;
  }
}

TEST_F(ArgumentNativeTest, ThePlayerSentenceNamesAListedPlayerOrFallsBack) {
  int32_t state = 0;
  GuestDouble current(0x821E8B00, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kStandingsRecord);
    SetResult(x, static_cast<uint32_t>(state));
  });
  // A player whose class slot 2 answers its name.
  constexpr uint32_t kNameMethod = 0x82FF0000;
  const uint32_t player = Alloc(16, 4);
  const uint32_t table = Alloc(16, 4);
  PlaceU32(player, table);
  PlaceU32(table + 8, kNameMethod);
  const uint32_t name = CText("Kai");
  GuestDouble name_method(kNameMethod, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, player);
    SetResult(x, name);
  });
  PlaceU32(kPlayerCount, 2);
  PlaceU32(kPlayerList + 8, 0);
  PlaceU32(kPlayerList + 12, player);
  const uint32_t with_player = Wide(u"Go %1!");
  const uint32_t without = Wide(u"Nobody");
  PlaceBytes(0x8202E008, "GO", 3);
  PlaceBytes(0x8202DFF4, "NOBODY", 7);
  GuestDouble lookup(0x8210FCF8, [&](PPCContext& x, uint8_t*) {
    SetResult(x, Text(x.r4.u32) == "GO" ? with_player : without);
  });
  // Formats the pattern with the name as its first text, within the given units.
  GuestDouble format(0x8212E660, [this](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 128u);
    std::u16string name_text;
    for (uint32_t a = x.r6.u32; U16(a) != 0; a += 2) name_text.push_back(U16(a));
    const std::u16string t = u"Go " + name_text + u"!";
    for (size_t i = 0; i <= t.size(); ++i)
      PlaceU16(x.r4.u32 + 2 * static_cast<uint32_t>(i), i < t.size() ? t[i] : 0);
  });
  PlaceBytes(0x82010E58, "", 1);
  struct Case {
    int32_t state;
    std::string text;
  };
  for (const Case& c :
       {Case{1, "Go Kai!"}, {0, "Nobody"}, {2, "Nobody"}, {-1, "Nobody"}, {6, ""}, {7, ""}}) {
    state = c.state;
    EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AB820).u32()), c.text) << c.state;
  }
  EXPECT_EQ(name_method.count(), 1u);
  EXPECT_EQ(format.count(), 1u);
  EXPECT_EQ(lookup.count(), 4u) << "states 6 and 7 look nothing up";
}

}  // namespace
