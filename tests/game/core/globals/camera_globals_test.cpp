// Start values of the camera floats and their neighbours in table order, and the construction of
// the world data block.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class CameraGlobalsTest : public StartValueTest {};

TEST_F(CameraGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C43C8, 0x82AB1E24, Op::kProduct, 0x8268E4F8, 0x8200ED80},
      {sub_825C43E8, 0x82AB1E1C, Op::kProduct, 0x8268E4F8, 0x8202C504},
      {sub_825C4428, 0x82AB1E28, Op::kDifference, 0x8268E550, 0x820439BC},
      {sub_825C4480, 0x82AB1E18, Op::kProduct, 0x8268E554, 0x82043A04},
      {sub_825C44A0, 0x82AB1E14, Op::kProduct, 0x8268E554, 0x82043A08},
      {sub_825C44E0, 0x82AB1E08, Op::kQuotient, 0x82000B34, 0x8268E564},
      {sub_825C5E78, 0x82AB2048, Op::kSum, 0x82695124, 0x82000B38},
      {sub_825C5E98, 0x82AB2054, Op::kDifference, 0x82695140, 0x8200F9A0},
      {sub_825C5EB8, 0x82AB202C, Op::kDifference, 0x82695144, 0x820444A4},
      {sub_825C5ED8, 0x82AB2018, Op::kCopy, 0x8269514C, 0},
      {sub_825C5EF0, 0x82AB2038, Op::kProduct, 0x82695144, 0x820063D8},
      {sub_825C5F30, 0x82AB2010, Op::kDifference, 0x82695144, 0x82AB2034},
      {sub_825C5F50, 0x82AB2028, Op::kQuotient, 0x82000B34, 0x82695154},
      {sub_825C5F70, 0x82AB2040, Op::kQuotient, 0x82000B34, 0x826951B4},
      {sub_825C5F90, 0x82AB2024, Op::kProduct, 0x82694E54, 0x82694E54},
      {sub_825C5FA8, 0x82AB2020, Op::kSum, 0x8201790C, 0x8202C4F4},
      {sub_825C5FC8, 0x82AB2044, Op::kCopy, 0x82AB2020, 0},
      {sub_825C5FF8, 0x82AB2030, Op::kCopy, 0x82695820, 0},
      {sub_825C6050, 0x82D13070, Op::kProduct, 0x82695AD8, 0x8200ED80},
      {sub_825C6090, 0x82D1306C, Op::kSum, 0x82695B1C, 0x82000B38},
      {sub_825C60F0, 0x82AB6F74, Op::kCopy, 0x82695B3C, 0},
      {sub_825C6108, 0x82D13064, Op::kProduct, 0x82695B34, 0x820063D8},
      {sub_825C6128, 0x82D13060, Op::kProduct, 0x82695B34, 0x82044F00},
      {sub_825C6168, 0x82AB6F78, Op::kQuotient, 0x82000B34, 0x82695B44},
  };
  RunAndCheck(rows);
}

TEST_F(CameraGlobalsTest, WorldDataBlockIsConstructedWithoutExitDestructor) {
  GuestDouble construct(0x823470A8);
  sub_825C61B8(ctx, base());
  ASSERT_EQ(construct.count(), 1u);
  EXPECT_EQ(construct.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_TRUE(registered_.empty());
}

}  // namespace
