// Start values of the per-player race simulation: its floats, and the record table of the
// simulation data block at 0x826928C0.
#include <array>

#include "game/core/globals/initialiser_families.h"
#include "game/image_constants.h"
#include "skarvel_pch.h"

using namespace globals;

PPC_FUNC_IMPL(__imp__sub_825C3BC8) { StoreProduct(base, 0x82AA8C18, 0x825F9128, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C3C48) { StoreDifference(base, 0x82AA54DC, 0x825F9184, 0x8203F038); }
PPC_FUNC_IMPL(__imp__sub_825C3C68) { CopyFloat(base, 0x82AA54C4, 0x825F918C); }
PPC_FUNC_IMPL(__imp__sub_825C3CA0) { StoreProduct(base, 0x82AA8BF0, 0x825F9184, 0x8200FD88); }
PPC_FUNC_IMPL(__imp__sub_825C3D00) { CopyFloat(base, 0x825F93E4, 0x825F8F00); }
PPC_FUNC_IMPL(__imp__sub_825C3D18) { CopyFloat(base, 0x825F938C, 0x825F8F00); }
PPC_FUNC_IMPL(__imp__sub_825C3D30) { StoreDifference(base, 0x82AA54D8, 0x825F9004, 0x825F9008); }
PPC_FUNC_IMPL(__imp__sub_825C3D70) { StoreProduct(base, 0x82AA54CC, 0x825F9004, 0x825F9004); }
PPC_FUNC_IMPL(__imp__sub_825C3D88) { StoreProduct(base, 0x82AA8C10, 0x825F9008, 0x825F9008); }
PPC_FUNC_IMPL(__imp__sub_825C3DA0) { StoreProduct(base, 0x82AA54C8, 0x825F900C, 0x825F900C); }
PPC_FUNC_IMPL(__imp__sub_825C3DB8) { StoreProduct(base, 0x82AA8BFC, 0x825F9010, 0x825F9010); }

namespace {

// The table of `SimulationDataBlock` 0x826928C0: 14 records of 448 bytes from the block's offset
// 0x8C0, each 16 rows of 7 floats.
constexpr uint32_t kRecordTable = 0x826928C0 + 0x8C0;
constexpr uint32_t kRecordSize = 448;
constexpr uint32_t kRowFloats = 7;
constexpr uint32_t kRecordFloats = 112;

// Constants of the game image that the filled records copy.
constexpr uint32_t kZero = image::kZeroFloat;
constexpr uint32_t kOne = image::kOneFloat;
constexpr uint32_t kRowZero = 0x8203E8FC;
constexpr uint32_t kRowOne = 0x8204436C;

struct Cell {
  uint32_t row, column, constant;
};

// Records 3 to 6: row 1 by column, and the cells beyond rows 0 and 1 that differ from kZero.
struct FilledRecord {
  std::array<uint32_t, kRowFloats> row_one;
  std::array<Cell, 15> cells;  // unused entries have constant 0
};

constexpr FilledRecord kFilledRecords[4] = {
    {{0x82044370, kRowOne, kRowOne, kRowOne, kRowOne, kRowOne, kRowOne},
     {{{3, 0, 0x82010CC4}, {5, 0, 0x8200D098}, {11, 0, 0x8200D098}}}},
    {{kRowOne, kRowOne, kRowOne, kRowOne, kRowOne, kRowOne, kRowOne},
     {{{2, 3, 0x8202C4E8},
       {2, 4, 0x820439E8},
       {2, 5, 0x820439E8},
       {3, 4, 0x82010CC4},
       {3, 5, 0x82010CC4},
       {4, 4, 0x8200D098},
       {4, 6, 0x8202C4D4},
       {5, 4, kOne},
       {5, 6, 0x8202C4D4},
       {10, 4, kOne},
       {11, 4, 0x8200D098},
       {12, 3, kOne},
       {13, 3, 0x8200D098}}}},
    {{kRowOne, kRowOne, kRowOne, 0x82044368, kRowOne, kRowOne, kRowOne},
     {{{2, 3, 0x820439E0},
       {2, 4, 0x820439E0},
       {2, 5, 0x820439E0},
       {2, 6, 0x820063D4},
       {3, 4, 0x82011060},
       {3, 5, 0x82011060},
       {10, 4, kOne},
       {11, 4, 0x8200D098},
       {12, 3, kOne},
       {13, 3, 0x8200D098},
       {14, 6, kOne},
       {15, 6, kOne}}}},
    {{kRowOne, kRowOne, kRowOne, kRowOne, kRowOne, kRowOne, kRowOne},
     {{{2, 3, 0x82044364},
       {3, 3, 0x82044360},
       {6, 3, 0x8200D098},
       {7, 3, 0x8200D098},
       {12, 3, 0x8200D098},
       {13, 3, 0x8200D098}}}},
};

uint32_t CellConstant(const FilledRecord& record, uint32_t row, uint32_t column) {
  if (row == 0) return kRowZero;
  if (row == 1) return record.row_one[column];
  for (const Cell& cell : record.cells) {
    if (cell.constant != 0 && cell.row == row && cell.column == column) return cell.constant;
  }
  return kZero;
}

// A zero record: its first row stored, the rest cleared with the memory fill.
void ClearRecord(PPCContext& ctx, uint8_t* base, uint32_t record) {
  FillWords(base, record, kRowFloats, 0);
  rex::ppc::Call(ctx, base, sub_8259D300, record + 4 * kRowFloats, 0u,
                 kRecordSize - 4 * kRowFloats);
}

}  // namespace

// Records 0 to 2 and 7 to 13 cleared, records 3 to 6 copied cell by cell from constants.
PPC_FUNC_IMPL(__imp__sub_825C4518) {
  for (uint32_t i = 0; i < 3; ++i) ClearRecord(ctx, base, kRecordTable + kRecordSize * i);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t record = kRecordTable + kRecordSize * (3 + i);
    for (uint32_t n = 0; n < kRecordFloats; ++n) {
      CopyFloat(base, record + 4 * n,
                CellConstant(kFilledRecords[i], n / kRowFloats, n % kRowFloats));
    }
  }
  for (uint32_t i = 7; i < 14; ++i) ClearRecord(ctx, base, kRecordTable + kRecordSize * i);
}
