// Construction of the main game object and of the storage managers before the game starts:
// the constructors write the class tables of the members and call the members' constructors.
// They read no game data and start nothing.
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;

namespace {
struct TableWord {
  uint32_t offset, table;
};

constexpr uint32_t kPadRecords[4] = {0x108, 0x1E4, 0x2C0, 0x39C};
constexpr uint32_t kPadTable = 0x82014028;
constexpr uint32_t kRegistryMember = 0x4FDC;
constexpr TableWord kRegistryTable{0x54F4, 0x8201403C};

// Game-mode objects, their sub-objects and the sign-in watcher, in the order they are written.
constexpr TableWord kModeTables[] = {
    {0x360B8, 0x8201463C},         {0x360B8 + 0x18, 0x820143AC},  {0x36108, 0x82013F04},
    {0x3611C, 0x82013F28},         {0x36138, 0x82013F4C},         {0x36170, 0x82014660},
    {0x36170 + 0x98C, 0x820143C8}, {0x36D20, 0x82014870},         {0x36D20 + 0xAB0, 0x820143E4},
    {0x37AC0, 0x82014A88},         {0x37AC0 + 0x98C, 0x820143C8}, {0x37AC0 + 0xBBC, 0x82014400},
    {0x386B0, 0x82014CA0},         {0x386B0 + 0x98C, 0x820143C8}, {0x386B0 + 0xBB0, 0x8201441C},
    {0x392F0, 0x82014EB8},         {0x392F0 + 0x98C, 0x820143C8}, {0x392F0 + 0xBB0, 0x8201441C},
    {0x39F10, 0x820150D0},         {0x39F10 + 0x98C, 0x820143C8}, {0x3AAE0, 0x820152E0},
    {0x3AAE0 + 0x98C, 0x820143C8}, {0x3AAE0 + 0xBB0, 0x82014438}, {0x3B6C0, 0x820154F0},
    {0x3B6C0 + 0xAB0, 0x820143E4}, {0x3C460, 0x82015708},         {0x3C460 + 0xAB0, 0x820143E4},
    {0x3D200, 0x82015920},         {0x3D200 + 0xAB0, 0x820143E4}, {0x3DFA0, 0x82015B38},
    {0x3DFA0 + 0x98C, 0x820143C8}, {0x3F940, 0x82015D48},         {0x3F940 + 0x98C, 0x820143C8},
    {0x3F940 + 0xBBC, 0x82014400}, {0x40540, 0x82015F60},         {0x40540 + 0x98C, 0x820143C8},
    {0x41BB0, 0x82016B50},         {0x41BB0 + 0xAB0, 0x820143E4}, {0x431A0, 0x82016D68},
    {0x431A0 + 0xAB0, 0x820143E4}, {0x44690, 0x82016F80},         {0x44690 + 0xAB0, 0x820143E4},
    {0x45B80, 0x82016170},         {0x45B80 + 0x954, 0x820143C8}, {0x46500, 0x82013F70},
    {0x519C8, 0x82013F94},         {0x5CE90, 0x82013FB8},         {0x68368, 0x82013FE4},
    {kSignInWatcher, 0x82014010},
};

// The constant words of a `ViewStateMachine` that are known: class tables of its members.
constexpr TableWord kViewTables[] = {
    {0x0, 0x82016B34},    {0x40, 0x8200FBB8},   {0xA0, 0x8200FBB8},   {0x150, 0x8200FBB8},
    {0xAB0, 0x8200FBB8},  {0xB00, 0x8200FBB8},  {0x1F10, 0x8200FBB8}, {0x1F60, 0x8200FBB8},
    {0x1FB0, 0x8200FBB8}, {0x2000, 0x8200FBB8}, {0x20F0, 0x8200FBB8}, {0x2140, 0x8200FBB8},
    {0x2190, 0x8200FBB8}, {0x21E0, 0x8200FBB8}, {0x2A0, 0x8201447C},  {0x2C8, 0x82014490},
    {0x3D0, 0x82013434},  {0x580, 0x82013438},  {0x5E8, 0x82013444},  {0x648, 0x82013450},
    {0x688, 0x82013454},  {0xBF0, 0x8201404C},  {0xCD0, 0x8201404C},  {0xDB0, 0x82014070},
    {0xE40, 0x82014094},  {0xF40, 0x820140B8},  {0xFF0, 0x820140DC},  {0x11A0, 0x82014100},
    {0x12A0, 0x82014124}, {0x13B0, 0x82014148}, {0x1440, 0x8201416C}, {0x14D0, 0x8201416C},
    {0x1560, 0x82014190}, {0x15C0, 0x82014190}, {0x1620, 0x820141B4}, {0x1670, 0x820141D8},
    {0x1750, 0x820141FC}, {0x1860, 0x82014220}, {0x18B0, 0x82016380}, {0x1CE0, 0x82016380},
    {0x1AC0, 0x82014244}, {0x1B20, 0x82014268}, {0x1BC0, 0x8201428C}, {0x1C50, 0x820142B0},
    {0x1EF0, 0x820142D4}, {0x20D0, 0x820142D4}, {0x23E0, 0x82014340}, {0x2590, 0x82014340},
    {0x2740, 0x82014364}, {0x2860, 0x82014364}, {0x2980, 0x82014388},
};

// `StorageManager` members.
constexpr uint32_t kManagerTable = 0x820163B0;
constexpr TableWord kManagerSubTable{0x60, 0x820144B0};
constexpr uint32_t kManagerLists[2] = {0x8AF0, 0xCC34};
constexpr uint32_t kManagerStatus[2] = {0x8B5C, 0xCCA0};
}  // namespace

// Constructor of the main game object. r3 = the object; returns it.
PPC_FUNC_IMPL(__imp__sub_8211CAC0) {
  const uint32_t g = ctx.r3.u32;
  for (uint32_t pad : kPadRecords) StoreU32(base, g + pad, kPadTable);

  ctx.r3.u64 = g + kRegistryMember;
  ctx.r4.u64 = 0;
  ctx.r5.u64 = 0;
  ctx.r6.u64 = 1;
  ctx.r7.u64 = 0;
  ctx.r8.u64 = 0;
  ctx.r9.u64 = 0;
  sub_82400230(ctx, base);
  StoreU32(base, g + kRegistryTable.offset, kRegistryTable.table);

  for (uint32_t v : {kViewStateMachine0, kViewStateMachine0 + kViewStateMachineSize}) {
    ctx.r3.u64 = g + v;
    sub_8211A750(ctx, base);
  }
  for (const TableWord& w : kModeTables) StoreU32(base, g + w.offset, w.table);
  ctx.r3.u64 = g;
}

// Constructor of a `ViewStateMachine`: the class tables of its members. r3 = the machine;
// returns it.
PPC_FUNC_IMPL(__imp__sub_8211A750) {
  const uint32_t v = ctx.r3.u32;
  for (const TableWord& w : kViewTables) StoreU32(base, v + w.offset, w.table);
  ctx.r3.u64 = v;
}

// Constructor of a `StorageManager`. r3 = the manager; returns it.
PPC_FUNC_IMPL(__imp__sub_821163C0) {
  const uint32_t s = ctx.r3.u32;
  StoreU32(base, s + kManagerSubTable.offset, kManagerSubTable.table);
  ctx.r3.u64 = s + kManagerSubTable.offset;
  sub_820905F8(ctx, base);
  ctx.r3.u64 = s + kManagerLists[0];
  sub_82090730(ctx, base);
  ctx.r3.u64 = s + kManagerStatus[0];
  sub_82090818(ctx, base);
  StoreU32(base, s, kManagerTable);
  ctx.r3.u64 = s + kManagerLists[1];
  sub_82090730(ctx, base);
  ctx.r3.u64 = s + kManagerStatus[1];
  sub_82090818(ctx, base);
  ctx.r3.u64 = s;
}
