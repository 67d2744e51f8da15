// Online request natives: the request started with its text and count, the request state, the
// read-and-clear answer latch, the flag byte of the main game object and the three flags.
#include "game/frontend/player_action_data.h"
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kPlayerSlot = 0x82A52304;
constexpr uint32_t kGameFlag = 0x82846628;
constexpr uint32_t kText = front_end_records::kActionName;
constexpr uint32_t kCount = front_end_records::kActionCount.offset;
constexpr uint32_t kState = front_end_records::kRequestState.offset;
constexpr uint32_t kLatch = front_end_records::kAnswerLatch.offset;

class OnlineRequestTest : public MenuNativeTest {
 protected:
  OnlineRequestTest() {
    record = Junk(31200);
    PlaceU32(kPlayerSlot, record);
  }
  std::string StoredText() const {
    std::string s;
    for (uint32_t i = 0; i < 16; ++i) s.push_back(static_cast<char>(U8(record + kText + i)));
    return s;
  }

  uint32_t record = 0;
  int handed_over = 0, confirmations = 0;
  // Copies at most 16 bytes of the text zero-padded and the count, then hands the request over
  // (state 0) or asks for a confirmation; answers 0.
  GuestDouble start{0x821F3950, [this](PPCContext& c, uint8_t* b) {
                      const uint32_t r = c.r3.u32;
                      bool ended = false;
                      for (uint32_t i = 0; i < 16; ++i) {
                        const uint8_t ch = ended ? 0 : rex::LoadU8(b, c.r4.u32 + i);
                        ended = ended || ch == 0;
                        rex::StoreU8(b, r + kText + i, ch);
                      }
                      rex::StoreU32(b, r + kCount, c.r5.u32);
                      if (c.r5.s32 < 2) {
                        ++handed_over;
                        rex::StoreU32(b, r + kState, 0);
                      } else {
                        ++confirmations;
                      }
                      SetResult(c, 0);
                    }};
  GuestDouble state{0x821E6E90, [](PPCContext& c, uint8_t* b) {
                      SetResult(c, rex::LoadU32(b, c.r3.u32 + kState));
                    }};
  GuestDouble flag_read{0x821E7298, [](PPCContext& c, uint8_t* b) {
                          SetResult(c, 0xFFFFFF00u | rex::LoadU8(b, kGameFlag));
                        }};
  GuestDouble flag_write{0x821E72A8,
                         [](PPCContext& c, uint8_t* b) { rex::StoreU8(b, kGameFlag, c.r4.u8); }};
};

TEST_F(OnlineRequestTest, ARequestStoresItsPaddedTextAndCountAndIsConfirmedFromTwo) {
  struct Case {
    const char* name;
    std::string text;
    int count_kind;  // 0: integer, 1: the text of the number, 2: missing
    int32_t count;
    std::string stored;
    bool confirmed;
  };
  const std::string pad(16, '\0');
  for (const Case& c : {
           Case{"one player", "ABC", 0, 1, "ABC" + pad.substr(3), false},
           {"two players", "ABC", 0, 2, "ABC" + pad.substr(3), true},
           {"count as text", "Race", 1, 3, "Race" + pad.substr(4), true},
           {"missing count", "X", 2, 0, "X" + pad.substr(1), false},
           {"long text cut to 15", "ABCDEFGHIJKLMNOPQRS", 0, 1, "ABCDEFGHIJKLMNO" + pad.substr(15),
            false},
       }) {
    const int handed = handed_over, asked = confirmations;
    PlaceU32(record + kState, 1);
    const uint32_t text = TextValue(c.text);
    if (c.count_kind == 2) {
      Stack({text});
    } else {
      const uint32_t count = c.count_kind == 0 ? Value(7, static_cast<uint32_t>(c.count))
                                               : TextValue(std::to_string(c.count));
      Stack({count, text});
    }
    const uint32_t answer = Call(ctx, base(), sub_821B2A10).u32();
    ASSERT_NE(answer, 0u) << c.name;
    EXPECT_EQ(BooleanOf(answer), 1u) << c.name;
    EXPECT_EQ(start.calls().back().u32(3), record) << c.name;
    EXPECT_EQ(StoredText(), c.stored) << c.name;
    EXPECT_EQ(static_cast<int32_t>(U32(record + kCount)), c.count) << c.name;
    EXPECT_EQ(confirmations - asked, c.confirmed ? 1 : 0) << c.name;
    EXPECT_EQ(handed_over - handed, c.confirmed ? 0 : 1) << c.name;
    // The request state reads 0 while a handed-over request runs, 1 otherwise here.
    ASSERT_NE(Call(ctx, base(), sub_821B1230).u32(), 0u);
    EXPECT_EQ(IntegerOf(Call(ctx, base(), sub_821B1230).u32()), c.confirmed ? 1 : 0) << c.name;
  }
}

TEST_F(OnlineRequestTest, TheAnswerLatchIsTrueOnceThenFalse) {
  PlaceU8(record + kLatch, 1);
  const uint32_t first = Call(ctx, base(), sub_821B2498).u32();
  const uint32_t second = Call(ctx, base(), sub_821B2498).u32();
  EXPECT_EQ(BooleanOf(first), 1u);
  EXPECT_EQ(BooleanOf(second), 0u);
  // Without memory for the answer the latch is still cleared.
  PlaceU8(record + kLatch, 1);
  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821B2498).u32(), 0u);
  EXPECT_EQ(U8(record + kLatch), 0u);
}

TEST_F(OnlineRequestTest, TheGameFlagIsSetFromATruthValue) {
  struct Case {
    uint32_t argument;
    uint8_t stored;
  };
  for (const Case& c : {Case{Value(7, 256), 1},
                        {Value(7, 0), 0},
                        {Value(5, 0x01000000), 1},
                        {Value(7, 4, /*object=*/false), 0}}) {
    PlaceU8(kGameFlag, 0x77);
    Stack({c.argument});
    const uint32_t answer = Call(ctx, base(), sub_821B2DA8).u32();
    ASSERT_NE(answer, 0u);
    EXPECT_EQ(IntegerOf(answer), 0);
    EXPECT_EQ(flag_write.calls().back().u32(3), record);
    EXPECT_EQ(U8(kGameFlag), c.stored);
    EXPECT_EQ(BooleanOf(Call(ctx, base(), sub_821B2C38).u32()), c.stored);
  }
}

TEST_F(OnlineRequestTest, TheSharedQueryFlagsAreAllFalse) {
  constexpr uint32_t kNames = 0x825F6358;
  Names(kNames, 3, "f");
  // The three flag bytes come from the shared query, which answers 0.
  GuestDouble flags(0x821E7060, [](PPCContext& c, uint8_t* b) {
    for (uint32_t r : {c.r4.u32, c.r5.u32, c.r6.u32}) rex::StoreU8(b, r, 0);
  });
  const uint32_t object = Call(ctx, base(), sub_821B1D90).u32();
  ASSERT_NE(object, 0u);
  ASSERT_EQ(flags.count(), 1u);
  EXPECT_EQ(flags.calls()[0].u32(3), record);
  EXPECT_EQ(MemberNames(), (std::vector<std::string>{"f0", "f1", "f2"}));
  for (const auto& m : members) {
    EXPECT_EQ(m.object, object);
    ASSERT_NE(m.value, 0u);
    EXPECT_EQ(BooleanOf(m.value), 0u);
  }
  const uint32_t answer = Call(ctx, base(), sub_821B1C20).u32();
  ASSERT_NE(answer, 0u);
  EXPECT_EQ(BooleanOf(answer), 0u);
}

TEST_F(OnlineRequestTest, WithoutTheRecordTheRecordNativesAnswerUndefinedAndCallNothing) {
  PlaceU32(kPlayerSlot, 0);
  GuestDouble notice(0x821EF538);
  Stack({Value(7, 1), TextValue("ABC")});
  for (PPCFunc* native : {sub_821B1230, sub_821B2330, sub_821B2498, sub_821B2A10})
    EXPECT_EQ(Call(ctx, base(), native).u32(), 0u);
  EXPECT_EQ(start.count() + state.count() + notice.count(), 0u);
}

TEST_F(OnlineRequestTest, TheNoticeNativeShowsThePopupThroughTheRecordAndAnswersZero) {
  GuestDouble notice(0x821EF538);
  const uint32_t answer = Call(ctx, base(), sub_821B2330).u32();
  ASSERT_EQ(notice.count(), 1u);
  EXPECT_EQ(notice.calls()[0].u32(3), record);
  ASSERT_NE(answer, 0u);
  EXPECT_EQ(IntegerOf(answer), 0);
}

}  // namespace
