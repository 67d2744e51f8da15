// Start values of the globals from the initialisers at 0x825C1010 to 0x825C1EF0: every row's
// global after its initialiser ran, the exit functions registered, and the arguments of the
// allocation, table construction and heap set-up.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;
using morvane::test::SetResult;

constexpr uint32_t kSmallBlock = 0x40001000;
constexpr uint32_t kLargeBlock = 0x40200000;
constexpr uint32_t kConstructed = 0x00C0FFEE;  // what the construction doubles write first

class Globals825C1010Test : public StartValueTest {
 protected:
  // The allocation answers a block per size; the constructor and the heap set-up mark their
  // object's first word and answer the object, as the real routines answer it.
  GuestDouble allocate{0x821F8968, [](PPCContext& c, uint8_t*) {
                         SetResult(c, c.r3.u32 == 0x6000 ? kSmallBlock : kLargeBlock);
                       }};
  GuestDouble construct_table{0x8216AB38, [](PPCContext& c, uint8_t* b) {
                                rex::StoreU32(b, c.r3.u32, kConstructed);
                                SetResult(c, c.r3.u32);
                              }};
  GuestDouble set_up_heap{0x82400230, [](PPCContext& c, uint8_t* b) {
                            rex::StoreU32(b, c.r3.u32, kConstructed);
                            SetResult(c, c.r3.u32);
                          }};
};

TEST_F(Globals825C1010Test, StartValues) {
  const std::vector<Row> rows = {
      {sub_825C1010, 0x8281E258, Op::kCopy, 0x825E6BB4, 0},
      {sub_825C1028, 0x8281E264, Op::kSum, 0x825E6BB8, 0x8281E258},
      {sub_825C1048, 0x827A7DA8, Op::kSum, 0x825E6BBC, 0x8281E264},
      {sub_825C1068, 0x8281E25C, Op::kDifference, 0x825E6BC4, 0x8200D5D0},
      {sub_825C10D0, 0x8281E270, Op::kProduct, 0x825E6BC0, 0x825E6BCC},
      {sub_825C1128, 0x82821600, Op::kProduct, 0x825E7298, 0x82011724},
      {sub_825C1260, 0x828E3E20, Op::kProduct, 0x825E8048, 0x8200ED80},
      {sub_825C1280, 0x828E3E18, Op::kProduct, 0x825E8048, 0x820130A4},
      {sub_825C12E0, 0x828265D4, Op::kDifference, 0x825E80A4, 0x82012E60},
      {sub_825C1318, 0x828265DC, Op::kProduct, 0x825E80A4, 0x82012E6C},
      {sub_825C1358, 0x82825DD0, Op::kDifference, 0x825E80A4, 0x828265D8},
      {sub_825C13E0, 0x82825DD8, Op::kWord, 0x820145C8, 0},
      {sub_825C13E0, 0x82825F38, Op::kWord, 0x820145C8, 0},
      {sub_825C13E0, 0x82826098, Op::kWord, 0x820145C8, 0},
      {sub_825C13E0, 0x828261F8, Op::kWord, 0x820145C8, 0},
      {sub_825C13E0, 0x82826358, Op::kWord, 0x820145C8, 0},
      {sub_825C1408, 0x828264B8, Op::kWord, 0x82013ECC, 0},
      {sub_825C1408, 0x828264F0, Op::kWord, 0x82013ECC, 0},
      {sub_825C1408, 0x82826528, Op::kWord, 0x82013ECC, 0},
      {sub_825C1408, 0x82826560, Op::kWord, 0x82013ECC, 0},
      {sub_825C1408, 0x82826598, Op::kWord, 0x82013ECC, 0},
      {sub_825C1430, 0x828E4804, Op::kProduct, 0x825EC2A8, 0x8200ED80},
      {sub_825C1568, 0x828E47E8, Op::kCopy, 0x82695838, 0},
      {sub_825C1580, 0x82A4985C, Op::kProduct, 0x825EF338, 0x8200ED80},
      {sub_825C15A0, 0x82A49838, Op::kProduct, 0x825EF338, 0x8202C504},
      {sub_825C15C0, 0x82A49854, Op::kSum, 0x825EF374, 0x82000B38},
      {sub_825C1600, 0x829D617C, Op::kDifference, 0x825EF394, 0x8201BE2C},
      {sub_825C1658, 0x82A47EFC, Op::kProduct, 0x825EF394, 0x8200FD88},
      {sub_825C1698, 0x829230B4, Op::kQuotient, 0x82000B34, 0x825EF3A4},
      {sub_825C1788, 0x82A49318, Op::kProduct, 0x825EC4D0, 0x8200FBE4},
      {sub_825C1888, 0x82A48948, Op::kWord, kSmallBlock, 0},
      {sub_825C1888, 0x82A4894C, Op::kWord, kLargeBlock, 0},
      {sub_825C1888, 0x82A48944, Op::kWord, 0, 0},
      {sub_825C1888, 0, Op::kExit, 0x825C6758, 0},
      {sub_825C1918, 0x82A49B80, Op::kCopy, 0x825EF958, 0},
      {sub_825C1918, 0x82A49B84, Op::kRound, 0x825EF958, 0},
      {sub_825C1918, 0x82A49B88, Op::kRound, 0x825EF958, 0},
      {sub_825C1918, 0x82A49B8C, Op::kRound, 0x825EF958, 0},
      {sub_825C1968, 0x829243D0, Op::kWord, kConstructed, 0},
      {sub_825C19D8, 0x82A49328, Op::kWord, kConstructed, 0},
      {sub_825C19D8, 0, Op::kExit, 0x825C68C0, 0},
      {sub_825C1A48, 0, Op::kExit, 0x825C68D0, 0},
      {sub_825C1A58, 0, Op::kExit, 0x825C67A0, 0},
      {sub_825C1A78, 0, Op::kExit, 0x825C67C8, 0},
      {sub_825C1A88, 0, Op::kExit, 0x825C67D0, 0},
      {sub_825C1A98, 0, Op::kExit, 0x825C67D8, 0},
      {sub_825C1AB8, 0, Op::kExit, 0x825C67E8, 0},
      {sub_825C1AC8, 0, Op::kExit, 0x825C67F0, 0},
      {sub_825C1AE8, 0, Op::kExit, 0x825C6800, 0},
      {sub_825C1B48, 0, Op::kExit, 0x825C6828, 0},
      {sub_825C1B98, 0, Op::kExit, 0x825C6840, 0},
      {sub_825C1BA8, 0, Op::kExit, 0x825C6848, 0},
      {sub_825C1BB8, 0, Op::kExit, 0x825C6850, 0},
      {sub_825C1BE8, 0, Op::kExit, 0x825C6888, 0},
      {sub_825C1BF8, 0, Op::kExit, 0x825C6890, 0},
      {sub_825C1C08, 0, Op::kExit, 0x825C6898, 0},
      {sub_825C1C38, 0, Op::kExit, 0x825C68B0, 0},
      {sub_825C1C48, 0, Op::kExit, 0x825C68B8, 0},
      {sub_825C1C58, 0x82A51FE4, Op::kProduct, 0x825F4B38, 0x8200ED80},
      {sub_825C1C78, 0x82A51E18, Op::kProduct, 0x825F4B38, 0x8202C504},
      {sub_825C1C98, 0x82A51EDC, Op::kSum, 0x825F4B74, 0x82000B38},
      {sub_825C1CF8, 0x82A50248, Op::kCopy, 0x825F4B9C, 0},
      {sub_825C1D10, 0x82A51BD4, Op::kProduct, 0x825F4B94, 0x820063D8},
      {sub_825C1DF0, 0x82A51078, Op::kProduct, 0x82A50140, 0x8200F970},
      {sub_825C1E30, 0x82A50628, Op::kQuotient, 0x82000B30, 0x82A50140},
      {sub_825C1EF0, 0x82A4F0D4, Op::kQuotient, 0x8200F9A4, 0x82A50140},
  };
  RunAndCheck(rows);

  ASSERT_EQ(allocate.count(), 2u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 0x6000u);
  EXPECT_EQ(allocate.calls()[0].u32(4), 0xAC678000u);
  EXPECT_EQ(allocate.calls()[1].u32(3), 0x78000u);
  EXPECT_EQ(allocate.calls()[1].u32(4), 0xAC678000u);
  ASSERT_EQ(construct_table.count(), 1u);
  EXPECT_EQ(construct_table.calls()[0].u32(3), 0x829243D0u);
  ASSERT_EQ(set_up_heap.count(), 1u);
  const uint32_t heap_arguments[] = {0x82A49328, 0, 0, 1, 0, 0, 0};
  for (int r = 3; r <= 9; ++r) {
    EXPECT_EQ(set_up_heap.calls()[0].u32(r), heap_arguments[r - 3]) << "r" << r;
  }
}

// The five elements of each static array get their class table and nothing else.
TEST_F(Globals825C1010Test, StaticArraysGetOnlyTheirClassTables) {
  struct Case {
    PPCFunc* init;
    uint32_t array, size, table;
  };
  const Case cases[] = {{sub_825C13E0, 0x82825DD8, 352, 0x820145C8},
                        {sub_825C1408, 0x828264B8, 56, 0x82013ECC}};
  for (const Case& c : cases) {
    for (uint32_t a = c.array - 4; a < c.array + 5 * c.size + 4; a += 4) PlaceU32(a, 0x5A5A5A5A);
    FillVolatileRegisters(ctx);
    c.init(ctx, base());
    for (uint32_t a = c.array - 4; a < c.array + 5 * c.size + 4; a += 4) {
      const bool first = a >= c.array && (a - c.array) % c.size == 0 && a < c.array + 5 * c.size;
      EXPECT_EQ(U32(a), first ? c.table : 0x5A5A5A5Au) << std::hex << "word at 0x" << a;
    }
  }
}

}  // namespace
