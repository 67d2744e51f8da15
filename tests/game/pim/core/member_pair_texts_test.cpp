// Member pair texts: reserved names, underscore rules and natives left out, the trailing
// separator dropped, and the empty text of an object that is not constructed.
#include <string>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class MemberPairTextsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(0x82054494, "%d", 3);
    PlaceBytes(0x8205456C, "=", 2);
    PlaceBytes(0x82054570, "&", 2);
    PlaceBytes(0x82054574, "&", 2);
    PlaceBytes(0x82054578, "skip", 5);
    PlaceBytes(0x82054584, "hide", 5);
    PlaceBytes(0x8205458C, ":", 2);
    PlaceBytes(0x82054590, ";", 2);
    PlaceBytes(0x82054594, ";", 2);
    Call(ctx, base(), sub_82434768, pim::kBuiltinNameSlots, CText("link"));
    Call(ctx, base(), sub_82434768, pim::kBuiltinNameSlots + 4 * 120, CText("klass"));
    object = JunkBlock(32);
    PlaceU32(object, value_class);
    PlaceU32(object + 4, pim::kConstructedBit | 27);
    Call(ctx, base(), sub_82455AA0, object + 8, 8);
  }
  std::string Pairs(PPCFunc* f) {
    const uint32_t word = Word();
    EXPECT_EQ(Call(ctx, base(), f, word, object).u32(), word);
    return Text(word);
  }
  uint32_t object = 0;
  GuestDouble table_of{pim_test::kTableOfEntry,
                       [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 8); }};
};

TEST_F(MemberPairTextsTest, PairsOfOrdinaryAndUnderscoreMembers) {
  Set(object + 8, FromText("speed"), Value(7, 7));
  Set(object + 8, FromText("klass"), Value(7, 1));
  EXPECT_EQ(Pairs(sub_8242DB20), "speed=7");
  EXPECT_EQ(Pairs(sub_8242DDD8), "");

  const uint32_t native = Value(9);
  Set(object + 8, FromText("_fn"), native);
  Set(object + 8, FromText("_skip"), Value(7, 3));
  Set(object + 8, FromText("_x"), Value(7, 2));
  EXPECT_EQ(Pairs(sub_8242DDD8), "_x:2");

  PlaceU32(object + 4, 27);  // not constructed: the empty text
  EXPECT_EQ(Pairs(sub_8242DB20), "");
}

}  // namespace
