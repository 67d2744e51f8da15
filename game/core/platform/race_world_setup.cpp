// Static set-up of the race world's records before `main`: the two records with constructors of
// their own are constructed, and seventeen more get their class tables.
#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// The two records with constructors: the race-world state and the record at +0x214230.
constexpr uint32_t kRaceWorldStateOffset = 0x47760;
constexpr uint32_t kWorldDataOffset = 0x214230;

struct ClassTableRun {
  uint32_t first;
  uint32_t stride;
  uint32_t count;
  uint32_t class_table;
};
constexpr ClassTableRun kClassTables[] = {
    {0x82CD4D40, 0, 1, 0x82045364},      {0x82CD84E0, 0, 1, 0x82045374},
    {0x82CDF3A8, 0, 1, 0x82045204},      {0x82CDFB30, 0, 1, 0x82045384},
    {0x82CE0030, 0x4B00, 2, 0x820456D8},  // the two player records
    {0x82CE9630, 0x4770, 5, 0x82045520}, {0x82CFFB60, 0x3D80, 5, 0x820454B4},
    {0x82D12FE8, 0, 1, 0x82045398},
};
}  // namespace

// r3 = the race world's base (0x82AB6F80); r3 stays the base.
PPC_FUNC_IMPL(__imp__sub_823470A8) {
  const GuestRef<main_game::RaceWorld> world(ctx.r3.u32);
  ppc::Call(ctx, base, sub_823464C0, world + kRaceWorldStateOffset);
  ppc::Call(ctx, base, sub_82335500, world + kWorldDataOffset);
  for (const ClassTableRun& run : kClassTables) {
    for (uint32_t i = 0; i < run.count; ++i)
      StoreU32(base, run.first + i * run.stride, run.class_table);
  }
  ctx.r3.u64 = world.address();
}
