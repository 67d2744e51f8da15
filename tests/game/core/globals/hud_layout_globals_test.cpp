// Start values of the HUD layout floats and the HUD object arrays: every row's global in table
// order, the expression rows with inputs where a fused step or a rounding between steps shows,
// and the member construction of the array at 0x82A50BD0.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class HudLayoutGlobalsTest : public StartValueTest {};

TEST_F(HudLayoutGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C1CB8, 0x82A520B0, Op::kDifference, 0x825F4B90, 0x8202BC24},
      {sub_825C1CD8, 0x82A50DC0, Op::kDifference, 0x825F4B94, 0x8202BB50},
      {sub_825C1D30, 0x82A51064, Op::kProduct, 0x825F4B94, 0x8200FD88},
      {sub_825C1D50, 0x82A500C4, Op::kDifference, 0x825F4B94, 0x82A51064},
      {sub_825C1D70, 0x82A50DB0, Op::kQuotient, 0x82000B34, 0x825F4BA4},
      {sub_825C1DB8, 0x825F4BA8, Op::kCopy, 0x82A50140, 0},
      {sub_825C1DD0, 0x825F4BB0, Op::kQuotient, 0x82000B34, 0x82A50140},
      {sub_825C1E10, 0x82A51BD8, Op::kProduct, 0x82A50140, 0x8202BBAC},
      {sub_825C1E50, 0x82A50EA4, Op::kQuotient, 0x8202C398, 0x82A50140},
      {sub_825C1E70, 0x82A50DC8, Op::kQuotient, 0x82009594, 0x82A50140},
      {sub_825C1E90, 0x82A5024C, Op::kQuotient, 0x8200F9DC, 0x82A50140},
      {sub_825C1EB0, 0x82A51FE0, Op::kQuotient, 0x8202C230, 0x82A50140},
      {sub_825C1ED0, 0x82A504A8, Op::kQuotient, 0x8202BF18, 0x82A50140},
      {sub_825C1F10, 0x82A51EB4, Op::kQuotient, 0x8200F9A4, 0x82A50140},
      {sub_825C1F50, 0x82A502F8, Op::kQuotient, 0x8202BC80, 0x82A50140},
      {sub_825C1F70, 0x82A51ECC, Op::kQuotient, 0x8200FDC0, 0x82A50140},
      {sub_825C1F90, 0x82A51EE0, Op::kQuotient, 0x82000B30, 0x82A50140},
      {sub_825C2010, 0x82A51BB0, Op::kQuotient, 0x8202BC9C, 0x82A50140},
      {sub_825C2030, 0x82A4F0E0, Op::kQuotient, 0x8202C7B4, 0x82A50140},
      {sub_825C20B0, 0x82A50200, Op::kSum, 0x825F4D6C, 0x8202C4D4},
      {sub_825C20D8, 0x82A51ED8, Op::kCopy, 0x825F4D70, 0},
      {sub_825C20F0, 0x82A50620, Op::kQuotient, 0x82000B34, 0x825F4D90},
      {sub_825C20F0, 0x82A50624, Op::kQuotient, 0x82000B34, 0x825F4D94},
      {sub_825C2170, 0x82A50654, Op::kDifference, 0x82000B34, 0x82A51048},
      {sub_825C21C0, 0x82A50DB8, Op::kDifference, 0x82000B34, 0x82A500C8},
      {sub_825C21E0, 0x82A50558, Op::kQuotient, 0x82000B34, 0x82A50140},
      {sub_825C2200, 0x825F4DF0, Op::kQuotient, 0x8202C44C, 0x82A50140},
      {sub_825C2250, 0x82A4F0B8, Op::kCopy64, 0x82A4F060, 0},
      {sub_825C2250, 0x82A4F0C0, Op::kCopy64, 0x825F4E60, 0},
      {sub_825C2318, 0x82A50DCC, Op::kCopy, 0x82A503D8, 0},
      {sub_825C2330, 0x82A51EAC, Op::kCopy, 0x82A503D8, 0},
      {sub_825C24B8, 0x82A4F0DC, Op::kProduct, 0x825F4B90, 0x82010C2C},
      {sub_825C24D8, 0x825F5008, Op::kCopy, 0x825F4B90, 0},
      {sub_825C2540, 0x82A512FC, Op::kDifference, 0x82000B34, 0x825F5010},
      {sub_825C2578, 0x82A51058, Op::kSum, 0x825F5078, 0x82000B34},
      {sub_825C2598, 0x82A50DB4, Op::kSum, 0x82A51058, 0x8200ED80},
      {sub_825C25B8, 0x82A4F0CC, Op::kSum, 0x82A50DB4, 0x8200F970},
      {sub_825C2618, 0x82A4F2C0, Op::kWord, 0x8202C728, 0},
      {sub_825C2618, 0x82A4F9C0, Op::kWord, 0x8202C728, 0},
      {sub_825C2638, 0x82A50DD0, Op::kWord, 0x8202C518, 0},
      {sub_825C2638, 0x82A50E38, Op::kWord, 0x8202C518, 0},
      {sub_825C2658, 0x82A51BDC, Op::kWord, 0x8202C524, 0},
      {sub_825C2658, 0x82A51C1C, Op::kWord, 0x8202C524, 0},
      {sub_825C2678, 0x82A51F00, Op::kWord, 0x8202C530, 0},
      {sub_825C2678, 0x82A51F70, Op::kWord, 0x8202C530, 0},
      {sub_825C26F0, 0x82A5107C, Op::kWord, 0x8202C53C, 0},
      {sub_825C26F0, 0x82A511B8, Op::kWord, 0x8202C53C, 0},
      {sub_825C2730, 0x82A51C60, Op::kWord, 0x8202C554, 0},
      {sub_825C2730, 0x82A51CE8, Op::kWord, 0x8202C554, 0},
      {sub_825C2770, 0x82A50660, Op::kWord, 0x8202C56C, 0},
      {sub_825C2770, 0x82A50918, Op::kWord, 0x8202C56C, 0},
      {sub_825C2790, 0x82A50F08, Op::kWord, 0x8202C578, 0},
      {sub_825C2790, 0x82A50F60, Op::kWord, 0x8202C578, 0},
      {sub_825C27B0, 0x82A50FB8, Op::kWord, 0x8202C584, 0},
      {sub_825C27B0, 0x82A51000, Op::kWord, 0x8202C584, 0},
  };
  // Words of the HUD objects other than their class tables keep the image's values.
  const uint32_t untouched[] = {0x82A4F2C4, 0x82A4F9BC, 0x82A50E34, 0x82A50E3C, 0x82A51004};
  for (uint32_t a : untouched) PlaceU32(a, 0x2468ACE0);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U32(a), 0x2468ACE0u) << std::hex << a;
}

// Constants placed by their bits and the expected bits, worked out by hand (exact arithmetic,
// then one rounding to single precision per step the row rounds).
struct ExpressionCase {
  PPCFunc* init;
  uint32_t global;
  std::vector<std::pair<uint32_t, uint32_t>> constants;
  uint32_t expected;
};

TEST_F(HudLayoutGlobalsTest, ExpressionRowsRoundAsWritten) {
  constexpr uint32_t kOne = 0x82000B34;
  const std::vector<ExpressionCase> cases = {
      // (1 + 2^-12)^2 - (1 + 2^-11) fused: 2^-24 (0 with the product rounded).
      {sub_825C1D90,
       0x82A50140,
       {{0x825F4B90, 0x3F800800}, {0x820063D4, 0x3F800800}, {0x8202BC24, 0x3F801000}},
       0x33800000},
      // 1.5 - (-2^-24) rounds to 1.5 before the product with 1.25: 1.875, not 1.875 + 2^-23.
      {sub_825C2140,
       0x82A51048,
       {{kOne, 0x3FC00000}, {0x825F4DA8, 0xB3800000}, {0x820063D4, 0x3FA00000}},
       0x3FF00000},
      // 2 / 3 rounded, plus 1.25: 0x3FF55556 (0x3FF55555 without the rounded quotient).
      {sub_825C2220,
       0x825F4DF8,
       {{0x8202BC68, 0x40000000}, {0x82A50140, 0x40400000}, {kOne, 0x3FA00000}},
       0x3FF55556},
      // 1.25 - (1.25 / 3 rounded) * 0.625, fused: 0x3F7D5555 (0x3F7D5556 unfused).
      {sub_825C2360,
       0x82A51E0C,
       {{kOne, 0x3FA00000}, {0x82A503D8, 0x40400000}, {0x820063D4, 0x3F200000}},
       0x3F7D5555},
      // The same with 1.1 as the factor: 0x3F4AAAAB (0x3F4AAAAA unfused).
      {sub_825C2390,
       0x82A51060,
       {{kOne, 0x3FA00000}, {0x82A503D8, 0x40400000}, {0x8202C4E0, 0x3F8CCCCD}},
       0x3F4AAAAB},
      // (1.3 - 0.7) * 2/3 + 0.7, the multiply-add fused: 0x3F8CCCCD (0x3F8CCCCC unfused).
      {sub_825C23C0,
       0x82A51BB4,
       {{0x825F4F94, 0x3FA66666}, {0x825F4F90, 0x3F333333}, {0x8202BFD0, 0x3F2AAAAB}},
       0x3F8CCCCD},
      // Negation only flips the sign: zero gives negative zero.
      {sub_825C2560, 0x82A504AC, {{0x825F5068, 0x00000000}}, 0x80000000},
      {sub_825C2560, 0x82A504AC, {{0x825F5068, 0x3FA66666}}, 0xBFA66666},
  };
  for (const ExpressionCase& c : cases) {
    for (const auto& [address, bits] : c.constants) PlaceU32(address, bits);
    PlaceU32(c.global, kUnset);
    c.init(ctx, base());
    EXPECT_EQ(U32(c.global), c.expected) << std::hex << "global 0x" << c.global;
  }
}

// Each element's class table, then its two 56-byte members through the array iterator with the
// empty member function; the byte at offset 180 and the float after the array stay.
TEST_F(HudLayoutGlobalsTest, ElementsOfTheSlotArrayGetTableAndMembers) {
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // member, class table word at the time
  GuestDouble member(0x8212BB98, [&](PPCContext& c, uint8_t*) {
    const uint32_t element = c.r3.u32 < 0x82A50CC0 ? 0x82A50BD0 : 0x82A50CC0;
    seen.emplace_back(c.r3.u32, U32(element));
  });
  for (uint32_t a : {0x82A50BD0u, 0x82A50CC0u}) PlaceU32(a, kUnset);
  PlaceU8(0x82A50BD0 + 180, 0x5A);
  PlaceU32(0x82A50DB0, 0x3F9E0419);
  sub_825C2698(ctx, base());
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0x82A50BF0, 0x8202C6C8},
                                                               {0x82A50C28, 0x8202C6C8},
                                                               {0x82A50CE0, 0x8202C6C8},
                                                               {0x82A50D18, 0x8202C6C8}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(U8(0x82A50BD0 + 180), 0x5A);
  EXPECT_EQ(U32(0x82A50DB0), 0x3F9E0419u);
  EXPECT_TRUE(registered_.empty());
}

}  // namespace
