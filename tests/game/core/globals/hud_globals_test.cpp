// Start values of the HUD globals: every row's global in table order (chains through globals of
// earlier rows included), the two record rows that leave the fields between theirs alone, and
// the two expression rows.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class HudGlobalsTest : public StartValueTest {};

TEST_F(HudGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C2830, 0x82A51E20, Op::kWord, 0x8202C5B4, 0},
      {sub_825C2830, 0x82A51E64, Op::kWord, 0x8202C5B4, 0},
      {sub_825C2850, 0x82A51D70, Op::kWord, 0x8202C5C0, 0},
      {sub_825C2850, 0x82A51DB8, Op::kWord, 0x8202C5C0, 0},
      {sub_825C2890, 0x82A50EA8, Op::kWord, 0x8202C5D8, 0},
      {sub_825C2890, 0x82A50ED4, Op::kWord, 0x8202C5D8, 0},
      {sub_825C2938, 0x82A51EEC, Op::kProduct, 0x82A520B4, 0x820063D4},
      {sub_825C2958, 0x82A50304, Op::kCopy, 0x825F5B08, 0},
      {sub_825C2990, 0x82A50648, Op::kSum, 0x825F5B10, 0x82A51054},
      {sub_825C29B0, 0x82A51E00, Op::kSum, 0x825F5B14, 0x82A50648},
      {sub_825C29D0, 0x82A520AC, Op::kCopy, 0x82A50648, 0},
      {sub_825C29E8, 0x82A50634, Op::kCopy, 0x825F5B18, 0},
      {sub_825C2A00, 0x82A50630, Op::kSum, 0x825F5B1C, 0x82A50634},
      {sub_825C2A20, 0x82A50650, Op::kSum, 0x825F5B20, 0x82A50630},
      {sub_825C2A60, 0x82A50640, Op::kDifference, 0x82A51E00, 0x825F5B28},
      {sub_825C2A98, 0x82A503C8, Op::kProduct, 0x825F4B90, 0x8202C4E0},
      {sub_825C2B00, 0x82A503DC, Op::kCopy, 0x825F5B30, 0},
      {sub_825C2B18, 0x82A5063C, Op::kDifference, 0x82A51E00, 0x82A51074},
      {sub_825C2B38, 0x82A5064C, Op::kCopy, 0x82A51E00, 0},
      {sub_825C2B50, 0x82A50F04, Op::kCopy, 0x825F5B34, 0},
      {sub_825C2B88, 0x82A51E14, Op::kSum, 0x825F5B3C, 0x82A50638},
      {sub_825C2BA8, 0x82A50644, Op::kSum, 0x825F5B40, 0x82A51E14},
      {sub_825C2BE0, 0x82A51C5C, Op::kCopy, 0x825F5B44, 0},
      {sub_825C2BF8, 0x82A51068, Op::kDifference, 0x82A50644, 0x825F5B48},
      {sub_825C2C18, 0x82A50554, Op::kCopy, 0x82A50644, 0},
      {sub_825C2C30, 0x82A51EC8, Op::kProduct, 0x825F5B58, 0x8200FA08},
      {sub_825C2C50, 0x82A5065C, Op::kDifference, 0x82A50304, 0x8200ED80},
      {sub_825C2CD8, 0x82A4F0A0, Op::kCopy, 0x825F5C38, 0},
      {sub_825C2D30, 0x82A51EC0, Op::kSum, 0x825F5C54, 0x82A504B0},
      {sub_825C2D50, 0x82A51050, Op::kSum, 0x825F5C58, 0x82A51EC0},
      {sub_825C2DA8, 0x82A51ED0, Op::kCopy, 0x825F5C88, 0},
      {sub_825C2DA8, 0x82A51ED4, Op::kCopy, 0x825F5C8C, 0},
      {sub_825C2E18, 0x82A51EB0, Op::kSum, 0x825F5CA4, 0x82A50550},
      {sub_825C2E38, 0x82A520B8, Op::kSum, 0x82A512F4, 0x82A51EB0},
      {sub_825C2E58, 0x82A51E04, Op::kProduct, 0x825F4B90, 0x820063D4},
      {sub_825C2E78, 0x82A51EB8, Op::kCopy, 0x825F4B90, 0},
      {sub_825C2E90, 0x825F5CA8, Op::kCopy, 0x82A51E04, 0},
      {sub_825C2EA8, 0x82A51E08, Op::kQuotient, 0x8202BF18, 0x825F5CB8},
      {sub_825C2EC8, 0x82A500CC, Op::kQuotient, 0x8202C398, 0x825F5CBC},
      {sub_825C2F08, 0x82A51E1C, Op::kQuotient, 0x8202C230, 0x825F5CBC},
      {sub_825C2F48, 0x825F5CD4, Op::kCopy, 0x82A51E08, 0},
      {sub_825C2F48, 0x825F5CDC, Op::kCopy, 0x82A51E08, 0},
      {sub_825C2F48, 0x825F5CE4, Op::kSum, 0x82A51FE8, 0x82A51E08},
      {sub_825C2F48, 0x825F5CEC, Op::kSum, 0x82A51FE8, 0x82A51E08},
      {sub_825C2FB8, 0x82A4F0B0, Op::kQuotient, 0x8202C398, 0x825F5D00},
      {sub_825C2FF8, 0x82A504A0, Op::kQuotient, 0x8202C398, 0x825F5DAC},
      {sub_825C3018, 0x82A5106C, Op::kQuotient, 0x8202C398, 0x825F5DAC},
      {sub_825C3038, 0x82A5104C, Op::kQuotient, 0x8201342C, 0x825F5DA8},
      {sub_825C3078, 0x825F5DC4, Op::kCopy, 0x82A50658, 0},
      {sub_825C3078, 0x825F5DCC, Op::kCopy, 0x82A50658, 0},
      {sub_825C3078, 0x825F5DD4, Op::kSum, 0x82A51EE8, 0x82A50658},
      {sub_825C3078, 0x825F5DDC, Op::kSum, 0x82A51EE8, 0x82A50658},
      {sub_825C30A8, 0x825F5FB0, Op::kCopy64, 0x825F4E70, 0},
      {sub_825C30A8, 0x825F5FB8, Op::kCopy64, 0x825F4E78, 0},
      {sub_825C30A8, 0x825F5FC0, Op::kCopy64, 0x825F5F40, 0},
      {sub_825C30A8, 0x825F5FC8, Op::kCopy64, 0x825F5F48, 0},
      {sub_825C30F0, 0x82A51EE4, Op::kSum, 0x825F5FE0, 0x82000B34},
      {sub_825C3110, 0x82A504B4, Op::kSum, 0x825F6058, 0x8200FDC0},
      {sub_825C3130, 0x825F6060, Op::kCopy, 0x82A504B4, 0},
      {sub_825C31B0, 0x82A500C0, Op::kCopy, 0x825F60DC, 0},
      {sub_825C31C8, 0x825F60EC, Op::kSum, 0x825F60D8, 0x8202C6F4},
      {sub_825C31F0, 0x82A5062C, Op::kProduct, 0x825F60E0, 0x8200FA08},
  };
  // Fields between the written ones and the rest of each array element keep the image's values.
  const uint32_t untouched[] = {0x825F5CD0, 0x825F5CD8, 0x825F5CE0, 0x825F5CE8, 0x825F5CF0,
                                0x825F5DC8, 0x825F5DD0, 0x825F5DD8, 0x82A51E24, 0x82A51E60,
                                0x82A50ED0, 0x82A50ED8, 0x825F5FD0};
  for (uint32_t a : untouched) PlaceU32(a, 0x2468ACE0);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U32(a), 0x2468ACE0u) << std::hex << a;
}

TEST_F(HudGlobalsTest, ExpressionRowsRoundAsWritten) {
  // (1.5 - (-2^-24)) - (-2^-24): each subtraction rounds back to 1.5; 1.5 + 2^-23 when grouped
  // the other way or not rounded between the steps.
  PlaceU32(0x8202BBE4, 0x3FC00000);
  PlaceU32(0x825F5AC4, 0xB3800000);
  PlaceU32(0x82010C4C, 0xB3800000);
  sub_825C2908(ctx, base());
  EXPECT_EQ(U32(0x82A520B4), 0x3FC00000u);

  // (1 + 2^-12)^2 - (1 + 2^-11) in one fused step: 2^-24 (0 with the product rounded).
  PlaceU32(0x825F5C38, 0x3F800800);
  PlaceU32(0x8202C4D4, 0x3F800800);
  PlaceU32(0x8200FDC0, 0xBF801000);
  sub_825C2CF0(ctx, base());
  EXPECT_EQ(U32(0x825F5C40), 0x33800000u);
}

}  // namespace
