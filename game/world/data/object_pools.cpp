// The world module's pools: the reset of the whole block, the start values of world objects and
// route records, the route record pool (take, give back, detach from an object), the free and
// in-use lists of world objects and the run-time reset that builds the lists.
#include <cstring>

#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;
using namespace world_records;

namespace {

constexpr uint32_t kTypeTuning = 0x82AA3478;  // 248-byte records parallel to the type table
constexpr uint32_t kTypeTuningSize = 248;
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kTypeStateCode = 2;
constexpr uint32_t kRouteStart2 = 0x82044FA0;
constexpr uint32_t kRouteStart3 = 0x82033CC8;
constexpr uint32_t kNoPendingLevel = 0x8200D098;
constexpr uint8_t kRouteKeptFlags = 0xE2;
constexpr uint8_t kRouteInUse = 0x08;
constexpr uint32_t kRandomSeed0 = 0xFD462907;
constexpr uint32_t kRandomSeed1 = 0x02B9D6F8;

uint32_t RouteIndexAddress(uint32_t index) { return kRouteRecords + kRouteRecordSize * index; }

void SetRouteBit(uint8_t* base, ModuleRef pools, uint32_t index, bool set) {
  const uint32_t word = pools + kRouteMask + 4 * (index >> 5);
  const uint32_t bit = 1u << (index & 31);
  StoreU32(base, word, set ? LoadU32(base, word) | bit : LoadU32(base, word) & ~bit);
}

void GiveBackRoute(PPCContext& ctx, uint8_t* base, ModuleRef pools, uint32_t record) {
  ppc::Call(ctx, base, sub_8232A1C0, record);
  const uint32_t head = kRouteFreeHead.Load(base, pools);
  StoreU8(base, record + 64, head == 0 ? kNoIndex : LoadU8(base, head + 69));
  kRouteFreeHead.Store(base, pools, record);
  SetRouteBit(base, pools, LoadU8(base, record + 69), false);
  StoreU8(base, record + 71, LoadU8(base, record + 71) & ~kRouteInUse);
}

void Fill(uint8_t* base, uint32_t at, uint32_t count, uint8_t value) {
  std::memset(GuestToHost(base, at), value, count);
}

}  // namespace

// r3 = the world module: everything back to its start state but the route pool's list and
// bitmap.
PPC_FUNC_IMPL(__imp__sub_82338598) {
  const ModuleRef pools(ctx.r3.u32);
  for (int32_t i = 0; i < int32_t(kGroupCount.Load(base, pools)); ++i) {
    ppc::Call(ctx, base, sub_8232BDA8, pools + kGroups + kGroupSize * uint32_t(i), i);
  }
  for (uint32_t k = 0; k < kPoolSize; ++k) {
    ppc::Call(ctx, base, sub_82333840, pools + kObjects + kWorldObjectSize * k);
  }
  for (uint32_t j = 0; j < kPoolSize; ++j) {
    ppc::Call(ctx, base, sub_8232A1C0, pools + kRoutes + kRouteRecordSize * j);
  }
  for (int32_t i = 0; i < kTypeCount.Load(base, pools); ++i) {
    ppc::Call(ctx, base, sub_8226A938, kTypeTuning + kTypeTuningSize * uint32_t(i));
  }
  for (uint32_t i = 0; i < kTypeSlots; ++i) {
    ppc::Call(ctx, base, sub_8210D230, kRegionPool, kTypeStateCode, i);
    StoreU64(base, pools + kTypeKeys + 8 * i, 0);
    StoreU32(base, pools + kTypeData + 4 * i, 0);
  }
  kWeightedListTable.Store(base, pools, 0);
  kTypeCount.Store(base, pools, 0);
  kModuleState1.Store(base, pools, 56);
  kModuleState2.Store(base, pools, 56);
}

// r3 = a world object: its start values (the part from +96 on by the object's own reset).
PPC_FUNC_IMPL(__imp__sub_82333840) {
  const uint32_t object = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8232C958, object);
  const uint32_t zero_bits = LoadU32(base, image::kZeroFloat);
  const uint32_t one_bits = LoadU32(base, image::kOneFloat);
  for (uint32_t block = object; block < object + 96; block += 48) {
    for (uint32_t b : {0u, 4u, 8u, 12u, 16u, 24u}) StoreU32(base, block + b, zero_bits);
    StoreU32(base, block + 20, one_bits);
    for (uint32_t b : {32u, 34u, 36u, 38u, 44u}) StoreU16(base, block + b, 0xFFFF);
    StoreU32(base, block + 40, 0);
    StoreU8(base, block + 46, 0xFF);
    StoreU8(base, block + 47, 0xFF);
  }
  ctx.r3.u64 = object;
}

// r3 = a route record: its start values; its index and bytes +74, +75 are kept.
PPC_FUNC_IMPL(__imp__sub_8232A1C0) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t zero = LoadU32(base, image::kZeroFloat);
  const uint32_t none = LoadU32(base, kNoPendingLevel);
  StoreU32(base, r + 0, zero);
  StoreU32(base, r + 4, zero);
  StoreU32(base, r + 8, LoadU32(base, kRouteStart2));
  StoreU32(base, r + 12, LoadU32(base, kRouteStart3));
  StoreU32(base, r + 16, none);
  for (uint32_t b = 20; b <= 48; b += 4) StoreU32(base, r + b, zero);
  StoreU32(base, r + 52, 0);
  StoreU16(base, r + 56, 0xFFFF);
  StoreU16(base, r + 58, 0xFFFF);
  for (uint32_t b : {60u, 61u, 62u, 63u, 64u, 65u, 67u, 70u}) StoreU8(base, r + b, 0xFF);
  for (uint32_t b : {66u, 68u, 72u, 73u}) StoreU8(base, r + b, 0);
  StoreU8(base, r + 71, LoadU8(base, r + 71) & kRouteKeptFlags);
  StoreU32(base, r + 76, none);
  ctx.r3.u64 = r;
}

// r3 = the world module: a free route record, at its start values and marked in use, or 0.
PPC_FUNC_IMPL(__imp__sub_8232ADE8) {
  const ModuleRef pools(ctx.r3.u32);
  const uint32_t head = kRouteFreeHead.Load(base, pools);
  if (head == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint8_t next = LoadU8(base, head + 64);
  kRouteFreeHead.Store(base, pools, next == kNoIndex ? 0 : RouteIndexAddress(next));
  ppc::Call(ctx, base, sub_8232A1C0, head);
  SetRouteBit(base, pools, LoadU8(base, head + 69), true);
  StoreU8(base, head + 71, LoadU8(base, head + 71) | kRouteInUse);
  ctx.r3.u64 = head;
}

// r3 = the world module, r4 = a route record to give back.
PPC_FUNC_IMPL(__imp__sub_823330A8) { GiveBackRoute(ctx, base, ModuleRef(ctx.r3.u32), ctx.r4.u32); }

// r3 = a world object: its route record leaves its path and goes back to the pool.
PPC_FUNC_IMPL(__imp__sub_82334E88) {
  const uint32_t object = ctx.r3.u32;
  if (LoadU32(base, object + kObjectRoute) != 0) {
    ppc::Call(ctx, base, sub_82329E30, LoadU32(base, object + kObjectRoute));
    ppc::Call(ctx, base, sub_82329CA0, LoadU32(base, object + kObjectRoute));
    GiveBackRoute(ctx, base, kWorldModule, LoadU32(base, object + kObjectRoute));
    StoreU32(base, object + kObjectRoute, 0);
  }
  if (LoadU32(base, object + 392) != 0) {
    StoreU32(base, object + 392, 0);
    StoreU32(base, object + 396, LoadU32(base, kNoPendingLevel));
  }
}

// r3 = the world module, r4 = a world object: appended to the free list.
PPC_FUNC_IMPL(__imp__sub_8232B020) {
  const ModuleRef pools(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  if (kFreeHead.Load(base, pools) != 0) {
    StoreU32(base, kFreeTail.Load(base, pools) + kObjectNext, object);
  } else {
    kFreeHead.Store(base, pools, object);
  }
  StoreU32(base, object + kObjectNext, 0);
  kFreeTail.Store(base, pools, object);
  kInUseCount.Store(base, pools, uint8_t(kInUseCount.Load(base, pools) - 1));
}

// r3 = the world module, r4 = the predecessor on the in-use list (0 for the head), r5 = the
// object: unlinked from the in-use list.
PPC_FUNC_IMPL(__imp__sub_8232B088) {
  const ModuleRef pools(ctx.r3.u32);
  const uint32_t before = ctx.r4.u32, object = ctx.r5.u32;
  if (before == 0) {
    const uint32_t next = LoadU32(base, kInUseHead.Load(base, pools) + kObjectNext);
    kInUseHead.Store(base, pools, next);
    if (next == 0) kInUseTail.Store(base, pools, 0);
  } else if (kInUseTail.Load(base, pools) == object) {
    kInUseTail.Store(base, pools, before);
    StoreU32(base, before + kObjectNext, 0);
  } else {
    StoreU32(base, before + kObjectNext, LoadU32(base, object + kObjectNext));
  }
  StoreU32(base, object + kObjectNext, 0);
}

// r3 = the world module: the generator reseeded, every object and route record free in index
// order, the per-type tables and every path cell emptied.
PPC_FUNC_IMPL(__imp__sub_82333130) {
  const ModuleRef pools(ctx.r3.u32);
  const uint32_t zero = LoadU32(base, image::kZeroFloat);
  StoreU32(base, pools + kWorldRandom, kRandomSeed0);
  StoreU32(base, pools + kWorldRandom + 4, kRandomSeed1);
  StoreU32(base, kFloat257148.at(pools), zero);
  kHalf257152.Store(base, pools, 0);
  Fill(base, pools + 257154, 12, 0);
  kByte257173.Store(base, pools, 1);
  const uint32_t objects = pools + kObjects;
  kFreeHead.Store(base, pools, objects);
  for (uint32_t k = 0; k + 1 < kPoolSize; ++k) {
    StoreU32(base, objects + kWorldObjectSize * k + kObjectNext,
             objects + kWorldObjectSize * (k + 1));
  }
  const uint32_t last = objects + kWorldObjectSize * (kPoolSize - 1);
  StoreU32(base, last + kObjectNext, 0);
  kFreeTail.Store(base, pools, last);
  kInUseHead.Store(base, pools, 0);
  kInUseTail.Store(base, pools, 0);
  kRouteFreeHead.Store(base, pools, pools + kRoutes);
  for (uint32_t i = 0; i + 1 < kPoolSize; ++i) {
    StoreU8(base, pools + kRoutes + kRouteRecordSize * i + 64, uint8_t(i + 1));
  }
  Fill(base, pools + kObjectMask, 96, 0);
  for (uint32_t j = 0; j < 6; ++j) {
    for (uint32_t run = 0; run < 3; ++run) StoreU8(base, pools + kTypeRoundBytes + 6 * run + j, 0);
    for (uint32_t i = 0; i < kPoolSize; ++i) {
      StoreU32(base, pools + kTypeFloats + 1016 * j + 4 * i, zero);
    }
    Fill(base, pools + kTypeBytes + kPoolSize * j, kPoolSize, 0);
    Fill(base, pools + kTypeBlocks25 + 25 * j, 25, 0);
    Fill(base, pools + kTypeBlocks8 + 8 * j, 8, 0);
  }
  kWord270464.Store(base, pools, 0);
  kOccupancy.Store(base, pools, kPathOccupancyCells);
  kWord257088.Store(base, pools, 0);
  Fill(base, kOccupancy.Load(base, pools), kPathOccupancySize, kNoIndex);
  Fill(base, kPathCellFlags, kPathCellFlagsSize, 0);
  kWord270456.Store(base, pools, zero);
  kByte270492.Store(base, pools, 0);
}
