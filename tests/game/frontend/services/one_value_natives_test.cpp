// Service natives that answer one value: each runs its routine with its service's record
// before the answer is made.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kPopupRecord = 0x40E00288, kMenuRecord = 0x40E002A0;
constexpr uint32_t kOnlineRecord = 0x40E002FC, kPlayerRecord = 0x40E00304;

class OneValueTest : public MenuNativeTest {
 protected:
  OneValueTest() {
    PlaceU32(0x82A52288, kPopupRecord);
    PlaceU32(0x82A522A0, kMenuRecord);
    PlaceU32(0x82A522FC, kOnlineRecord);
    PlaceU32(0x82A52304, kPlayerRecord);
  }
};

TEST_F(OneValueTest, ScalarAnswersKeepWhatTheirRoutineAnswers) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t routine, record;
    uint64_t answer;
    char kind;  // b: boolean, i: integer
    int32_t value;
  };
  for (const Case& c : {
           Case{"movie name pending", sub_821ADA30, 0x821E6B88, kMenuRecord, 1, 'b', 1},
           {"only the low byte", sub_821ADA30, 0x821E6B88, kMenuRecord, 0x100, 'b', 0},
           {"state query", sub_821AF958, 0x821E6CE0, kMenuRecord, 0xFFFFFFF0, 'i', -16},
           {"session flag", sub_821AFAC8, 0x821EA598, kMenuRecord, 0x203, 'b', 3},
           {"mode test", sub_821AFDA8, 0x821E6D00, kMenuRecord, 0x100, 'b', 0},
           {"go-online step answers zero", sub_821B0110, 0x821E6D38, kOnlineRecord, 77, 'i', 0},
       }) {
    GuestDouble routine(c.routine, [&](PPCContext& x, uint8_t*) { SetResult(x, c.answer); });
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(routine.count(), 1u) << c.name;
    EXPECT_EQ(routine.calls()[0].u32(3), c.record) << c.name;
    ASSERT_NE(answer, 0u) << c.name;
    EXPECT_EQ(c.kind == 'b' ? BooleanOf(answer) : IntegerOf(answer), c.value) << c.name;
  }
  // The routine has run even when no answer can be made.
  GuestDouble step(0x821E6D38);
  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821B0110).u32(), 0u);
  EXPECT_EQ(step.count(), 1u);
}

TEST_F(OneValueTest, WordsAreReadAtEveryCall) {
  PlaceU32(0x8281FA7C, 11);
  EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821AF680).u32()), 11);
  PlaceU32(0x82A527B8, 5);
  const uint32_t first = Call(ctx, base(), sub_821AF7F0).u32();
  PlaceU32(0x82A527B8, 6);
  const uint32_t second = Call(ctx, base(), sub_821AF7F0).u32();
  EXPECT_EQ(IntegerOf(first), 5);
  EXPECT_EQ(IntegerOf(second), 6);
}

TEST_F(OneValueTest, TextAnswers) {
  GuestDouble counter(0x821E6AC0, [this](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kPopupRecord);
    EXPECT_EQ(U8(x.r4.u32 + 127), 0u) << "the buffer starts zeroed";
    PlaceBytes(x.r4.u32, "3/5", 3);  // no terminator of its own
  });
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821A9478).u32()), "3/5");

  GuestDouble player(0x821E70B8);
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821A9C00).u32()), "");
  ASSERT_EQ(player.count(), 1u);
  EXPECT_EQ(player.calls()[0].u32(3), kPlayerRecord);

  PlaceBytes(0x8202DF9C, "fixed", 6);
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AAF08).u32()), "fixed");
}

TEST_F(OneValueTest, ThePendingMovieNameIsHandedOutOrEmpty) {
  uint32_t pending = 0;
  GuestDouble take(0x821E6BA8, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, kMenuRecord);
    SetResult(x, pending);
  });
  pending = CText("garage_menu");
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AB5C0).u32()), "garage_menu");
  pending = 0;
  const uint32_t none = Call(ctx, base(), sub_821AB5C0).u32();
  ASSERT_NE(none, 0u);
  EXPECT_EQ(U32(none + 8), kEmpty);
  general_exhausted = true;
  pending = CText("lost");
  EXPECT_EQ(Call(ctx, base(), sub_821AB5C0).u32(), 0u);
  EXPECT_EQ(take.count(), 3u);
}

}  // namespace
