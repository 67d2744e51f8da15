// The simulation's world step: its sub-steps in their fixed order, the pass that steps every
// live object of the id table through its own step method and collects the objects' marks, and
// the pair list gathered during the step.
#include "game/simulation/race_world_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

bool SkipsObjectPass(int8_t kind) { return kind == 3 || kind == 6; }

// Steps the live entries 0..2007 in increasing order. A step method may change the table
// (remove its own entry, add others), so everything after the call reads the table again.
void ObjectPass(PPCContext& ctx, uint8_t* base, WorldRef world) {
  const IdTableRef table = kIdTable.In(world);
  const uint32_t marks = world + kMarkSet;
  for (uint32_t i = 0; i < kIdCount; ++i) {
    if (!IdPresent(base, table, i)) continue;
    const IdEntryRef entry = IdEntry(table, i);
    const int8_t kind = kEntryKind.Load(base, entry);
    if (SkipsObjectPass(kind)) continue;
    const sim_entity::EntityRef object = kEntryObject.Load(base, entry);
    if (sim_entity::kStepHold.Load(base, object) == 0 || kind == 8) {
      ppc::CallVirtualSlot(ctx, base, object.address(), sim_entity::kStepSlot, i);
    }
    if (!IdPresent(base, table, i)) continue;
    if (SkipsObjectPass(kEntryKind.Load(base, entry))) continue;
    const sim_entity::EntityRef stepped = kEntryObject.Load(base, entry);
    sim_entity::kTouched.Store(base, stepped, 0);
    if (sim_entity::kMarkRequest.Load(base, stepped) != 0) {
      const uint32_t word = marks + 4 * (i / 32);
      StoreU32(base, word, LoadU32(base, word) | (1u << (i % 32)));
    }
  }
}

}  // namespace

// One simulation step. r3 = RaceWorldState, f1 = the frame's time step.
PPC_FUNC_IMPL(__imp__sub_8229FAC8) {
  const WorldRef world(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  const uint32_t id_table = kIdTable.In(world).address();

  kPoolFailures.Store(base, world, 0);
  ppc::Call(ctx, base, sub_8225BEA8, world);
  ppc::Call(ctx, base, sub_822778D8, world);
  ppc::Call(ctx, base, sub_82291A48, kRaceGroupState, dt);
  ppc::Call(ctx, base, sub_8229F4F8, kPlayerEvents.In(world), dt);
  ppc::Call(ctx, base, sub_822776E8, world);
  ppc::Call(ctx, base, sub_8224EDB8, id_table);
  ppc::Call(ctx, base, sub_82280478, world, dt);
  kPairCount.Store(base, world, 0);

  const int32_t listed = kKind4ListCount.Load(base, world);
  if (listed >= 48) {
    ppc::Call(ctx, base, sub_822802A0, kRaceGroupState, world + kKind4List, listed, 0);
  }

  kStepInProgress.Store(base, world, 1);
  ppc::Call(ctx, base, sub_8226AED0, id_table);
  for (uint32_t w = 0; w < 16; ++w) StoreU32(base, world + kPairHitMask + 4 * w, 0);
  for (uint32_t w = 0; w < 64; ++w) StoreU32(base, world + kMarkSet + 4 * w, 0);

  ObjectPass(ctx, base, world);

  if (kPairSwitch.Load(base, world) != 0) {
    // Pairs appended while the list is processed are processed in the same pass.
    if (static_cast<int32_t>(kPairCount.Load(base, world)) >= 1) {
      for (uint32_t k = 0;; ++k) {
        ppc::Call(ctx, base, sub_8229F568, world, LoadU32(base, world + kPairList + 4 * k));
        if (static_cast<int32_t>(k + 1) >= static_cast<int32_t>(kPairCount.Load(base, world))) {
          break;
        }
      }
    }
    ppc::Call(ctx, base, sub_8223BCC0, world);
  }

  ppc::Call(ctx, base, sub_8224EDB8, id_table);
  ppc::Call(ctx, base, sub_8225D1B0, world);
  ppc::Call(ctx, base, sub_8225A880, world);
  ppc::Call(ctx, base, sub_822761C0, world);
  ppc::Call(ctx, base, sub_8225AAA8, world);
  kStepInProgress.Store(base, world, 0);
}
