// Small life-cycle routines of the simulation objects: the release of an object's pooled triangle
// table, damage-model handles and contact queues, the table operations that end in it, the
// release of a slot by its address, the kind-2 initialiser and an empty operation.
#include "game/simulation/race_world_state.h"
#include "game/simulation/triangle_table.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// The damage block's service handle and the word cleared with it.
constexpr uint32_t kServiceHandle = 12948;
constexpr uint32_t kServiceWord = 12944;
constexpr uint32_t kDamageService = 0x82D12FE8;
constexpr uint32_t kServiceReleaseSlot = 6;
constexpr uint32_t kWorldRenderState = 0x827A7DD0;

// The contact event queues' count, read index and write index.
constexpr uint32_t kQueueWords[] = {4964, 4972, 4976, 5508, 5516, 5520, 6052, 6060, 6064};

constexpr uint32_t kSlotWords = 4368;  // in the slot table, six words
constexpr uint32_t kOwnedSubRecord = 20256;

// One-time globals of the kind-2 initialisation.
constexpr uint32_t kKind2OnceWord = 0x825F8A40;
constexpr uint32_t kKind2OnceFlag = 0x82AA5460;

}  // namespace

// Releases an object's pooled triangle table, its damage block's handles and its queue state.
PPC_FUNC_IMPL(__imp__sub_82284790) {
  const EntityRef o(ctx.r3.u32);
  const uint32_t table = kTriangleTable.Load(base, o);
  if (table != 0 && ppc::Call(ctx, base, sub_82246740, kRaceWorldState, table).boolean()) {
    kTriangleTable.Store(base, o, kDefaultTriangleTable.address());
  }
  const uint32_t damage = kDamageStateRef.Load(base, o);
  if (damage != 0) {
    const uint32_t handle = LoadU32(base, damage + kServiceHandle);
    if (handle != 0) {
      ppc::CallVirtualSlot(ctx, base, kDamageService, kServiceReleaseSlot, handle);
    }
    StoreU32(base, damage + kServiceHandle, 0);
    StoreU32(base, damage + kServiceWord, 0);
    ppc::Call(ctx, base, sub_820B5848, kWorldRenderState, damage);
  }
  for (uint32_t at : kQueueWords) StoreU32(base, o + at, 0);
  StoreU32(base, o + kIdEntry, 0);
}

// Table operation: the release.
PPC_FUNC_IMPL(__imp__sub_8228B7C0) { ppc::Call(ctx, base, sub_82284790, ctx.r3.u32); }

// Table operation of the owned bodies: their sub-record's operation, no slot, the release.
PPC_FUNC_IMPL(__imp__sub_8228D6E8) {
  const EntityRef o(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, o + kOwnedSubRecord);
  kSimSlot.Store(base, o, 0);
  ppc::Call(ctx, base, sub_82284790, o);
}

// Releases the slot at address r4 of the slot table r3: its first entry only.
PPC_FUNC_IMPL(__imp__sub_8227D910) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  for (uint32_t k = 0; k < 6; ++k) {
    const uint32_t word = table + kSlotWords + 4 * k;
    if (LoadU32(base, word) != slot) continue;
    ppc::Call(ctx, base, sub_8226A2A8, slot);
    StoreU32(base, word, 0);
    return;
  }
}

// Initialises an object as kind 2.
PPC_FUNC_IMPL(__imp__sub_8228D448) {
  const EntityRef o(ctx.r3.u32);
  ppc::Call(ctx, base, sub_822843D8, o);
  kContactCount.Store(base, o, 4);
  kContactCountB.Store(base, o, 4);
  kSimSlot.Store(base, o, 0);
  kKind.Store(base, o, 2);
  if (LoadU32(base, kKind2OnceWord) == 0xFFFFFFFF) StoreU32(base, kKind2OnceWord, 0);
  kStartLatch.Store(base, o, 0);
  if (LoadU8(base, kKind2OnceFlag) == 0) StoreU8(base, kKind2OnceFlag, 1);
}

// An empty operation.
PPC_FUNC_IMPL(__imp__sub_82280C94) {}
