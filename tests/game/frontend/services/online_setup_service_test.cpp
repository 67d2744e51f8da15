// Online game set-up service natives and the status object.
#include <map>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kSetupRecord = 0x40F20000;
constexpr uint32_t kStandingsRecord = 0x40F30000;

class OnlineSetupTest : public MenuNativeTest {
 protected:
  OnlineSetupTest() {
    PlaceU32(0x82A52358, kSetupRecord);
    PlaceU32(0x82A523A4, kStandingsRecord);
  }
};

TEST_F(OnlineSetupTest, TheSettingsObjectsBlockGoesToTheRecordAsThreeWords) {
  Names(0x825F6378, 6, "m");
  const uint32_t settings = Value(27);
  std::map<std::string, uint32_t> object_members = {{"m1", Value(7, 0x11)},
                                                    {"m2", Value(7, 0x22)},
                                                    {"m3", Value(7, 0x33)},
                                                    {"m4", Value(7, 0x44)},
                                                    {"m5", Value(5, 0x01000000)}};
  GuestDouble lookup(0x82438B68, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r4.u32, settings);
    const auto it = object_members.find(Text(rex::LoadU32(b, c.r6.u32) + 8));
    SetResult(c, it == object_members.end() ? 0 : it->second);
  });
  GuestDouble create(0x821F3E40, [](PPCContext& c, uint8_t*) { SetResult(c, 0xFFFFFFFF); });
  Stack({settings});
  const uint32_t answer = Call(ctx, base(), sub_821B30D8).u32();
  ASSERT_EQ(create.count(), 1u);
  const auto& call = create.calls()[0];
  EXPECT_EQ(call.u32(3), kSetupRecord);
  EXPECT_EQ(call.arg(4), 0x0000000000000033ull);
  EXPECT_EQ(call.arg(5), 0x0000001100000022ull);
  EXPECT_EQ(call.arg(6), 0x0000004400010000ull) << "+21 the flag, +20/+22/+23 cleared";
  EXPECT_EQ(IntegerOf(answer), 0);
}

TEST_F(OnlineSetupTest, FlagNativesWrapTheirRoutinesAnswers) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t routine, record;
    uint64_t answer;
    uint8_t value;
  };
  for (const Case& c :
       {Case{"set-up flag", sub_821B3418, 0x821E7908, kSetupRecord, 0x102, 2},
        {"set-up flag low byte", sub_821B3418, 0x821E7908, kSetupRecord, 0x100, 0},
        {"second query as 0 or 1", sub_821B4478, 0x821E7920, kSetupRecord, 0x1F0, 1},
        {"second query false", sub_821B4478, 0x821E7920, kSetupRecord, 0x100, 0},
        {"standings flag", sub_821B7188, 0x821E8BA0, kStandingsRecord, 0x5, 5}}) {
    GuestDouble routine(c.routine, [&](PPCContext& x, uint8_t*) { SetResult(x, c.answer); });
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    EXPECT_EQ(routine.calls()[0].u32(3), c.record) << c.name;
    EXPECT_EQ(BooleanOf(answer), c.value) << c.name;
  }
}

TEST_F(OnlineSetupTest, TheGamerCardIsAskedForTheArgumentsTextAndAnswersZero) {
  std::string seen;
  GuestDouble card(0x821E7D90, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kSetupRecord);
    seen = Text(x.r4.u32);
    SetResult(x, 0xFFFFFFFF);
  });
  Stack({TextValue("Kai")});
  EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821B40A8).u32()), 0);
  EXPECT_EQ(seen, "Kai");
  EXPECT_EQ(U16(kEmpty), kEmptyCount);
}

TEST_F(OnlineSetupTest, TheStatusObjectTakesTheBlockInItsMemberOrder) {
  Names(0x825F6390, 11, "s");
  const uint32_t block = Junk(40);
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(block + 4 * i, 100 + i);
  PlaceU8(block + 32, 7);
  PlaceU8(block + 33, 0);
  for (const auto& [flag, shown] : {std::pair<uint32_t, uint8_t>{0x100, 0}, {0x101, 1}}) {
    members.clear();
    const uint32_t object = Call(ctx, base(), sub_821B4FB8, block, flag).u32();
    ASSERT_NE(object, 0u);
    ASSERT_EQ(members.size(), 11u);
    const int32_t integers[] = {102, 103, 100, 104, 105, 106, 107};
    for (uint32_t i = 0; i < 7; ++i) {
      EXPECT_EQ(members[i].name, "s" + std::to_string(i));
      EXPECT_EQ(IntegerOf(members[i].value), integers[i]) << i;
    }
    EXPECT_EQ(BooleanOf(members[7].value), 7u);
    EXPECT_EQ(IntegerOf(members[8].value), 101);
    EXPECT_EQ(BooleanOf(members[9].value), 0u);
    EXPECT_EQ(BooleanOf(members[10].value), shown);
    EXPECT_EQ(members[10].name, "s10");
  }
  object_exhausted = true;
  members.clear();
  EXPECT_EQ(Call(ctx, base(), sub_821B4FB8, block, 1u).u32(), 0u);
  EXPECT_EQ(members.size(), 11u);
}

}  // namespace
