// Start values of the globals from the initialisers at 0x825C1F30 to 0x825C39D8: every row's
// global after its initialiser ran, the expressions of several steps with their rounding order,
// the fused multiply-add, and the arguments of the heap set-up and the online-flow construction.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;
using morvane::test::SetResult;

constexpr uint32_t kConstructed = 0x00C0FFEE;  // what the construction doubles write first

class Globals825C1F30Test : public StartValueTest {
 protected:
  static GuestDouble::Action Marks() {
    return [](PPCContext& c, uint8_t* b) {
      rex::StoreU32(b, c.r3.u32, kConstructed);
      SetResult(c, c.r3.u32);
    };
  }
  GuestDouble set_up_heap{0x82400230, Marks()};
  GuestDouble construct_online_flow{0x822146E0, Marks()};
};

// Rows of one operation or a copy; the expressions of several steps are checked below.
TEST_F(Globals825C1F30Test, StartValues) {
  const std::vector<Row> rows = {
      {sub_825C1F30, 0x82A502FC, Op::kQuotient, 0x8201342C, 0x82A50140},
      {sub_825C1FB0, 0x82A504A4, Op::kQuotient, 0x820063D4, 0x82A50140},
      {sub_825C1FD0, 0x82A51070, Op::kQuotient, 0x8202C4D4, 0x82A50140},
      {sub_825C1FF0, 0x82A50204, Op::kQuotient, 0x8202C468, 0x82A50140},
      {sub_825C2050, 0x82A50208, Op::kQuotient, 0x8202C400, 0x82A50140},
      {sub_825C2070, 0x82A50DC4, Op::kQuotient, 0x8202C248, 0x82A50140},
      {sub_825C2090, 0x82A50F00, Op::kQuotient, 0x8202C230, 0x82A50140},
      {sub_825C2128, 0x82A4F0B4, Op::kCopy, 0x825F4D9C, 0},
      {sub_825C22C8, 0x82A5105C, Op::kQuotient, 0x82000B34, 0x825F4F20},
      {sub_825C2348, 0x82A51EBC, Op::kCopy, 0x82A5105C, 0},
      {sub_825C23F0, 0x82A50210, Op::kCopy, 0x825F4F8C, 0},
      {sub_825C23F0, 0x82A50214, Op::kRound, 0x825F4F90, 0},
      {sub_825C23F0, 0x82A50218, Op::kRound, 0x825F4F88, 0},
      {sub_825C23F0, 0x82A5021C, Op::kRound, 0x825F4F90, 0},
      {sub_825C23F0, 0x82A50220, Op::kRound, 0x825F4F8C, 0},
      {sub_825C23F0, 0x82A50224, Op::kRound, 0x825F4F90, 0},
      {sub_825C23F0, 0x82A50228, Op::kRound, 0x825F4F88, 0},
      {sub_825C23F0, 0x82A5022C, Op::kCopy, 0x82A51BB4, 0},
      {sub_825C23F0, 0x82A50230, Op::kRound, 0x825F4F8C, 0},
      {sub_825C23F0, 0x82A50234, Op::kRound, 0x825F4F94, 0},
      {sub_825C23F0, 0x82A50238, Op::kRound, 0x825F4F88, 0},
      {sub_825C23F0, 0x82A5023C, Op::kRound, 0x825F4F94, 0},
      {sub_825C23F0, 0x82A50240, Op::kRound, 0x825F4F8C, 0},
      {sub_825C23F0, 0x82A50244, Op::kRound, 0x825F4F94, 0},
      {sub_825C2458, 0x82A501FC, Op::kDifference, 0x82000B34, 0x825F4FF4},
      {sub_825C2478, 0x82A50DBC, Op::kProduct, 0x825F4FF0, 0x820063D8},
      {sub_825C2498, 0x82A503CC, Op::kProduct, 0x825F4FF0, 0x8202C7B8},
      {sub_825C24F0, 0x82A4F08C, Op::kDifference, 0x825F4B94, 0x8202C038},
      {sub_825C2518, 0x82A51BC0, Op::kCopy64, 0x825F4E90, 0},
      {sub_825C2518, 0x82A51BC8, Op::kCopy64, 0x825F4E98, 0},
      {sub_825C25D8, 0x82A50308, Op::kWord, 0x8202C6BC, 0},
      {sub_825C25D8, 0x82A50368, Op::kWord, 0x8202C6BC, 0},
      {sub_825C25F8, 0x82A50144, Op::kWord, 0x8202C50C, 0},
      {sub_825C25F8, 0x82A501A0, Op::kWord, 0x8202C50C, 0},
      {sub_825C2710, 0x82A503E0, Op::kWord, 0x8202C548, 0},
      {sub_825C2710, 0x82A50440, Op::kWord, 0x8202C548, 0},
      {sub_825C2750, 0x82A504B8, Op::kWord, 0x8202C560, 0},
      {sub_825C2750, 0x82A50504, Op::kWord, 0x8202C560, 0},
      {sub_825C27D0, 0x82A51FF0, Op::kWord, 0x8202C590, 0},
      {sub_825C27D0, 0x82A5204C, Op::kWord, 0x8202C590, 0},
      {sub_825C27F0, 0x82A50250, Op::kWord, 0x8202C59C, 0},
      {sub_825C27F0, 0x82A502A4, Op::kWord, 0x8202C59C, 0},
      {sub_825C2810, 0x82A4F16C, Op::kWord, 0x8202C5A8, 0},
      {sub_825C2810, 0x82A4F214, Op::kWord, 0x8202C5A8, 0},
      {sub_825C2870, 0x82A4F0E4, Op::kWord, 0x8202C5CC, 0},
      {sub_825C2870, 0x82A4F128, Op::kWord, 0x8202C5CC, 0},
      {sub_825C28B0, 0x82A4F0C8, Op::kProduct, 0x825F5ABC, 0x8200F9B8},
      {sub_825C2970, 0x82A51054, Op::kSum, 0x825F5B0C, 0x82A50304},
      {sub_825C2A40, 0x82A51BBC, Op::kSum, 0x825F5B24, 0x82A50650},
      {sub_825C2A80, 0x82A512F8, Op::kCopy, 0x82A51E00, 0},
      {sub_825C2AE8, 0x82A51074, Op::kCopy, 0x825F5B30, 0},
      {sub_825C2B68, 0x82A50638, Op::kSum, 0x825F5B38, 0x82A50F04},
      {sub_825C2BC8, 0x82A51BB8, Op::kCopy, 0x82A51E14, 0},
      {sub_825C2C70, 0x82A520A8, Op::kSum, 0x82A5065C, 0x8202C7BC},
      {sub_825C2CB8, 0x82A50EA0, Op::kProduct, 0x825F5C00, 0x8200F970},
      {sub_825C2D18, 0x82A504B0, Op::kCopy, 0x825F5C50, 0},
      {sub_825C2D70, 0x82A51E10, Op::kSum, 0x825F5C58, 0x825F5C54},
      {sub_825C2D90, 0x82A5020C, Op::kCopy, 0x82A504B0, 0},
      {sub_825C2DD0, 0x82A503D0, Op::kCopy64, 0x825F5C98, 0},
      {sub_825C2DE8, 0x82A512F4, Op::kCopy, 0x825F5CA0, 0},
      {sub_825C2E00, 0x82A50550, Op::kCopy, 0x825F5CA0, 0},
      {sub_825C2EE8, 0x82A50300, Op::kQuotient, 0x8201342C, 0x825F5CB8},
      {sub_825C2F28, 0x82A51FE8, Op::kQuotient, 0x8202BC38, 0x825F5CB8},
      {sub_825C2F78, 0x82A4F0D0, Op::kQuotient, 0x8202C398, 0x825F5D00},
      {sub_825C2F98, 0x82A5055C, Op::kQuotient, 0x8202C398, 0x825F5D00},
      {sub_825C2FD8, 0x82A50658, Op::kQuotient, 0x8202BF18, 0x825F5DA8},
      {sub_825C3058, 0x82A51EE8, Op::kQuotient, 0x8202BC38, 0x825F5DA8},
      {sub_825C3148, 0x82A520BC, Op::kCopy, 0x82A4A42C, 0},
      {sub_825C3148, 0x82A520C0, Op::kCopy, 0x82A4A430, 0},
      {sub_825C3148, 0x82A520C4, Op::kCopy, 0x82A4A434, 0},
      {sub_825C3148, 0x82A520C8, Op::kCopy, 0x82A4A438, 0},
      {sub_825C3148, 0x82A520CC, Op::kCopy, 0x82A4A43C, 0},
      {sub_825C3148, 0x82A520D0, Op::kCopy, 0x82A4A440, 0},
      {sub_825C3190, 0x82A51FEC, Op::kDifference, 0x8200FA08, 0x825F60DC},
      {sub_825C3210, 0x82A51EA8, Op::kSum, 0x825F60D8, 0x8202C44C},
      {sub_825C3230, 0x82A527B0, Op::kProduct, 0x825F6858, 0x8200ED80},
      {sub_825C3250, 0x82A527A8, Op::kProduct, 0x825F6858, 0x8202C504},
      {sub_825C3270, 0x82A527AC, Op::kSum, 0x825F6894, 0x82000B38},
      {sub_825C32B0, 0x82A527B4, Op::kDifference, 0x825F68B4, 0x8202D650},
      {sub_825C3308, 0x82A527A4, Op::kProduct, 0x825F68B8, 0x8202D678},
      {sub_825C3388, 0x82A527F8, Op::kProduct, 0x825F70B8, 0x8202C504},
      {sub_825C3440, 0x82A527F0, Op::kProduct, 0x825F7110, 0x820323AC},
      {sub_825C3460, 0x82A527E0, Op::kDifference, 0x825F7110, 0x82A527F0},
      {sub_825C34C0, 0x82A59564, Op::kProduct, 0x825F79A8, 0x8202C504},
      {sub_825C34E0, 0x82A59568, Op::kSum, 0x825F79E4, 0x82000B38},
      {sub_825C3558, 0x82A59560, Op::kProduct, 0x825F7A04, 0x8203681C},
      {sub_825C3628, 0x82A59260, Op::kWord, 0x82037CCC, 0},
      {sub_825C3628, 0x82A59320, Op::kWord, 0x82037CCC, 0},
      {sub_825C3628, 0x82A593E0, Op::kWord, 0x82037CCC, 0},
      {sub_825C3628, 0x82A594A0, Op::kWord, 0x82037CCC, 0},
      {sub_825C36B0, 0x82A53394, Op::kWord, kConstructed, 0},
      {sub_825C36B0, 0, Op::kExit, 0x825C68F8, 0},
      {sub_825C3730, 0x82A53280, Op::kCopy, 0x825F7B50, 0},
      {sub_825C3730, 0x82A53284, Op::kCopy, 0x825F7B54, 0},
      {sub_825C3730, 0x82A53288, Op::kCopy, 0x825F7B58, 0},
      {sub_825C3790, 0x825F7BA0, Op::kCopy, 0x825F7B90, 0},
      {sub_825C3790, 0x825F7BA4, Op::kCopy, 0x825F7B94, 0},
      {sub_825C3790, 0x825F7BA8, Op::kCopy, 0x825F7B98, 0},
      {sub_825C37C0, 0x82A53290, Op::kCopy, 0x825F7B90, 0},
      {sub_825C37C0, 0x82A53294, Op::kCopy, 0x825F7B94, 0},
      {sub_825C37C0, 0x82A53298, Op::kCopy, 0x825F7B98, 0},
      {sub_825C37F0, 0x825F7BB0, Op::kCopy, 0x825F7B90, 0},
      {sub_825C37F0, 0x825F7BB4, Op::kCopy, 0x825F7B94, 0},
      {sub_825C37F0, 0x825F7BB8, Op::kCopy, 0x825F7B98, 0},
      {sub_825C3820, 0x825F7BD0, Op::kCopy, 0x825F7BC0, 0},
      {sub_825C3820, 0x825F7BD4, Op::kCopy, 0x825F7BC4, 0},
      {sub_825C3820, 0x825F7BD8, Op::kCopy, 0x825F7BC8, 0},
      {sub_825C3900, 0x82A5C80C, Op::kDifference, 0x825F80A0, 0x8203852C},
      {sub_825C3958, 0x82A5C7FC, Op::kProduct, 0x825F80A4, 0x82038590},
      {sub_825C39B8, 0x82A5C7F0, Op::kQuotient, 0x82000B34, 0x825F80B4},
      {sub_825C39D8, 0x82A59E98, Op::kWord, kConstructed, 0},
  };
  RunAndCheck(rows);

  ASSERT_EQ(set_up_heap.count(), 1u);
  const uint32_t heap_arguments[] = {0x82A53394, 0, 0, 1, 0, 0, 0};
  for (int r = 3; r <= 9; ++r) {
    EXPECT_EQ(set_up_heap.calls()[0].u32(r), heap_arguments[r - 3]) << "r" << r;
  }
  ASSERT_EQ(construct_online_flow.count(), 1u);
  EXPECT_EQ(construct_online_flow.calls()[0].u32(3), 0x82A59E98u);
}

// Each step of an expression rounds to single precision in the order written. The values make
// another grouping or a skipped rounding change the result.
TEST_F(Globals825C1F30Test, ExpressionsRoundEachStepInOrder) {
  auto R = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  const float third = 1.0f / 3.0f, seventh = 1.0f / 7.0f;
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x825F4DAC, third);
  PlaceF32(0x820063D4, 0.1f);
  FillVolatileRegisters(ctx);
  sub_825C2190(ctx, base());
  EXPECT_EQ(F32(0x82A500C8), static_cast<float>(R(1.0 - third) * 0.1f));

  PlaceF32(0x825F4F18, 1000.1f);
  PlaceF32(0x825F4F10, 0.3f);
  PlaceF32(0x825F4F1C, 77.7f);
  PlaceF32(0x825F4F14, seventh);
  PlaceF32(0x8202BF14, 1.1f);
  PlaceF32(0x8202BF18, 3.3f);
  PlaceF32(0x8202BC38, 0.7f);
  FillVolatileRegisters(ctx);
  sub_825C2278(ctx, base());
  const double a = R(1000.1f - 0.3f), b = R(77.7f - static_cast<double>(seventh));
  const double c = R(a * 1.1f), d = R(b * 3.3f), e = R(c * 0.7f);
  const float quotient = static_cast<float>(e / d);
  EXPECT_EQ(F32(0x82A4F2BC), quotient);

  PlaceF32(0x825F4F20, 3.0f);
  PlaceF32(0x8200FDFC, 0.9f);
  sub_825C22C8(ctx, base());
  FillVolatileRegisters(ctx);
  sub_825C22E8(ctx, base());
  EXPECT_EQ(F32(0x82A503D8), static_cast<float>(R(quotient * R(1.0 / 3.0)) * 0.9f));

  PlaceF32(0x8202C2C8, 10.0f);
  PlaceF32(0x825F5AC4, third);
  PlaceF32(0x8202C210, 1e-3f);
  PlaceF32(0x8200F9B8, seventh);
  FillVolatileRegisters(ctx);
  sub_825C28D0(ctx, base());
  EXPECT_EQ(F32(0x82A51BD0), static_cast<float>(R(10.0 - R(third - 1e-3f)) + seventh));

  PlaceF32(0x825F5B2C, 1e4f);
  PlaceF32(0x8202C244, seventh);
  FillVolatileRegisters(ctx);
  sub_825C2AB8(ctx, base());
  EXPECT_EQ(F32(0x82A4F0D8), static_cast<float>(R(1e4 + seventh) * 0.1f));
}

// (1 + 2^-12)^2 - 1 is 2^-11 + 2^-24 exactly; rounding the product first loses the 2^-24.
TEST_F(Globals825C1F30Test, MultiplyAddRoundsOnce) {
  const float x = 1.0f + std::ldexp(1.0f, -12);
  PlaceF32(0x825F5C00, x);
  PlaceF32(0x820063D4, x);
  PlaceF32(0x8202C4D4, -1.0f);
  FillVolatileRegisters(ctx);
  sub_825C2C90(ctx, base());
  EXPECT_EQ(F32(0x82A51EC4), std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
}

}  // namespace
