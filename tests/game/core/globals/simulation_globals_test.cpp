// Start values of the race simulation: its floats, and the record table of the simulation data
// block at 0x826928C0 compared cell by cell with the constants each cell copies.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class SimulationGlobalsTest : public StartValueTest {};

TEST_F(SimulationGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C3BC8, 0x82AA8C18, Op::kProduct, 0x825F9128, 0x8200ED80},
      {sub_825C3C48, 0x82AA54DC, Op::kDifference, 0x825F9184, 0x8203F038},
      {sub_825C3C68, 0x82AA54C4, Op::kCopy, 0x825F918C, 0},
      {sub_825C3CA0, 0x82AA8BF0, Op::kProduct, 0x825F9184, 0x8200FD88},
      {sub_825C3D00, 0x825F93E4, Op::kCopy, 0x825F8F00, 0},
      {sub_825C3D18, 0x825F938C, Op::kCopy, 0x825F8F00, 0},
      {sub_825C3D30, 0x82AA54D8, Op::kDifference, 0x825F9004, 0x825F9008},
      {sub_825C3D70, 0x82AA54CC, Op::kProduct, 0x825F9004, 0x825F9004},
      {sub_825C3D88, 0x82AA8C10, Op::kProduct, 0x825F9008, 0x825F9008},
      {sub_825C3DA0, 0x82AA54C8, Op::kProduct, 0x825F900C, 0x825F900C},
      {sub_825C3DB8, 0x82AA8BFC, Op::kProduct, 0x825F9010, 0x825F9010},
  };
  RunAndCheck(rows);
}

TEST_F(SimulationGlobalsTest, RecordTableHoldsZeroRecordsAndCopiedConstants) {
  constexpr uint32_t kTable = 0x82693180, kEnd = 0x82694A00;
  for (uint32_t a = kTable - 16; a < kEnd + 16; ++a) PlaceU8(a, 0xA7);
  const uint32_t constants[] = {0x82000B30, 0x82000B34, 0x8203E8FC, 0x8204436C,
                                0x82044370, 0x82044368, 0x82010CC4, 0x8200D098,
                                0x8202C4E8, 0x820439E8, 0x8202C4D4, 0x820439E0,
                                0x820063D4, 0x82011060, 0x82044364, 0x82044360};
  for (uint32_t k = 0; k < std::size(constants); ++k) PlaceF32(constants[k], Inexact(k));

  // Records 3 to 6: row 0 from 0x8203E8FC, row 1 from 0x8204436C, the rest from 0x82000B30,
  // except these cells (record, row, column).
  const std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> differing = {
      {{3, 1, 0}, 0x82044370},  {{3, 3, 0}, 0x82010CC4},  {{3, 5, 0}, 0x8200D098},
      {{3, 11, 0}, 0x8200D098}, {{4, 2, 3}, 0x8202C4E8},  {{4, 2, 4}, 0x820439E8},
      {{4, 2, 5}, 0x820439E8},  {{4, 3, 4}, 0x82010CC4},  {{4, 3, 5}, 0x82010CC4},
      {{4, 4, 4}, 0x8200D098},  {{4, 4, 6}, 0x8202C4D4},  {{4, 5, 4}, 0x82000B34},
      {{4, 5, 6}, 0x8202C4D4},  {{4, 10, 4}, 0x82000B34}, {{4, 11, 4}, 0x8200D098},
      {{4, 12, 3}, 0x82000B34}, {{4, 13, 3}, 0x8200D098}, {{5, 1, 3}, 0x82044368},
      {{5, 2, 3}, 0x820439E0},  {{5, 2, 4}, 0x820439E0},  {{5, 2, 5}, 0x820439E0},
      {{5, 2, 6}, 0x820063D4},  {{5, 3, 4}, 0x82011060},  {{5, 3, 5}, 0x82011060},
      {{5, 10, 4}, 0x82000B34}, {{5, 11, 4}, 0x8200D098}, {{5, 12, 3}, 0x82000B34},
      {{5, 13, 3}, 0x8200D098}, {{5, 14, 6}, 0x82000B34}, {{5, 15, 6}, 0x82000B34},
      {{6, 2, 3}, 0x82044364},  {{6, 3, 3}, 0x82044360},  {{6, 6, 3}, 0x8200D098},
      {{6, 7, 3}, 0x8200D098},  {{6, 12, 3}, 0x8200D098}, {{6, 13, 3}, 0x8200D098},
  };

  sub_825C4518(ctx, base());

  for (uint32_t record = 0; record < 14; ++record) {
    const uint32_t at = kTable + 448 * record;
    for (uint32_t row = 0; row < 16; ++row) {
      for (uint32_t column = 0; column < 7; ++column) {
        const uint32_t cell = at + 28 * row + 4 * column;
        uint32_t expected = 0;
        if (record >= 3 && record <= 6) {
          auto it = differing.find({record, row, column});
          const uint32_t source = it != differing.end() ? it->second
                                  : row == 0            ? 0x8203E8FC
                                  : row == 1            ? 0x8204436C
                                                        : 0x82000B30;
          expected = U32(source);
        }
        EXPECT_EQ(U32(cell), expected)
            << "record " << record << " row " << row << " column " << column;
      }
    }
  }
  // Nothing outside the table is written.
  EXPECT_EQ(U8(kTable - 1), 0xA7);
  EXPECT_EQ(U8(kEnd), 0xA7);
  EXPECT_TRUE(registered_.empty());
}

}  // namespace
