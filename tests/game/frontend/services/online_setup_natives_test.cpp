// Online set-up natives: actions answering 0 after their routine ran, the states reported, the
// settings record, the ten slot numbers and the online manager's flag.
#include <map>

#include "game/pim/builtins/builtin_records.h"
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kSetupSlot = 0x82A52358;
constexpr uint32_t kSetupRecord = 0x40F40000;

class OnlineSetupNativeTest : public MenuNativeTest {
 protected:
  OnlineSetupNativeTest() { PlaceU32(kSetupSlot, kSetupRecord); }
};

TEST_F(OnlineSetupNativeTest, ActionsAndStatesWrapTheirRoutines) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t routine;
    std::vector<uint32_t> stack;
    uint64_t answer;
    char kind;  // i: integer, b: boolean
    int32_t value;
    uint32_t second;  // the routine's second argument, when checked
  };
  for (const Case& c : {
           Case{"refresh", sub_821B32B0, 0x821E7840, {}, 9, 'i', 0, 0},
           {"second refresh", sub_821B3AA0, 0x821E7C18, {}, 9, 'i', 0, 0},
           {"used entries", sub_821B3588, 0x821E78D8, {}, 5, 'i', 5, 0},
           {"game to take from text", sub_821B38D8, 0x821E7980, {TextValue("12")}, 1, 'i', 0, 12},
           {"game without argument", sub_821B38D8, 0x821E7980, {Value(7, 3, false)}, 1, 'i', 0, 0},
           {"session check", sub_821B3C08, 0x821EFC20, {}, 0x101, 'b', 1, 0},
           {"session status", sub_821B3D78, 0x821EFD38, {}, 4, 'i', 4, 0},
       }) {
    GuestDouble routine(c.routine, [&](PPCContext& x, uint8_t*) { SetResult(x, c.answer); });
    Stack(c.stack);
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(routine.count(), 1u) << c.name;
    EXPECT_EQ(routine.calls()[0].u32(3), kSetupRecord) << c.name;
    if (c.routine == 0x821E7980) {
      EXPECT_EQ(routine.calls()[0].u32(4), c.second) << c.name;
    }
    ASSERT_NE(answer, 0u) << c.name;
    EXPECT_EQ(c.kind == 'b' ? BooleanOf(answer) : IntegerOf(answer), c.value) << c.name;
  }
}

TEST_F(OnlineSetupNativeTest, TheSettingsObjectFillsTheRecordHandedOverByValue) {
  Names(0x825F6390, 11, "g");
  const uint32_t settings = Value(27);
  std::map<std::string, uint32_t> object_members;
  for (uint32_t k = 2; k <= 9; ++k)
    object_members["g" + std::to_string(k)] = k == 7 || k == 9 ? Value(5, 0x01000000) : Value(7, k);
  GuestDouble lookup(0x82438B68, [&](PPCContext& c, uint8_t* b) {
    const auto it = object_members.find(Text(rex::LoadU32(b, c.r6.u32) + 8));
    SetResult(c, it == object_members.end() ? 0 : it->second);
  });
  GuestDouble store(0x821E7850);
  Stack({settings});
  EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821B36F8).u32()), 0);
  ASSERT_EQ(store.count(), 1u);
  const auto& call = store.calls()[0];
  EXPECT_EQ(call.u32(3), kSetupRecord);
  EXPECT_EQ(call.arg(4), 0x0000000200000008ull);
  EXPECT_EQ(call.arg(5), 0u) << "words 2 and 3 are the record's own";
  EXPECT_EQ(call.arg(6), 0x0000000300000004ull);
  EXPECT_EQ(call.arg(7), 0x0000000500000006ull);
  EXPECT_EQ(call.arg(8), 0x0101000000000000ull);

  PlaceU32(kSetupSlot, 0);
  EXPECT_EQ(Call(ctx, base(), sub_821B36F8).u32(), 0u);
  EXPECT_EQ(store.count(), 1u);
}

TEST_F(OnlineSetupNativeTest, TenSlotNumbersComeFromAnArrayOrAreZero) {
  std::vector<uint32_t> passed;
  GuestDouble slots(0x821E7C08, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kSetupRecord);
    passed.clear();
    for (uint32_t i = 0; i < 10; ++i) passed.push_back(U32(x.r4.u32 + 4 * i));
  });
  // An array of three elements: the integer 3, the text 7 and the float 2.9.
  const uint32_t array = Value(pim::kArrayKind);
  const uint32_t elements = Alloc(12, 4);
  PlaceU32(elements, Value(7, 3));
  PlaceU32(elements + 4, TextValue("7"));
  const uint32_t two_nine = Value(6);
  PlaceF64(two_nine + 8, 2.9);
  PlaceU32(elements + 8, two_nine);
  GuestDouble element(0x824507A8, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, array);
    SetResult(x, x.r4.u32 < 3 ? U32(elements + 4 * x.r4.u32) : Value(0));
  });
  GuestDouble number(0x8242C678, [&](PPCContext& x, uint8_t*) {
    const uint32_t v = x.r3.u32;
    SetResult(x, v == two_nine ? 2 : v == U32(elements + 4) ? 7 : v == U32(elements) ? 3 : 0);
  });
  Stack({array});
  EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821B3EE8).u32()), 0);
  EXPECT_EQ(passed, (std::vector<uint32_t>{3, 7, 2, 0, 0, 0, 0, 0, 0, 0}));
  Stack({Value(27)});
  Call(ctx, base(), sub_821B3EE8);
  EXPECT_EQ(passed, std::vector<uint32_t>(10, 0u));
  EXPECT_EQ(element.count(), 10u);
}

TEST_F(OnlineSetupNativeTest, TheReviewScreenAndTheManagerFlag) {
  std::string seen;
  GuestDouble review(0x821E7DF0, [&](PPCContext& x, uint8_t*) { seen = Text(x.r4.u32); });
  Stack({TextValue("Kai")});
  EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821B4290).u32()), 0);
  EXPECT_EQ(seen, "Kai");
  EXPECT_EQ(review.calls()[0].u32(3), kSetupRecord);

  uint8_t flag = 1;
  GuestDouble fill(0x8222FBC0, [&](PPCContext& x, uint8_t*) {
    for (uint32_t i = 0; i < 176; ++i) PlaceU8(x.r3.u32 + i, 0);
  });
  GuestDouble complete(0x823682A0, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 0x82A673D0u);
    EXPECT_EQ(x.r4.u32, fill.calls().back().u32(3));
    PlaceU8(x.r4.u32 + 69, flag);
  });
  EXPECT_EQ(BooleanOf(Call(ctx, base(), sub_821B45F8).u32()), 1u);
  flag = 0;
  EXPECT_EQ(BooleanOf(Call(ctx, base(), sub_821B45F8).u32()), 0u);
}

}  // namespace
