// Derived float constants: every row's global after the initialisers ran in table order, with
// rows that read an earlier row's global, and the expression rows whose rounding order or fused
// step shows in the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class FloatConstantsTest : public StartValueTest {};

TEST_F(FloatConstantsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C0510, 0x826B11C0, Op::kProduct, 0x825E0AC8, 0x82000A1C},
      {sub_825C0590, 0x826B11AC, Op::kDifference, 0x825E0B24, 0x82000AC4},
      {sub_825C05B0, 0x826B11A4, Op::kCopy, 0x825E0B2C, 0},
      {sub_825C05C8, 0x826B11B4, Op::kProduct, 0x825E0B24, 0x82000AD0},
      {sub_825C05E8, 0x826B11B0, Op::kProduct, 0x825E0B24, 0x82000AD4},
      {sub_825C0608, 0x826B11A0, Op::kDifference, 0x825E0B24, 0x826B11B0},
      {sub_825C0628, 0x826B11A8, Op::kQuotient, 0x82000B34, 0x825E0B34},
      {sub_825C0648, 0x826B11E4, Op::kProduct, 0x825E0BD8, 0x82000B80},
      {sub_825C0668, 0x826B11E0, Op::kProduct, 0x825E0BD8, 0x8202C504},
      {sub_825C0688, 0x826B1204, Op::kProduct, 0x825E0C68, 0x82002BB0},
      {sub_825C06C8, 0x826B1224, Op::kProduct, 0x825E0D28, 0x82003794},
      {sub_825C06E8, 0x826B1220, Op::kProduct, 0x825E0D28, 0x8202C504},
      {sub_825C0728, 0x826B1240, Op::kProduct, 0x825E0DE8, 0x8202C504},
      {sub_825C0748, 0x826B1264, Op::kProduct, 0x825E0EA8, 0x82006384},
      {sub_825C0768, 0x826B1260, Op::kProduct, 0x825E0EA8, 0x8202C504},
      {sub_825C0828, 0x826B12C0, Op::kProduct, 0x825E10E8, 0x8202C504},
      {sub_825C0848, 0x826B12E4, Op::kProduct, 0x825E11A8, 0x8200CABC},
      {sub_825C0888, 0x826B131C, Op::kProduct, 0x825E13A8, 0x8200CB5C},
      {sub_825C08A8, 0x826B1314, Op::kProduct, 0x825E13A8, 0x8202C504},
      {sub_825C08C8, 0x826B1318, Op::kSum, 0x825E13E4, 0x82000B38},
      {sub_825C08E8, 0x826B1320, Op::kDifference, 0x825E1400, 0x8200CBF0},
      {sub_825C0908, 0x826B1308, Op::kDifference, 0x825E1404, 0x8200CC04},
      {sub_825C0940, 0x826B1310, Op::kProduct, 0x825E1404, 0x8200CC10},
      {sub_825C0960, 0x826B130C, Op::kProduct, 0x825E1404, 0x8200CC14},
      {sub_825C0980, 0x826B1300, Op::kDifference, 0x825E1404, 0x826B130C},
      {sub_825C09A0, 0x826B13BC, Op::kProduct, 0x825E15F8, 0x8200CDB0},
      {sub_825C09C0, 0x826B13B4, Op::kProduct, 0x825E15F8, 0x8202C504},
      {sub_825C0A00, 0x826B13C0, Op::kDifference, 0x825E1650, 0x8200CE44},
      {sub_825C0A20, 0x826B13A8, Op::kDifference, 0x825E1654, 0x8200CE58},
      {sub_825C0A58, 0x826B13B0, Op::kProduct, 0x825E1654, 0x8200CE64},
      {sub_825C0A78, 0x826B13AC, Op::kProduct, 0x825E1654, 0x8200CE68},
      {sub_825C0A98, 0x826B13A0, Op::kDifference, 0x825E1654, 0x826B13AC},
      {sub_825C0AB8, 0x826B1400, Op::kProduct, 0x825E1838, 0x8200CEBC},
      {sub_825C0B58, 0x826B13E4, Op::kCopy, 0x825E1898, 0},
      {sub_825C0BF0, 0x826B1440, Op::kProduct, 0x825E1A78, 0x8200CFCC},
      {sub_825C0C30, 0x826B143C, Op::kSum, 0x825E1AB4, 0x82000B38},
      {sub_825C0C50, 0x826B1444, Op::kDifference, 0x825E1AD0, 0x8200D060},
      {sub_825C0C90, 0x826B1424, Op::kCopy, 0x825E1ADC, 0},
      {sub_825C0CA8, 0x826B1434, Op::kProduct, 0x825E1AD4, 0x8200D080},
      {sub_825C0CC8, 0x826B1430, Op::kProduct, 0x825E1AD4, 0x8200D084},
      {sub_825C0CE8, 0x826B1420, Op::kDifference, 0x825E1AD4, 0x826B1430},
      {sub_825C0D08, 0x826B1428, Op::kQuotient, 0x82000B34, 0x825E1AE4},
      {sub_825C0D28, 0x826B1480, Op::kProduct, 0x825E1CB8, 0x8200D0EC},
      {sub_825C0D48, 0x826B1478, Op::kProduct, 0x825E1CB8, 0x8202C504},
      {sub_825C0D68, 0x826B147C, Op::kSum, 0x825E1CF4, 0x82000B38},
      {sub_825C0D88, 0x826B1484, Op::kDifference, 0x825E1D0C, 0x8200D174},
      {sub_825C0DC8, 0x826B1464, Op::kCopy, 0x825E1D18, 0},
      {sub_825C0DE0, 0x826B1474, Op::kProduct, 0x825E1D10, 0x8200D194},
      {sub_825C0E00, 0x826B1470, Op::kProduct, 0x825E1D10, 0x8200D198},
      {sub_825C0E40, 0x826B1468, Op::kQuotient, 0x82000B34, 0x825E1D24},
      {sub_825C0E60, 0x8281E418, Op::kProduct, 0x825E2488, 0x8200ED80},
      {sub_825C0E80, 0x8281E410, Op::kProduct, 0x825E2488, 0x8200D878},
      {sub_825C0EA0, 0x8281E414, Op::kSum, 0x825E24C4, 0x82000B38},
      {sub_825C0EE0, 0x8281E250, Op::kDifference, 0x825E24E4, 0x8200D684},
      {sub_825C0F18, 0x8281E274, Op::kProduct, 0x825E24E4, 0x820063D8},
      {sub_825C0F38, 0x8281E26C, Op::kProduct, 0x825E24E4, 0x8200FD88},
      {sub_825C0F58, 0x827A7DC0, Op::kDifference, 0x825E24E4, 0x8281E26C},
      {sub_825C0F78, 0x827A7DCC, Op::kQuotient, 0x82000B34, 0x825E24F4},
      {sub_825C10B0, 0x827A7DAC, Op::kProduct, 0x825E6BCC, 0x8200FA08},
      {sub_825C10F0, 0x8281E278, Op::kCopy, 0x827A7DAC, 0},
      {sub_825C1108, 0x8281E254, Op::kSum, 0x8281E270, 0x8281E278},
      {sub_825C1148, 0x828215F8, Op::kProduct, 0x825E7298, 0x8202C504},
      {sub_825C1168, 0x828215FC, Op::kSum, 0x825E72DC, 0x82000B38},
      {sub_825C1188, 0x82821604, Op::kDifference, 0x825E72F0, 0x8200F9A0},
      {sub_825C11A8, 0x828215EC, Op::kDifference, 0x825E72F4, 0x8201170C},
      {sub_825C11C8, 0x828215E4, Op::kCopy, 0x825E72FC, 0},
      {sub_825C11E0, 0x828215F4, Op::kProduct, 0x825E72F4, 0x82011718},
      {sub_825C1200, 0x828215F0, Op::kProduct, 0x825E72F4, 0x8201171C},
      {sub_825C1220, 0x828215E0, Op::kDifference, 0x825E72F4, 0x828215F0},
      {sub_825C1240, 0x828215E8, Op::kQuotient, 0x82000B34, 0x825E7304},
      {sub_825C12A0, 0x828E3E1C, Op::kSum, 0x825E808C, 0x82000B38},
      {sub_825C12C0, 0x828E3E24, Op::kDifference, 0x825E80A0, 0x8200F9A0},
      {sub_825C1300, 0x82825DD4, Op::kCopy, 0x825E80AC, 0},
      {sub_825C1338, 0x828265D8, Op::kProduct, 0x825E80A4, 0x82012E70},
      {sub_825C1378, 0x828265D0, Op::kQuotient, 0x82000B34, 0x825E80B4},
      {sub_825C1450, 0x828E47FC, Op::kProduct, 0x825EC2A8, 0x8202C504},
      {sub_825C1470, 0x828E4800, Op::kSum, 0x825EC2E4, 0x82000B38},
      {sub_825C1490, 0x828E4808, Op::kDifference, 0x825EC300, 0x820178D4},
      {sub_825C14B0, 0x828E47F0, Op::kDifference, 0x825EC304, 0x82017738},
      {sub_825C14D0, 0x828E47E4, Op::kCopy, 0x825EC30C, 0},
      {sub_825C14E8, 0x828E47F8, Op::kProduct, 0x825EC304, 0x82017744},
      {sub_825C1508, 0x828E47F4, Op::kProduct, 0x825EC304, 0x82017748},
      {sub_825C1528, 0x828E47E0, Op::kDifference, 0x825EC304, 0x828E47F4},
      {sub_825C1548, 0x828E47EC, Op::kQuotient, 0x82000B34, 0x825EC314},
      {sub_825C15E0, 0x82A49B54, Op::kDifference, 0x825EF390, 0x8201BF88},
      {sub_825C1620, 0x82922698, Op::kCopy, 0x825EF39C, 0},
      {sub_825C1638, 0x82A49310, Op::kProduct, 0x825EF394, 0x820063D8},
      {sub_825C1678, 0x82921E90, Op::kDifference, 0x825EF394, 0x82A47EFC},
      {sub_825C16B8, 0x82A49850, Op::kProduct, 0x825EF3B4, 0x8202A7B0},
      {sub_825C1748, 0x82A48940, Op::kSum, 0x825EF3E0, 0x8200F970},
      {sub_825C1768, 0x829230B0, Op::kSum, 0x82A48940, 0x8200F970},
      {sub_825C17A8, 0x825F1890, Op::kCopy, 0x82A49318, 0},
      {sub_825C17F8, 0x82A4983C, Op::kQuotient, 0x82000B34, 0x825EF950},
  };
  RunAndCheck(rows);
}

TEST_F(FloatConstantsTest, RunOfFourFloatsIsCopiedBitForBit) {
  const uint32_t words[4] = {0x7F800001u, 0x80000000u, 0x7F800000u, 0x3F9E0419u};
  for (uint32_t k = 0; k < 4; ++k) PlaceU32(0x825EF440 + 4 * k, words[k]);
  PlaceU32(0x829230B0, kUnset);  // the float after the run belongs to another row
  sub_825C17C0(ctx, base());
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(U32(0x829230A0 + 4 * k), words[k]) << k;
  EXPECT_EQ(U32(0x829230B0), kUnset);
}

// Placed constants and the expected float, worked out by hand: each case's inputs make a fused
// step or the order of rounded steps change the result.
struct ExpressionCase {
  PPCFunc* init;
  uint32_t global;
  std::vector<std::pair<uint32_t, float>> constants;
  float expected;
};

TEST_F(FloatConstantsTest, ExpressionRowsRoundAsWritten) {
  const float near_one = 1.0f + std::ldexp(1.0f, -12);  // squared: 1 + 2^-11 + 2^-24
  const float square_rounded = 1.0f + std::ldexp(1.0f, -11);
  const float tiny = std::ldexp(1.0f, -24);
  const std::vector<ExpressionCase> cases = {
      // c - a*b fused: 1 + 2^-11 - (1 + 2^-11 + 2^-24) = -2^-24 (0 if the product were rounded).
      {sub_825C1088,
       0x827A7DC8,
       {{0x82009594, square_rounded}, {0x825E6BC0, near_one}, {0x825E6BC8, near_one}},
       -tiny},
      // (1.5 + 2^-24) rounds to 1.5, twice; grouped the other way it would be 1.5 + 2^-23.
      {sub_825C16D8,
       0x82A47EF4,
       {{0x82000B34, 1.5f}, {0x825EF3B0, -tiny}, {0x825EF3C0, -tiny}},
       1.5f},
      // ((3 - 1) - (1 - 2^-11)) - (1 + 2^-12)^2, the last step fused: -2^-24.
      {sub_825C1708,
       0x82A49B50,
       {{0x82000B34, 3.0f},
        {0x825EF3C4, 1.0f},
        {0x825EF3C0, 1.0f - std::ldexp(1.0f, -11)},
        {0x825EF3BC, near_one},
        {0x8200FA08, near_one}},
       -tiny},
  };
  for (const ExpressionCase& c : cases) {
    for (const auto& [address, value] : c.constants) PlaceF32(address, value);
    PlaceU32(c.global, kUnset);
    c.init(ctx, base());
    EXPECT_EQ(Bits(F32(c.global)), Bits(c.expected)) << std::hex << "global 0x" << c.global;
  }
}

}  // namespace
