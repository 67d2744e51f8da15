// The object slot pool (kind handler 1 of the world set-up record): 96 world entries with their
// transforms, filled cyclically and evicting the oldest when full; the set-up methods of the
// three kind handlers and the link resolution of the linked entry pool.
#include <cmath>
#include <cstring>

#include "game/world/data/world_data.h"
#include "game/world/stream/world_setup_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_setup;

namespace {

// Fields of the world data header (`SectionLayout`, the world data file's owner) read here.
constexpr uint32_t kHeaderShapes = 60;  // 80-byte shape records by kind
constexpr uint32_t kHeaderKindCount = 64;
constexpr uint32_t kHeaderPoolFirstKind = 68;
constexpr uint32_t kHeaderLinkedFirstKind = 72;
constexpr uint32_t kShapeSize = 80;

constexpr uint32_t kSourceKind = 12;           // byte of the source entry
constexpr uint32_t kSpawnBarred = 0x82CC80D8;  // `RaceWorldState` +0x1C99F8: a full pool refuses
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kTransformFourth = 0x820063D4;  // also the radius scale
constexpr uint32_t kIdPresence = 0x82B535E0;

ObjectSlotPool& PoolAt(uint8_t* base, uint32_t address) {
  return *GuestRef<ObjectSlotPool>(address).get(base);
}
uint32_t EntryAddress(uint32_t pool, uint32_t slot) {
  return pool + offsetof(ObjectSlotPool, entry_bytes) + kPoolEntrySize * slot;
}
uint32_t TransformAddress(uint32_t pool, uint32_t slot) {
  return pool + offsetof(ObjectSlotPool, transform_bytes) + kPoolTransformSize * slot;
}

}  // namespace

// Stage 1 of the world start: empties the pool and takes the kind range from the world data
// header, or clears it all when the world has no data file. r3 = pool; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820BC8B0) {
  const uint32_t pool = ctx.r3.u32;
  if (WorldDataSwitch(ctx, base)) {
    for (uint32_t i = 0; i < kPoolSlots; ++i) {
      ppc::Call(ctx, base, sub_82347CB0, EntryAddress(pool, i));
      PoolAt(base, pool).slots[i] = 0;
    }
    const uint32_t header = LoadU32(base, world_data::kWorldDataImage);
    ObjectSlotPool& p = PoolAt(base, pool);
    p.occupied = 0;
    p.next_slot = 0;
    p.first_kind = static_cast<uint16_t>(LoadU32(base, header + kHeaderPoolFirstKind));
    p.last_kind = static_cast<uint16_t>(LoadU32(base, header + kHeaderLinkedFirstKind) - 1);
    p.kind_count = static_cast<uint16_t>(LoadU32(base, header + kHeaderKindCount));
  } else {
    ObjectSlotPool& p = PoolAt(base, pool);
    p.occupied = 0;
    p.next_slot = 0;
    p.first_kind = 0;
    p.last_kind = 0;
    p.kind_count = 0;
    std::memset(p.entry_bytes, 0, sizeof(p.entry_bytes));
    std::memset(p.slots, 0, sizeof(p.slots));
    std::memset(p.transform_bytes, 0, sizeof(p.transform_bytes));
  }
  ctx.r3.u64 = 1;
}

// Spawn: places a source entry with its transform into the next free slot, or evicts the slot at
// the hint when the pool is full. r3 = pool, r4 = source entry, r5 = source transform, r6 = value
// handed on with the new entry; r3 = 1, or 0 when the pool is full and eviction is barred.
PPC_FUNC_IMPL(__imp__sub_820BC9E8) {
  const uint32_t pool = ctx.r3.u32, source = ctx.r4.u32, transform = ctx.r5.u32;
  const uint32_t handed_on = ctx.r6.u32;
  const int32_t kind = static_cast<int8_t>(LoadU8(base, source + kSourceKind));
  if (static_cast<uint32_t>(kind) >= PoolAt(base, pool).kind_count) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t hint = PoolAt(base, pool).next_slot;
  const uint32_t occupied = PoolAt(base, pool).occupied;
  // The hint passes the last slot after a spawn into it: the scan and the eviction then start
  // at slot 0.
  const uint32_t start = hint < kPoolSlots ? hint : 0;
  uint32_t slot = kPoolSlots;
  if (occupied < kPoolSlots) {
    for (uint32_t i = 0, s = start; i < kPoolSlots; ++i, s = s + 1 < kPoolSlots ? s + 1 : 0) {
      if (PoolAt(base, pool).slots[s] == 0) {
        slot = s;
        break;
      }
    }
  }
  if (slot == kPoolSlots) {
    if (LoadU8(base, kSpawnBarred) != 0) {
      ctx.r3.u64 = 0;
      return;
    }
    slot = start;
    ppc::Call(ctx, base, sub_820BC6D0, kWorldSetupRecord, EntryAddress(pool, slot));
    PoolAt(base, pool).slots[slot] = 0;
  } else {
    PoolAt(base, pool).occupied = static_cast<uint16_t>(occupied + 1);
  }

  ObjectSlotPool& p = PoolAt(base, pool);
  p.slots[slot] = source;
  const uint32_t entry = EntryAddress(pool, slot);
  StoreU16(base, entry + kPoolEntrySlot, static_cast<uint16_t>(slot));
  StoreU8(base, entry + kPoolEntryLive, 1);
  uint8_t stored_kind = static_cast<uint8_t>(kind);
  if (kind < static_cast<int32_t>(p.first_kind.get()) ||
      static_cast<uint32_t>(kind) > p.last_kind.get()) {
    stored_kind = static_cast<uint8_t>(p.first_kind.get());
  }
  StoreU8(base, entry + kEntryKind, stored_kind);

  const uint32_t out = TransformAddress(pool, slot);
  const uint32_t fourth = LoadU32(base, kTransformFourth);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 3; ++col) {
      StoreU32(base, out + 16 * row + 4 * col, LoadU32(base, transform + 16 * row + 4 * col));
    }
    StoreU32(base, out + 16 * row + 12, fourth);
  }

  const uint32_t header = LoadU32(base, world_data::kWorldDataImage);
  const uint32_t shape =
      LoadU32(base, header + kHeaderShapes) + kShapeSize * static_cast<uint32_t>(kind);
  const float dx = LoadF32(base, shape + 16) - LoadF32(base, shape + 32);
  const float dy = LoadF32(base, shape + 20) - LoadF32(base, shape + 36);
  const float dz = LoadF32(base, shape + 24) - LoadF32(base, shape + 40);
  const float xx = dx * dx, yy = dy * dy, zz = dz * dz;
  const float sum = xx + yy + zz;
  const float radius = LoadF32(base, kTransformFourth) * std::sqrt(sum);

  ppc::Call(ctx, base, sub_8234DD70, kWorldSetupRecord + kEntryList, entry, transform + 48, radius,
            entry);
  const uint32_t placed = ppc::Call(ctx, base, sub_82276280, kRaceWorldState, entry, out).u32();
  ppc::Call(ctx, base, sub_82280E98, kRaceWorldState, placed, handed_on);
  PoolAt(base, pool).next_slot = static_cast<uint16_t>(slot + 1);
  ctx.r3.u64 = 1;
}

// Kind handler 1's release: frees the entry's slot. r3 = pool, r4 = pool entry; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820BCCB8) {
  ObjectSlotPool& p = PoolAt(base, ctx.r3.u32);
  const uint16_t slot = LoadU16(base, ctx.r4.u32 + kPoolEntrySlot);
  if (slot < kPoolSlots) p.slots[slot] = 0;
  p.occupied = static_cast<uint16_t>(p.occupied - 1);
  ctx.r3.u64 = 1;
}

// Per-frame clear of the occupied count and the hint; the slot words stay. r3 = pool.
PPC_FUNC_IMPL(__imp__sub_820BC9D8) {
  ObjectSlotPool& p = PoolAt(base, ctx.r3.u32);
  p.occupied = 0;
  p.next_slot = 0;
}

// Kind handler 1's set-up. r3 = pool.
PPC_FUNC_IMPL(__imp__sub_820BC878) {
  const uint32_t pool = ctx.r3.u32;
  ObjectSlotPool& p = PoolAt(base, pool);
  p.entries = pool + static_cast<uint32_t>(offsetof(ObjectSlotPool, entry_bytes));
  p.transforms = pool + static_cast<uint32_t>(offsetof(ObjectSlotPool, transform_bytes));
  p.capacity = kPoolSlots;
  p.occupied = 0;
  p.next_slot = 0;
  p.kind_count = 0;
  p.first_kind = 0;
  p.last_kind = 0;
}

// Kind handler 0's set-up: no entries. r3 = handler.
PPC_FUNC_IMPL(__imp__sub_820BC860) {
  const uint32_t handler = ctx.r3.u32;
  StoreU32(base, handler + 4, 0);
  StoreU32(base, handler + 8, 0);
  StoreU32(base, handler + 12, 0);
}

// Kind handler 2's set-up: its 96 entries at +16 and their records at +7696. r3 = handler.
PPC_FUNC_IMPL(__imp__sub_820BCCE8) {
  const uint32_t handler = ctx.r3.u32;
  StoreU32(base, handler + 4, handler + 16);
  StoreU32(base, handler + 8, handler + 7696);
  StoreU32(base, handler + 12, kPoolSlots);
}

// Link resolution: word +8 of the simulation entry a link names, or 0 after clearing a dead
// link to -1. r3 = link record (word +0, the simulation id).
PPC_FUNC_IMPL(__imp__sub_820BCD08) {
  const uint32_t link = ctx.r3.u32;
  const int32_t id = static_cast<int32_t>(LoadU32(base, link));
  auto dead = [&] {
    StoreU32(base, link, 0xFFFFFFFF);
    ctx.r3.u64 = 0;
  };
  if (id < 0) return dead();
  const uint64_t presence = LoadU64(base, kIdPresence + 8 * static_cast<uint32_t>(id / 64));
  if ((presence & (uint64_t{1} << (id % 64))) == 0) return dead();
  const uint32_t entry = ppc::Call(ctx, base, sub_8223D050, kRaceWorldState, id).u32();
  if (ppc::Call(ctx, base, sub_820A5EA8, entry).u32() == 0) return dead();
  const uint32_t again = ppc::Call(ctx, base, sub_8223D050, kRaceWorldState, id).u32();
  ctx.r3.u64 = LoadU32(base, again + 8);
}
