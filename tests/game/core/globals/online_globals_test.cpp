// Start values of the online globals and the construction of the network session object.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;
using morvane::test::SetResult;

class OnlineGlobalsTest : public StartValueTest {};

TEST_F(OnlineGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C38A0, 0x82A5C808, Op::kProduct, 0x825F8048, 0x82038490},
      {sub_825C38C0, 0x82A5C800, Op::kProduct, 0x825F8048, 0x8202C504},
      {sub_825C38E0, 0x82A5C804, Op::kSum, 0x825F8084, 0x82000B38},
      {sub_825C3920, 0x82A5C7F4, Op::kDifference, 0x825F80A4, 0x82038584},
      {sub_825C3940, 0x82A59E94, Op::kCopy, 0x825F80AC, 0},
      {sub_825C3978, 0x82A5C7F8, Op::kProduct, 0x825F80A4, 0x82038594},
      {sub_825C3998, 0x82A59E90, Op::kDifference, 0x825F80A4, 0x82A5C7F8},
      {sub_825C3A08, 0x82A5C884, Op::kProduct, 0x825F8318, 0x8202C504},
      {sub_825C3A48, 0x82A5C888, Op::kSum, 0x825F836C, 0x82000B38},
      {sub_825C3A88, 0x82A6682C, Op::kProduct, 0x825F8808, 0x8202C504},
      {sub_825C3AA8, 0x82AA33D0, Op::kSum, 0x825F8844, 0x82000B38},
      {sub_825C3AE8, 0x82A66820, Op::kDifference, 0x825F8864, 0x82039F7C},
      {sub_825C3B08, 0x82A66814, Op::kCopy, 0x825F886C, 0},
      {sub_825C3B20, 0x82A66828, Op::kProduct, 0x825F8864, 0x82039F88},
      {sub_825C3B40, 0x82A66824, Op::kProduct, 0x825F8864, 0x82039F8C},
      {sub_825C3B80, 0x82A6681C, Op::kQuotient, 0x82000B34, 0x825F8874},
      {sub_825C3BB0, 0x82A66818, Op::kCopy, 0x825F8784, 0},
  };
  RunAndCheck(rows);
}

// The session's constructor gets the object and its answer is passed on; nothing is registered.
TEST_F(OnlineGlobalsTest, NetworkSessionIsConstructed) {
  GuestDouble construct(0x8222CDD0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82A66880); });
  sub_825C3BA0(ctx, base());
  ASSERT_EQ(construct.count(), 1u);
  EXPECT_EQ(construct.calls()[0].u32(3), 0x82A66880u);
  EXPECT_EQ(ctx.r3.u32, 0x82A66880u);
  EXPECT_TRUE(registered_.empty());
}

}  // namespace
