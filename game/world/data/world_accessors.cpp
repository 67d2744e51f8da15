// Small routines of the race world: the staged reset of four world modules, the single-player
// test, keyed resources, the offsets of a chain of records and a word getter.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kResetStep = 0x229064;
constexpr uint32_t kModuleA = 0x214230, kModuleB = 0x21DDC0, kModuleC = 0x221560;
constexpr uint32_t kLocalPlayers = 0x82CE000C;
constexpr uint32_t kOnlinePlayers = 0x82CE0014;
constexpr uint32_t kMainGameObject = 0x828465E0;
constexpr uint32_t kResourceCount = 0x25BF60;
constexpr uint32_t kResources = 0x25BF68;
constexpr uint32_t kResourceSize = 24;

}  // namespace

// r3 = race-world block: the next steps of the four modules' reset. r3 = 1 once all have run.
PPC_FUNC_IMPL(__imp__sub_8232CF58) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t step = block + kResetStep;
  ctx.r3.u64 = 0;
  switch (LoadU32(base, step)) {
    case 0:
      if (ppc::Call(ctx, base, sub_820BC028, block + kModuleA).u32() == 0) {
        ctx.r3.u64 = 0;
        return;
      }
      StoreU32(base, step, LoadU32(base, step) + 1);
      [[fallthrough]];
    case 1:
      if (ppc::Call(ctx, base, sub_820BC8B0, block + kModuleB).u32() == 0) {
        ctx.r3.u64 = 0;
        return;
      }
      StoreU32(base, step, LoadU32(base, step) + 1);
      [[fallthrough]];
    case 2:
      if (ppc::Call(ctx, base, sub_820D3488, block + kModuleC).u32() == 0) {
        ctx.r3.u64 = 0;
        return;
      }
      StoreU32(base, step, LoadU32(base, step) + 1);
      [[fallthrough]];
    case 3:
      ppc::Call(ctx, base, sub_820E31F0, block + kModuleA);
      StoreU32(base, step, LoadU32(base, step) + 1);
      [[fallthrough]];
    case 4:
      StoreU32(base, step, 0);
      ctx.r3.u64 = 1;
      return;
    default:
      ctx.r3.u64 = 0;
      return;
  }
}

// 1 in a single-player race with no one online and the game not in the state the test answers.
PPC_FUNC_IMPL(__imp__sub_8232DC88) {
  const int32_t players = int32_t(LoadU32(base, kLocalPlayers));
  if (players > 1 || int32_t(LoadU32(base, kOnlinePlayers)) >= 1 || players != 1) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82104148, kMainGameObject).u8() == 0 ? 1 : 0;
}

// r3 = race-world block, r4 = key, r5 = entry index or -1 to search by key: the resource's
// address, or 0.
PPC_FUNC_IMPL(__imp__sub_8232DC00) {
  const uint32_t block = ctx.r3.u32;
  const uint64_t key = ctx.r4.u64;
  const int32_t index = ctx.r5.s32;
  uint32_t entry = 0;
  if (index != -1) {
    entry = block + kResources + kResourceSize * uint32_t(index);
  } else {
    const int32_t count = int32_t(LoadU32(base, block + kResourceCount));
    for (int32_t k = 0; k < count && entry == 0; ++k) {
      const uint32_t at = block + kResources + kResourceSize * uint32_t(k);
      if (LoadU64(base, at) == key) entry = at;
    }
    if (entry == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8232CEE0, entry).u32();
}

// r3 = a 76-byte chain record, r4 = its offset, r5 = its position: r3 = the next record's offset.
PPC_FUNC_IMPL(__imp__sub_82327F50) {
  const uint32_t record = ctx.r3.u32, offset = ctx.r4.u32;
  StoreU16(base, record + 4, uint16_t(offset));
  StoreU8(base, record + 71, ctx.r5.u8);
  StoreU8(base, record + 72, 0);
  StoreU8(base, record + 73, 0);
  StoreU8(base, record + 70, 0xFF);
  ctx.r3.u64 = uint32_t(offset + LoadU32(base, LoadU32(base, record) + 16));
}

// r3 = a record: its word +496.
PPC_FUNC_IMPL(__imp__sub_8232CC00) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 496); }
