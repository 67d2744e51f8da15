// The id table: its reset, the lowest and highest free-id searches, lookups by id and by key, the
// record an entry stands for, the pair count and the hand-over of a pair to the handler of its
// local-player side.
#include <cstring>

#include "game/simulation/id_table.h"
#include "game/simulation/local_player_record.h"
#include "game/simulation/race_world_state.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Ten static words of the image, at kUnsetWords - 4k; -1 means unset.
constexpr uint32_t kUnsetWords = 0x825F8A3C;
constexpr uint32_t kUnsetWordCount = 10;

// Entry types.
constexpr int8_t kTypePlacement = 3;
constexpr int8_t kTypeDormant = 6;
constexpr int8_t kTypeLinked = 7;
constexpr int8_t kTypeDynamic = 8;
constexpr int8_t kTypeLocalPlayer = 9;

// The placement's transform inside the object of a type-3 entry.
constexpr uint32_t kPlacementTransform = 112;
// Key of the object of a type-7 entry.
constexpr EntityField<uint32_t> kLinkedKey{640};
// Pair handler of the record a local player's view machine word points at.
constexpr uint32_t kMachinePairHandler = 1304;

void Clear(uint8_t* base, uint32_t address, uint32_t size) {
  std::memset(GuestToHost(base, address), 0, size);
}

uint64_t PresenceWord(const uint8_t* base, IdTableRef table, uint32_t w) {
  return LoadU64(base, table + kIdPresence + 8 * w);
}

IdEntryRef FindByKey(const uint8_t* base, IdTableRef table, uint32_t key, bool dormant_or_linked) {
  for (uint32_t id = 0; id < kIdCount; ++id) {
    if (!IdPresent(base, table, id)) continue;
    const IdEntryRef entry = IdEntry(table, id);
    const int8_t type = kEntryKind.Load(base, entry);
    const uint32_t word = kEntryObject.Load(base, entry).address();
    if (!dormant_or_linked) {
      if (type == kTypePlacement && word == key) return entry;
    } else if (type == kTypeDormant) {
      if (word == key) return entry;
    } else if (type == kTypeLinked) {
      if (kLinkedKey.Load(base, EntityRef(word)) == key) return entry;
    }
  }
  return IdEntryRef();
}

}  // namespace

// Reset: counters, endpoint lists, presence bits, entries, boxes and pairs cleared, and every
// entry marked excluded.
PPC_FUNC_IMPL(__imp__sub_82231D70) {
  const IdTableRef table(ctx.r3.u32);
  for (uint32_t w = 0; w < 7; ++w) StoreU32(base, table + kIdCounters + 4 * w, 0);
  Clear(base, table + kIdDynamicEnds, 6992);
  Clear(base, table + kIdStaticEnds, kIdDynamicEnds - kIdStaticEnds);
  Clear(base, table + kIdPendingEnds, 6992);
  Clear(base, table + kIdPresence, 8 * 32);
  Clear(base, table.address(), kIdBoxes);
  Clear(base, table + kIdBoxes, 32 * kIdCount);
  Clear(base, table + kIdPairs, 2048 * kPairSize);
  for (uint32_t id = 0; id < kIdCount; ++id) kEntryExcluded.Store(base, IdEntry(table, id), 1);
}

// Reset with the image's unset words: each of them holding -1 becomes 0; the reset mark is 50.
PPC_FUNC_IMPL(__imp__sub_82231EB0) {
  const IdTableRef table(ctx.r3.u32);
  ppc::Call(ctx, base, sub_82231D70, table);
  for (uint32_t k = 0; k < kUnsetWordCount; ++k) {
    const uint32_t word = kUnsetWords - 4 * k;
    if (LoadU32(base, word) == 0xFFFFFFFFu) StoreU32(base, word, 0);
  }
  kIdResetMark.Store(base, table, 50);
}

// Lowest free id, or -1.
PPC_FUNC_IMPL(__imp__sub_822327B8) {
  const IdTableRef table(ctx.r3.u32);
  for (uint32_t w = 0; w < 32; ++w) {
    const uint64_t bits = PresenceWord(base, table, w);
    if (bits == ~0ull) continue;
    const uint32_t id = 64 * w + static_cast<uint32_t>(__builtin_ctzll(~bits));
    ctx.r3.u64 = id < kIdCount ? id : static_cast<uint64_t>(-1);
    return;
  }
  ctx.r3.u64 = static_cast<uint64_t>(-1);
}

// Highest free id below 2008, or -1; ids 2008..2047 of the last word are never answered.
PPC_FUNC_IMPL(__imp__sub_82232830) {
  const IdTableRef table(ctx.r3.u32);
  for (int32_t w = 31; w >= 0; --w) {
    const uint64_t bits = PresenceWord(base, table, static_cast<uint32_t>(w));
    if (bits == ~0ull) continue;
    for (int32_t b = 63; b >= 0; --b) {
      const uint32_t id = 64 * static_cast<uint32_t>(w) + static_cast<uint32_t>(b);
      if (((bits >> b) & 1) == 0 && id < kIdCount) {
        ctx.r3.u64 = id;
        return;
      }
    }
  }
  ctx.r3.u64 = static_cast<uint64_t>(-1);
}

// r3 = RaceWorldState, r4 = id: the id's entry when present, else 0.
PPC_FUNC_IMPL(__imp__sub_8223D050) {
  const IdTableRef table = kIdTable.In(WorldRef(ctx.r3.u32));
  const int32_t id = ctx.r4.s32;
  const int32_t q = id / 64;
  const uint32_t bit = static_cast<uint32_t>(id) & 63;
  const uint64_t bits = LoadU64(base, table.address() + kIdPresence + 8 * static_cast<uint32_t>(q));
  ctx.r3.u64 = (bits >> bit) & 1 ? table.address() + kIdEntrySize * static_cast<uint32_t>(id) : 0;
}

// r3 = table, r4 = key: the first present type-3 entry whose object word is the key, or 0.
PPC_FUNC_IMPL(__imp__sub_82232AB8) {
  ctx.r3.u64 = FindByKey(base, IdTableRef(ctx.r3.u32), ctx.r4.u32, false).address();
}

// r3 = table, r4 = key: the first present type-6 entry whose object word is the key, or type-7
// entry whose object's key word is, or 0.
PPC_FUNC_IMPL(__imp__sub_82232B48) {
  ctx.r3.u64 = FindByKey(base, IdTableRef(ctx.r3.u32), ctx.r4.u32, true).address();
}

// r3 = entry: the record its object stands for, by type.
PPC_FUNC_IMPL(__imp__sub_82231D28) {
  const IdEntryRef entry(ctx.r3.u32);
  const int8_t type = kEntryKind.Load(base, entry);
  const EntityRef object = kEntryObject.Load(base, entry);
  if (type == kTypePlacement) {
    ctx.r3.u64 = static_cast<uint32_t>(object.address() + kPlacementTransform);
  } else if (type == kTypeDynamic || type == kTypeLinked || type == kTypeDormant) {
    ctx.r3.u64 = 0;
  } else {
    ctx.r3.u64 = kModelRecordRef.Load(base, object);
  }
}

// r3 = table: the number of pairs of the last sweep.
PPC_FUNC_IMPL(__imp__sub_822327A8) { ctx.r3.u64 = kIdPairCount.Load(base, IdTableRef(ctx.r3.u32)); }

// r4 = pair: hands the pair's other side to the pair handler of its local-player side (A when A
// is of type 9, else B), unless either side is excluded or the record is not ready for it.
PPC_FUNC_IMPL(__imp__sub_8223BE78) {
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const bool a_handled = kEntryKind.Load(base, a) == kTypeLocalPlayer;
  const IdEntryRef handled = a_handled ? a : b;
  const IdEntryRef other = a_handled ? b : a;
  if (kEntryExcluded.Load(base, a) != 0 || kEntryExcluded.Load(base, b) != 0) return;
  const EntityRef record = kEntryObject.Load(base, handled);
  if (kLocalBuilt.Load(base, record) == 0 || kEntryRefreshed.Load(base, record) != 0 ||
      kLocalByte1901.Load(base, record) != 0) {
    return;
  }
  const uint32_t machine = kLocalViewMachine.Load(base, record);
  const uint32_t handler = LoadU32(base, machine + kMachinePairHandler);
  if (handler == 0) return;
  ppc::CallVirtualOffset(ctx, base, handler, 24, other);
}
