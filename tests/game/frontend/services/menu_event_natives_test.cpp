// Menu event natives: the argument converted and posted through the front end's routine with
// the front end's record, and the integer 0 answered.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kFrontEndSlot = 0x82A522A0;
constexpr uint32_t kFrontEndRecord = 0x40A00220;

class MenuEventTest : public MenuNativeTest {
 protected:
  MenuEventTest() { PlaceU32(kFrontEndSlot, kFrontEndRecord); }
};

TEST_F(MenuEventTest, IntegerEventsPostTheConvertedArgumentAndAnswerZero) {
  GuestDouble option(0x821EC580), third(0x821E6BC0), fourth(0x821E6BD8);
  struct Case {
    const char* name;
    PPCFunc* native;
    GuestDouble* post;
    int kind;  // 0: no object, 1: integer 7, 2: the text 0x10, 3: integer -5
    int32_t posted;
  };
  for (const Case& c : {Case{"option", sub_821ADF30, &option, 1, 7},
                        {"code 3 from hex text", sub_821ADBA0, &third, 2, 16},
                        {"code 4 without object", sub_821ADD68, &fourth, 0, 0},
                        {"code 3 negative", sub_821ADBA0, &third, 3, -5}}) {
    const uint32_t argument = c.kind == 0   ? Value(7, 3, /*object=*/false)
                              : c.kind == 1 ? Value(7, 7)
                              : c.kind == 2 ? TextValue("0x10")
                                            : Value(7, static_cast<uint32_t>(-5));
    Stack({Value(7, 99), argument});
    const size_t before = c.post->count();
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(c.post->count(), before + 1) << c.name;
    EXPECT_EQ(c.post->calls().back().u32(3), kFrontEndRecord) << c.name;
    EXPECT_EQ(static_cast<int32_t>(c.post->calls().back().u32(4)), c.posted) << c.name;
    ASSERT_NE(answer, 0u) << c.name;
    EXPECT_EQ(IntegerOf(answer), 0) << c.name;
    // The arguments stay on the value stack.
    EXPECT_EQ(U32(pim::kInterpreterContext), 2u) << c.name;
  }
  EXPECT_EQ(option.count() + third.count() + fourth.count(), 4u);
}

TEST_F(MenuEventTest, TheTextEventPostsTheTextsCharactersAndDropsItsString) {
  std::string posted;
  GuestDouble text_event(0x821E6BF0, [&](PPCContext& c, uint8_t*) { posted = Text(c.r4.u32); });
  Stack({TextValue("Garage")});
  const uint32_t answer = Call(ctx, base(), sub_821AE0F8).u32();
  ASSERT_EQ(text_event.count(), 1u);
  EXPECT_EQ(text_event.calls()[0].u32(3), kFrontEndRecord);
  EXPECT_EQ(posted, "Garage");
  ASSERT_NE(answer, 0u);
  EXPECT_EQ(IntegerOf(answer), 0);
  EXPECT_EQ(U16(kEmpty), kEmptyCount) << "the slot's reference to the empty string is given back";
}

TEST_F(MenuEventTest, WithoutMemoryForTheAnswerTheEventIsStillPosted) {
  GuestDouble option(0x821EC580);
  GuestDouble text_event(0x821E6BF0);
  Stack({Value(7, 4)});
  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821ADF30).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821AE0F8).u32(), 0u);
  EXPECT_EQ(option.count(), 1u);
  EXPECT_EQ(text_event.count(), 1u);
}

}  // namespace
