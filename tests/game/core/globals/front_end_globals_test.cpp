// Start values of the front-end globals: every row's global in table order, the class tables of
// the two object arrays, and the front-end heap's set-up with its exit registration.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class FrontEndGlobalsTest : public StartValueTest {};

TEST_F(FrontEndGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C3290, 0x82A52798, Op::kQuotient, 0x82000B34, 0x825F68A0},
      {sub_825C32D0, 0x82A5279C, Op::kDifference, 0x825F68B8, 0x8202D66C},
      {sub_825C32F0, 0x82A52794, Op::kCopy, 0x825F68C0, 0},
      {sub_825C3328, 0x82A527A0, Op::kProduct, 0x825F68B8, 0x8202D67C},
      {sub_825C3348, 0x82A52790, Op::kDifference, 0x825F68B8, 0x82A527A0},
      {sub_825C3368, 0x82A52800, Op::kProduct, 0x825F70B8, 0x820322F8},
      {sub_825C33A8, 0x82A527FC, Op::kSum, 0x825F70F4, 0x82000B38},
      {sub_825C33C8, 0x82A52804, Op::kDifference, 0x825F710C, 0x82032380},
      {sub_825C33E8, 0x82A527EC, Op::kDifference, 0x825F7110, 0x8203239C},
      {sub_825C3408, 0x82A527E4, Op::kCopy, 0x825F7118, 0},
      {sub_825C3420, 0x82A527F4, Op::kProduct, 0x825F7110, 0x820323A8},
      {sub_825C3480, 0x82A527E8, Op::kQuotient, 0x82033928, 0x825F7124},
      {sub_825C34A0, 0x82A5956C, Op::kProduct, 0x825F79A8, 0x82037AB8},
      {sub_825C3500, 0x82A59E30, Op::kDifference, 0x825F7A00, 0x8200F9A0},
      {sub_825C3520, 0x82A59258, Op::kDifference, 0x825F7A04, 0x82036810},
      {sub_825C3540, 0x82A59050, Op::kCopy, 0x825F7A0C, 0},
      {sub_825C3578, 0x82A5925C, Op::kProduct, 0x825F7A04, 0x82036820},
      {sub_825C3598, 0x82A532C0, Op::kDifference, 0x825F7A04, 0x82A5925C},
      {sub_825C35B8, 0x82A59054, Op::kQuotient, 0x82000B34, 0x825F7A14},
      {sub_825C3650, 0x82A59058, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A59098, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A590D8, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A59118, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A59158, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A59198, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A591D8, Op::kWord, 0x82037B7C, 0},
      {sub_825C3650, 0x82A59218, Op::kWord, 0x82037B7C, 0},
      {sub_825C3688, 0x82A59570, Op::kWord, 0x82037D6C, 0},
      {sub_825C3688, 0x82A59730, Op::kWord, 0x82037D6C, 0},
      {sub_825C3688, 0x82A598F0, Op::kWord, 0x82037D6C, 0},
      {sub_825C3688, 0x82A59AB0, Op::kWord, 0x82037D6C, 0},
      {sub_825C3688, 0x82A59C70, Op::kWord, 0x82037D6C, 0},
      {sub_825C3700, 0x825F7B60, Op::kCopy, 0x825F7B50, 0},
      {sub_825C3700, 0x825F7B64, Op::kCopy, 0x825F7B54, 0},
      {sub_825C3700, 0x825F7B68, Op::kCopy, 0x825F7B58, 0},
      {sub_825C3760, 0x825F7B80, Op::kCopy, 0x825F7B70, 0},
      {sub_825C3760, 0x825F7B84, Op::kCopy, 0x825F7B74, 0},
      {sub_825C3760, 0x825F7B88, Op::kCopy, 0x825F7B78, 0},
      {sub_825C3850, 0x82A532A0, Op::kCopy, 0x825F7BC0, 0},
      {sub_825C3850, 0x82A532A4, Op::kCopy, 0x825F7BC4, 0},
      {sub_825C3850, 0x82A532A8, Op::kCopy, 0x825F7BC8, 0},
      {sub_825C3880, 0x82A532C4, Op::kDifference, 0x825F7BE4, 0x825F7BE0},
  };
  // Other words of the array elements and fields beside the vectors keep the image's values.
  const uint32_t untouched[] = {0x82A5905C, 0x82A5909C, 0x82A59574, 0x82A59734,
                                0x82A59E2C, 0x825F7B6C, 0x825F7B8C, 0x82A532AC};
  for (uint32_t a : untouched) PlaceU32(a, 0x2468ACE0);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U32(a), 0x2468ACE0u) << std::hex << a;
}

TEST_F(FrontEndGlobalsTest, FrontEndHeapIsSetUpThenRegisteredForExit) {
  GuestDouble set_up(0x82400230, [this](PPCContext& c, uint8_t*) {
    EXPECT_TRUE(registered_.empty());
    morvane::test::SetResult(c, c.r3.u32);
  });
  sub_825C35D8(ctx, base());
  ASSERT_EQ(set_up.count(), 1u);
  const auto& call = set_up.calls()[0];
  EXPECT_EQ(call.u32(3), 0x82A550B8u);
  const uint32_t further[] = {0, 0, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(call.u32(4 + k), further[k]) << "argument " << k + 2;
  EXPECT_EQ(registered_, (std::vector<uint32_t>{0x825C6908}));
}

}  // namespace
