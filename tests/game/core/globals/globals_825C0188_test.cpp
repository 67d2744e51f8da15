// Start values of the globals from the initialisers at 0x825C0188 to 0x825C0FF0: every row's
// global after its initialiser ran, the exit function of the cleared record, the exact extent of
// the cleared runs and results that depend on a global another initialiser sets.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

TEST_F(StartValueTest, GlobalsFrom825C0188) {
  // Fill rows are checked at their last word here and byte for byte below.
  const std::vector<Row> rows = {
      {sub_825C0188, 0x826B06C0, Op::kWord, 0, 0},
      {sub_825C0188, 0x826B0758, Op::kWord, 0, 0},
      {sub_825C0188, 0, Op::kExit, 0x825C66E0, 0},
      {sub_825C0208, 0x826B09B4, Op::kWord, 0, 0},
      {sub_825C0230, 0x826B0A38, Op::kWord, 0, 0},
      {sub_825C0230, 0x826B0A51, Op::kByte, 0, 0},
      {sub_825C0448, 0x826B10C0, Op::kWord, 0, 0},
      {sub_825C0490, 0x826B115C, Op::kWord, 0, 0},
      {sub_825C0530, 0x826B11B8, Op::kProduct, 0x825E0AC8, 0x8202C504},
      {sub_825C0550, 0x826B11BC, Op::kSum, 0x825E0B0C, 0x82000B38},
      {sub_825C0570, 0x826B11C4, Op::kDifference, 0x825E0B20, 0x82000A88},
      {sub_825C06A8, 0x826B1200, Op::kProduct, 0x825E0C68, 0x8202C504},
      {sub_825C0708, 0x826B1244, Op::kProduct, 0x825E0DE8, 0x820045E8},
      {sub_825C0788, 0x826B1284, Op::kProduct, 0x825E0F68, 0x820064F0},
      {sub_825C07A8, 0x826B1280, Op::kProduct, 0x825E0F68, 0x8202C504},
      {sub_825C07C8, 0x826B12A4, Op::kProduct, 0x825E1028, 0x82009E70},
      {sub_825C07E8, 0x826B12A0, Op::kProduct, 0x825E1028, 0x8202C504},
      {sub_825C0808, 0x826B12C4, Op::kProduct, 0x825E10E8, 0x8200B4C0},
      {sub_825C0868, 0x826B12E0, Op::kProduct, 0x825E11A8, 0x8202C504},
      {sub_825C0928, 0x826B1304, Op::kCopy, 0x825E140C, 0},
      {sub_825C09E0, 0x826B13B8, Op::kSum, 0x825E1634, 0x82000B38},
      {sub_825C0A40, 0x826B13A4, Op::kCopy, 0x825E165C, 0},
      {sub_825C0AD8, 0x826B13F8, Op::kProduct, 0x825E1838, 0x8202C504},
      {sub_825C0AF8, 0x826B13FC, Op::kSum, 0x825E1874, 0x82000B38},
      {sub_825C0B18, 0x826B1404, Op::kDifference, 0x825E188C, 0x8200CF44},
      {sub_825C0B38, 0x826B13EC, Op::kDifference, 0x825E1890, 0x8200CF58},
      {sub_825C0B70, 0x826B13F4, Op::kProduct, 0x825E1890, 0x8200CF64},
      {sub_825C0B90, 0x826B13F0, Op::kProduct, 0x825E1890, 0x8200CF68},
      {sub_825C0BB0, 0x826B13E0, Op::kDifference, 0x825E1890, 0x826B13F0},
      {sub_825C0BD0, 0x826B13E8, Op::kQuotient, 0x82000B34, 0x825E18A4},
      {sub_825C0C10, 0x826B1438, Op::kProduct, 0x825E1A78, 0x8202C504},
      {sub_825C0C70, 0x826B142C, Op::kDifference, 0x825E1AD4, 0x8200D074},
      {sub_825C0DA8, 0x826B146C, Op::kDifference, 0x825E1D10, 0x8200D188},
      {sub_825C0E20, 0x826B1460, Op::kDifference, 0x825E1D10, 0x826B1470},
      {sub_825C0EC0, 0x8281E41C, Op::kDifference, 0x825E24E0, 0x8200F9A0},
      {sub_825C0F00, 0x827A7DC4, Op::kCopy, 0x825E24EC, 0},
      {sub_825C0F98, 0x8281E268, Op::kProduct, 0x825E205C, 0x825E205C},
      {sub_825C0FB0, 0x8281E27C, Op::kProduct, 0x825E2060, 0x825E2060},
      {sub_825C0FC8, 0x827A7DB0, Op::kCopy64, 0x825E6B20, 0},
      {sub_825C0FC8, 0x827A7DB8, Op::kCopy64, 0x825E6B28, 0},
      {sub_825C0FF0, 0x8281E260, Op::kDifference, 0x825E6BB0, 0x8200D6F0},
  };
  RunAndCheck(rows);
}

// Each clearing initialiser writes zeros over exactly its runs: the bytes around and between
// them keep what they held.
TEST_F(StartValueTest, ClearedRunsHaveExactExtents) {
  struct Run {
    uint32_t address, size;
  };
  struct Case {
    PPCFunc* init;
    std::vector<Run> runs;
  };
  const Case cases[] = {
      {sub_825C0188, {{0x826B06C0, 156}}},
      {sub_825C0208, {{0x826B09A0, 24}}},
      {sub_825C0230, {{0x826B0A28, 20}, {0x826B0A44, 12}, {0x826B0A50, 2}}},
      {sub_825C0448, {{0x826B1058, 108}}},
      {sub_825C0490, {{0x826B10F0, 112}}},
  };
  for (const Case& c : cases) {
    const uint32_t begin = c.runs.front().address - 16;
    const uint32_t end = c.runs.back().address + c.runs.back().size + 16;
    SCOPED_TRACE(::testing::Message() << std::hex << "record at 0x" << begin + 16);
    for (uint32_t a = begin; a < end; ++a) PlaceU8(a, 0xA5);
    FillVolatileRegisters(ctx);
    c.init(ctx, base());
    for (uint32_t a = begin; a < end; ++a) {
      bool cleared = false;
      for (const Run& r : c.runs) cleared |= a >= r.address && a < r.address + r.size;
      EXPECT_EQ(U8(a), cleared ? 0 : 0xA5) << std::hex << "byte at 0x" << a;
    }
  }
}

}  // namespace
