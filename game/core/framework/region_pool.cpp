// Region pool: claim, release, size and address look-up of the fixed regions, the frame tick
// that counts released regions and the layout back to free, the shutdown, and the set-up that
// reserves the two physical blocks and describes every region.
#include "game/core/framework/region_pool.h"

#include <array>

#include "rex/logging.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace framework {
namespace {

// Slots of the banked codes by layout column (0, 1, 2, 3).
struct BankedCode {
  uint32_t code;
  uint32_t column[4];
};
constexpr BankedCode kBanked[] = {
    {1, {3652, 388, 1236, 2436}}, {2, {1012, 1012, 2212, 3428}},  {3, {484, 484, 1268, 2484}},
    {4, {3700, 500, 1284, 2500}}, {5, {3716, 3900, 3916, 3932}},  {6, {3732, 516, 1300, 2516}},
    {7, {532, 532, 1316, 2532}},  {8, {692, 692, 1620, 2836}},    {10, {980, 980, 2180, 3396}},
    {13, {996, 996, 2196, 3412}}, {26, {1220, 1220, 2420, 3636}}, {27, {1204, 1204, 2404, 3620}},
};

// Slot of every code, shared ones only (banked ones are 0 here).
constexpr std::array<uint32_t, 46> kShared = {
    100, 0,   0,   0,    0,    0,    0,    0,    0,    116,  0,    36,   52,   0,   4,   20,
    68,  84,  356, 3748, 3764, 3780, 3828, 3844, 3796, 3812, 0,    0,    132,  228, 260, 276,
    292, 308, 324, 372,  3996, 3860, 3876, 244,  3948, 3964, 3980, 4012, 4044, 340,
};

bool IsRun(uint32_t code) { return code == 1 || code == 2 || code == 7 || code == 8 || code == 28; }

// Codes the front routines decode themselves; the others go to the companion with the full table.
bool FrontDecodes(uint32_t code) { return code == 5 || code == 36 || (code >= 40 && code <= 44); }

// The slot a code and index name in the active layout, or none for a code above 45.
SlotRef FindSlot(const uint8_t* base, PoolRef pool, uint32_t code, uint32_t index) {
  const uint32_t offset = RegionSlotOffset(code, kActiveLayout.Load(base, pool));
  if (offset == 0) return SlotRef{};
  return SlotRef(pool + (offset + (IsRun(code) ? kSlotSize * index : 0)));
}

bool Usable(const uint8_t* base, PoolRef pool, SlotRef slot) {
  const int32_t owner = kSlotOwner.Load(base, slot);
  return owner < 0 || owner == kActiveLayout.Load(base, pool);
}

uint32_t Claim(uint8_t* base, PoolRef pool, uint32_t code, uint32_t index) {
  const SlotRef slot = FindSlot(base, pool, code, index);
  if (!slot || !Usable(base, pool, slot) || kSlotState.Load(base, slot) != 0) return 0;
  kSlotState.Store(base, slot, -1);
  return kSlotAddress.Load(base, slot);
}

void Release(uint8_t* base, PoolRef pool, uint32_t code, uint32_t index) {
  const SlotRef slot = FindSlot(base, pool, code, index);
  if (slot) kSlotState.Store(base, slot, 2);
}

uint32_t Size(const uint8_t* base, PoolRef pool, uint32_t code) {
  const SlotRef slot = FindSlot(base, pool, code, 0);
  return slot ? kSlotSizeWord.Load(base, slot) : 0xFFFFFFFFu;
}

uint32_t Address(const uint8_t* base, PoolRef pool, uint32_t code, uint32_t index) {
  const SlotRef slot = FindSlot(base, pool, code, index);
  if (!slot || !Usable(base, pool, slot)) return 0;
  return kSlotAddress.Load(base, slot);
}

// One tick of a released slot's countdown; free and claimed slots stay as they are.
void TickSlot(uint8_t* base, PoolRef pool, uint32_t offset) {
  const SlotRef slot(pool + offset);
  const int32_t state = kSlotState.Load(base, slot);
  if (state >= 1) kSlotState.Store(base, slot, state - 1);
}

}  // namespace

uint32_t RegionSlotOffset(uint32_t code, int32_t layout) {
  if (code > kHighestRegionCode) return 0;
  for (const BankedCode& b : kBanked) {
    if (b.code != code) continue;
    const uint32_t column = (layout == 0 || layout == 2 || layout == 3) ? layout : 1;
    return b.column[column];
  }
  return kShared[code];
}

}  // namespace framework

using namespace framework;

// Claim: r3 = pool, r4 = code, r5 = index. The region's address, or 0 when it cannot be claimed.
PPC_FUNC_IMPL(__imp__sub_8210CF48) {
  const PoolRef pool(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  if (!FrontDecodes(code)) {
    Call(ctx, base, sub_82106C90, pool, code, ctx.r5.u32);
    return;
  }
  ctx.r3.u64 = Claim(base, pool, code, ctx.r5.u32);
}

// Claim with the full table.
PPC_FUNC_IMPL(__imp__sub_82106C90) {
  ctx.r3.u64 = Claim(base, PoolRef(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32);
}

// Release: r3 = pool, r4 = code, r5 = index. The slot counts down two frame ticks to free.
PPC_FUNC_IMPL(__imp__sub_8210D230) {
  const PoolRef pool(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  if (!FrontDecodes(code)) {
    Call(ctx, base, sub_82107AF8, pool, code, ctx.r5.u32);
    return;
  }
  Release(base, pool, code, ctx.r5.u32);
}

PPC_FUNC_IMPL(__imp__sub_82107AF8) { Release(base, PoolRef(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32); }

// Size: r3 = pool, r4 = code. The size word of the code's first slot; 0xFFFFFFFF above 45.
PPC_FUNC_IMPL(__imp__sub_8210D3F0) {
  const PoolRef pool(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  if (!FrontDecodes(code)) {
    Call(ctx, base, sub_82108398, pool, code);
    return;
  }
  ctx.r3.u64 = Size(base, pool, code);
}

PPC_FUNC_IMPL(__imp__sub_82108398) { ctx.r3.u64 = Size(base, PoolRef(ctx.r3.u32), ctx.r4.u32); }

// Address look-up: r3 = pool, r4 = code, r5 = index. The address when the slot may be used in
// the active layout, else 0; the state is not looked at.
PPC_FUNC_IMPL(__imp__sub_8210D390) {
  const PoolRef pool(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  if (code != 43 && code != 44) {
    Call(ctx, base, sub_82108020, pool, code, ctx.r5.u32);
    return;
  }
  ctx.r3.u64 = Address(base, pool, code, ctx.r5.u32);
}

// The look-up's table answers codes 0, 1, 2, 3, 6, 10 and 13 only.
PPC_FUNC_IMPL(__imp__sub_82108020) {
  const uint32_t code = ctx.r4.u32;
  const bool answered = code <= 3 || code == 6 || code == 10 || code == 13;
  ctx.r3.u64 = answered ? Address(base, PoolRef(ctx.r3.u32), code, ctx.r5.u32) : 0;
}

// Frame tick: the layout countdown and the lower table, then the ten upper slots.
PPC_FUNC_IMPL(__imp__sub_8210CE60) {
  const PoolRef pool(ctx.r3.u32);
  Call(ctx, base, sub_82106318, pool);
  for (uint32_t k = 0; k < kUpperSlotCount; ++k) TickSlot(base, pool, kUpperSlots + kSlotSize * k);
}

// The layout countdown and the lower table, except the start-up steps' slots that are never
// released (codes 39 and 31 to 34).
PPC_FUNC_IMPL(__imp__sub_82106318) {
  const PoolRef pool(ctx.r3.u32);
  const int32_t countdown = kLayoutCountdown.Load(base, pool);
  if (countdown >= 1) {
    kLayoutCountdown.Store(base, pool, countdown - 1);
    if (countdown - 1 == 0) kActiveLayout.Store(base, pool, -1);
  }
  for (uint32_t offset = kLowerSlots; offset < kLowerSlotsEnd; offset += kSlotSize) {
    if (offset == 244 || offset == 276 || offset == 292 || offset == 308 || offset == 324) continue;
    TickSlot(base, pool, offset);
  }
}

// Shutdown: gives both physical blocks back; the table is left as it is.
PPC_FUNC_IMPL(__imp__sub_8210CE28) {
  const PoolRef pool(ctx.r3.u32);
  Call(ctx, base, sub_825AF7A0, kBlockA.Load(base, pool));
  Call(ctx, base, sub_825AF7A0, kBlockB.Load(base, pool));
}

namespace {

// One run of equal slots of the set-up: first slot, count, owner, size, block (0 = A, 1 = B)
// and offset in the block of the first region.
struct RunSetup {
  uint32_t first;
  uint32_t count;
  int32_t owner;
  uint32_t size;
  uint32_t block;
  uint32_t offset;
};
constexpr int32_t kAny = -1;
constexpr RunSetup kSetup[] = {
    {4, 1, kAny, 0x1600000, 0, 0x3A00000},   {20, 1, kAny, 0x1400000, 0, 0x5000000},
    {36, 1, kAny, 0x57800, 0, 0x6400000},    {52, 1, kAny, 0x14000, 0, 0x6458000},
    {68, 1, kAny, 0x3300000, 0, 0x646C000},  {100, 1, kAny, 0x10000, 0, 0x976F000},
    {116, 1, kAny, 0x3A00000, 0, 0x0},       {132, 6, kAny, 0x400, 0, 0x977F000},
    {228, 1, kAny, 0x400, 0, 0x9781000},     {244, 1, kAny, 0x15800, 0, 0xA7F4000},
    {276, 1, kAny, 0x160800, 0, 0x9782000},  {292, 1, kAny, 0x160800, 0, 0x98E3000},
    {308, 1, kAny, 0x160800, 0, 0x9A44000},  {324, 1, kAny, 0x20800, 0, 0x9BA5000},
    {340, 1, kAny, 0x600000, 0, 0xA1F4000},  {356, 1, kAny, 0x100800, 0, 0x9BC6000},
    {372, 1, kAny, 0x12C000, 0, 0x9DC8000},  {388, 6, 1, 0x655000, 1, 0x0},
    {484, 1, 1, 0x1400000, 1, 0x25FE000},    {516, 1, 1, 0x4400000, 1, 0x3B98000},
    {532, 10, 1, 0x3C000, 1, 0x7F98000},     {692, 18, 1, 0x2F800, 1, 0x81F0000},
    {980, 1, 1, 0x174800, 1, 0x8547000},     {996, 1, 1, 0x55000, 1, 0x86BC000},
    {1012, 12, 1, 0x60A000, 1, 0x8B5C000},   {1204, 1, 1, 0x380000, 1, 0x8711000},
    {1220, 1, 1, 0xCB000, 1, 0x8A91000},     {1236, 2, 2, 0x655000, 1, 0x0},
    {1268, 1, 2, 0x1400000, 1, 0x25FE000},   {1284, 1, 2, 0x655000, 1, 0x12FF000},
    {1300, 1, 2, 0x4400000, 1, 0x3B98000},   {1316, 19, 2, 0x3C000, 1, 0x7F98000},
    {1620, 35, 2, 0x2F800, 1, 0x840C000},    {2180, 1, 2, 0x174800, 1, 0x8A8B000},
    {2196, 1, 2, 0x55000, 1, 0x8C00000},     {2212, 12, 2, 0x60A000, 1, 0x90A0000},
    {2404, 1, 2, 0x380000, 1, 0x8C55000},    {2420, 1, 2, 0xCB000, 1, 0x8FD5000},
    {2436, 3, 3, 0x655000, 1, 0x0},          {2484, 1, 3, 0x1400000, 1, 0x12FF000},
    {2500, 1, 3, 0x655000, 1, 0x1954000},    {2516, 1, 3, 0x4400000, 1, 0x2899000},
    {2532, 19, 3, 0x3C000, 1, 0x6C99000},    {2836, 35, 3, 0x2F800, 1, 0x710D000},
    {3396, 1, 3, 0x174800, 1, 0x778C000},    {3412, 1, 3, 0x55000, 1, 0x7901000},
    {3428, 12, 3, 0x60A000, 1, 0x7DA1000},   {3620, 1, 3, 0x380000, 1, 0x7956000},
    {3636, 1, 3, 0xCB000, 1, 0x7CD6000},     {3652, 3, 0, 0x655000, 1, 0x5A8000},
    {3716, 1, 0, 0x199800, 1, 0x18A7000},    {3732, 1, 0, 0x1100000, 1, 0x1A41000},
    {3748, 1, 0, 0x180000, 1, 0x2B41000},    {3764, 1, 0, 0x3C00000, 1, 0x2CC1000},
    {3780, 1, kAny, 0x100800, 0, 0x9CC7000}, {3796, 1, 0, 0x400, 1, 0x6BC1000},
    {3812, 1, 0, 0x300000, 1, 0x68C1000},    {3828, 1, 0, 0xA00000, 1, 0x6BC2000},
    {3844, 1, 0, 0x100000, 1, 0x93C2000},    {3860, 1, 0, 0x350000, 1, 0x0},
    {3876, 1, 0, 0x258000, 1, 0x350000},     {3900, 1, 1, 0x199800, 1, 0x39FE000},
    {3916, 1, 2, 0x199800, 1, 0x39FE000},    {3932, 1, 3, 0x199800, 1, 0x26FF000},
    {3948, 1, kAny, 0x400, 0, 0x976C000},    {3964, 1, kAny, 0x400, 0, 0x976D000},
    {3980, 1, kAny, 0x400, 0, 0x976E000},    {3996, 1, 0, 0x500000, 1, 0x94C2000},
    {4012, 1, kAny, 0x300000, 0, 0x9EF4000}, {4044, 1, 0, 0x1E00000, 1, 0x75C2000},
};

// Reserves a physical block: highest address unlimited, default alignment, read and write.
uint32_t ReserveBlock(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return Call(ctx, base, sub_825AF710, size, 0xFFFFFFFFu, 0u, 4u).u32();
}

}  // namespace

// Set-up: r3 = pool. Reserves blocks A and B and describes every region; the slots left out
// (codes 4 in layouts 0 and 1, 17, 30 and the slot at +4028) keep what they hold. The regions
// of a block that could not be reserved get address 0, so that a claim of them answers 0 (not
// available) instead of an address near 0.
PPC_FUNC_IMPL(__imp__sub_8210C060) {
  const PoolRef pool(ctx.r3.u32);
  kActiveLayout.Store(base, pool, -1);
  kLayoutCountdown.Store(base, pool, 0);
  kBlockA.Store(base, pool, ReserveBlock(ctx, base, kBlockASize));
  kBlockB.Store(base, pool, ReserveBlock(ctx, base, kBlockBSize));
  const uint32_t blocks[2] = {kBlockA.Load(base, pool), kBlockB.Load(base, pool)};
  for (uint32_t b = 0; b < 2; ++b) {
    if (blocks[b] == 0) {
      GetLogger("core")->error("region pool: physical block {} of {:#x} bytes not reserved",
                               b == 0 ? 'A' : 'B', b == 0 ? kBlockASize : kBlockBSize);
    }
  }
  for (const RunSetup& run : kSetup) {
    const uint32_t block = blocks[run.block];
    for (uint32_t k = 0; k < run.count; ++k) {
      const SlotRef slot(pool + (run.first + kSlotSize * k));
      kSlotState.Store(base, slot, 0);
      kSlotOwner.Store(base, slot, run.owner);
      kSlotSizeWord.Store(base, slot, run.size);
      kSlotAddress.Store(base, slot, block ? block + run.offset + run.size * k : 0);
    }
  }
}
