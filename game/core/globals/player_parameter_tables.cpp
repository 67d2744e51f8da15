// Start values of two of the player parameter tables: entries 5 to 18 are cleared or filled
// with floats of the game data; entries 0 to 4 keep the game data's values.
#include <span>

#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
// `PlayerParameterTable`: 19 `PlayerParameterEntry` records of 112 floats back to back.
constexpr uint32_t kEntrySize = 448;
constexpr uint32_t kEntryHead = 28;  // cleared by direct stores, the rest by memset
constexpr uint32_t kTableAt82690780 = 0x82690780;
constexpr uint32_t kTableAt8268E640 = 0x8268E640;

constexpr uint32_t Entry(uint32_t table, uint32_t index) { return table + kEntrySize * index; }

// Floats `first` to `last` of an entry all take the float at `source`.
struct Run {
  uint32_t first, last, source;
};

void ClearEntry(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  rex::StoreU64(base, entry + 0, 0);
  rex::StoreU64(base, entry + 8, 0);
  rex::StoreU64(base, entry + 16, 0);
  StoreWord(base, entry + 24, 0);
  rex::ppc::Call(ctx, base, sub_8259D300, entry + kEntryHead, 0u, kEntrySize - kEntryHead);
}

void FillEntry(uint8_t* base, uint32_t entry, std::span<const Run> runs) {
  for (const Run& run : runs) {
    for (uint32_t k = run.first; k <= run.last; ++k) CopyFloat(base, entry + 4 * k, run.source);
  }
}

// Filled entries of the table at 0x82690780.
constexpr Run kEntry8Of82690780[] = {
    {0, 6, 0x82044388},   {7, 13, 0x82044384},  {14, 16, 0x82000B30}, {17, 17, 0x8202C4E8},
    {18, 19, 0x820439E8}, {20, 24, 0x82000B30}, {25, 26, 0x82010CC4}, {27, 31, 0x82000B30},
    {32, 32, 0x8200D098}, {33, 33, 0x82000B30}, {34, 34, 0x8202C4D4}, {35, 38, 0x82000B30},
    {39, 39, 0x82000B34}, {40, 40, 0x82000B30}, {41, 41, 0x8202C4D4}, {42, 73, 0x82000B30},
    {74, 74, 0x82000B34}, {75, 80, 0x82000B30}, {81, 81, 0x8200D098}, {82, 86, 0x82000B30},
    {87, 87, 0x82000B34}, {88, 93, 0x82000B30}, {94, 94, 0x8200D098}, {95, 111, 0x82000B30},
};
constexpr Run kEntry9Of82690780[] = {
    {0, 6, 0x82044388},   {7, 7, 0x82044380},   {8, 12, 0x82044384},   {13, 13, 0x8204437C},
    {14, 16, 0x82000B30}, {17, 18, 0x8202C4E4}, {19, 20, 0x82000B30},  {21, 21, 0x8202C4E0},
    {22, 23, 0x82000B30}, {24, 25, 0x82044378}, {26, 34, 0x82000B30},  {35, 35, 0x8200D098},
    {36, 76, 0x82000B30}, {77, 77, 0x8200D098}, {78, 110, 0x82000B30}, {111, 111, 0x82000B34},
};
constexpr Run kEntry11Of82690780[] = {
    {0, 6, 0x82044388},     {7, 9, 0x82044384},     {10, 13, 0x82044374},  {14, 16, 0x82000B30},
    {17, 18, 0x820439E0},   {19, 19, 0x82000B30},   {20, 20, 0x820439E0},  {21, 24, 0x82000B30},
    {25, 25, 0x82011060},   {26, 26, 0x8200FD90},   {27, 73, 0x82000B30},  {74, 74, 0x82000B34},
    {75, 80, 0x82000B30},   {81, 81, 0x8200D098},   {82, 86, 0x82000B30},  {87, 87, 0x82000B34},
    {88, 93, 0x82000B30},   {94, 94, 0x8200D098},   {95, 103, 0x82000B30}, {104, 104, 0x82000B34},
    {105, 110, 0x82000B30}, {111, 111, 0x82000B34},
};

// Filled entries of the table at 0x8268E640.
constexpr Run kEntry8Of8268E640[] = {
    {0, 6, 0x8203E8FC},   {7, 13, 0x8204436C},  {14, 20, 0x82000B30},
    {21, 21, 0x8200FE18}, {22, 34, 0x82000B30}, {35, 35, 0x8200D098},
    {36, 76, 0x82000B30}, {77, 77, 0x8200D098}, {78, 111, 0x82000B30},
};
constexpr Run kEntry9Of8268E640[] = {
    {0, 6, 0x8203E8FC},   {7, 13, 0x8204436C},   {14, 16, 0x82000B30}, {17, 17, 0x8202C4E8},
    {18, 18, 0x8204438C}, {19, 19, 0x820439E8},  {20, 24, 0x82000B30}, {25, 25, 0x82044390},
    {26, 26, 0x82010CC4}, {27, 111, 0x82000B30},
};
constexpr Run kEntry10Of8268E640[] = {
    {0, 6, 0x8203E8FC},     {7, 13, 0x8204436C},    {14, 16, 0x82000B30},   {17, 19, 0x820439E0},
    {20, 20, 0x820063D4},   {21, 24, 0x82000B30},   {25, 26, 0x82011060},   {27, 73, 0x82000B30},
    {74, 74, 0x82000B34},   {75, 80, 0x82000B30},   {81, 81, 0x8200D098},   {82, 103, 0x82000B30},
    {104, 104, 0x82000B34}, {105, 110, 0x82000B30}, {111, 111, 0x82000B34},
};
constexpr Run kEntry11Of8268E640[] = {
    {0, 6, 0x8203E8FC},   {7, 13, 0x8204436C},  {14, 16, 0x82000B30},  {17, 17, 0x82044364},
    {18, 23, 0x82000B30}, {24, 24, 0x82044360}, {25, 44, 0x82000B30},  {45, 45, 0x8200D098},
    {46, 51, 0x82000B30}, {52, 52, 0x8200D098}, {53, 86, 0x82000B30},  {87, 87, 0x8200D098},
    {88, 93, 0x82000B30}, {94, 94, 0x8200D098}, {95, 111, 0x82000B30},
};
}  // namespace

// The table at 0x82690780: entries 17 and 18 are cleared together.
PPC_FUNC_IMPL(__imp__sub_825C4E10) {
  constexpr uint32_t t = kTableAt82690780;
  for (uint32_t i = 5; i <= 7; ++i) ClearEntry(ctx, base, Entry(t, i));
  FillEntry(base, Entry(t, 8), kEntry8Of82690780);
  FillEntry(base, Entry(t, 9), kEntry9Of82690780);
  ClearEntry(ctx, base, Entry(t, 10));
  FillEntry(base, Entry(t, 11), kEntry11Of82690780);
  for (uint32_t i = 12; i <= 16; ++i) ClearEntry(ctx, base, Entry(t, i));
  rex::ppc::Call(ctx, base, sub_8259D300, Entry(t, 17), 0u, 2 * kEntrySize);
}

// The table at 0x8268E640.
PPC_FUNC_IMPL(__imp__sub_825C5540) {
  constexpr uint32_t t = kTableAt8268E640;
  for (uint32_t i = 5; i <= 7; ++i) ClearEntry(ctx, base, Entry(t, i));
  FillEntry(base, Entry(t, 8), kEntry8Of8268E640);
  FillEntry(base, Entry(t, 9), kEntry9Of8268E640);
  FillEntry(base, Entry(t, 10), kEntry10Of8268E640);
  FillEntry(base, Entry(t, 11), kEntry11Of8268E640);
  for (uint32_t i = 12; i <= 18; ++i) ClearEntry(ctx, base, Entry(t, i));
}
