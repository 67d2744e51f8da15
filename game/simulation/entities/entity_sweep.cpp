// The entity step sweep: every live simulation entity of the race world advanced by one step, in
// a fixed order of pools, with the plain or the time-scaled step; pool objects that fell out of
// the world are released.
#include "game/simulation/race_world_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kHighestLivePart = 0x825F9444;  // highest loose-part index seen live
constexpr uint32_t kLocalPlayerCount = 0x82CE000C;
constexpr uint32_t kResourceService = 0x82CCB1B0;
constexpr uint32_t kActiveInUse = 1874440;  // 4 words, bit k of word k / 32
constexpr uint32_t kStepSlot = 0;
constexpr uint32_t kHeldByte = 599;
constexpr uint32_t kResourceHandle = 640;
constexpr uint32_t kEntityIdEntry = 632;

void Step(PPCContext& ctx, uint8_t* base, uint32_t object, float step) {
  ppc::CallVirtualSlot(ctx, base, object, kStepSlot, step);
}

bool FellOut(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return ppc::Call(ctx, base, sub_82234B10, object).u32() != 0;
}

// A body pool whose members take the scaled step while held (when `held_scaled`).
void StepBodies(PPCContext& ctx, uint8_t* base, WorldRef world, const RecordArray& pool,
                const WorldField<int32_t>& count, bool held_scaled, float s, float ss) {
  for (int32_t k = 0; k < count.Load(base, world); ++k) {
    const uint32_t body = pool.At(world, static_cast<uint32_t>(k));
    const bool scaled = held_scaled && LoadU8(base, body + kHeldByte) != 0;
    Step(ctx, base, body, scaled ? ss : s);
  }
}

}  // namespace

// r3 = the race world state, f1 = the step.
PPC_FUNC_IMPL(__imp__sub_82280478) {
  const WorldRef world(ctx.r3.u32);
  const float s = static_cast<float>(ctx.f1.f64);
  const float ss = s * kSlotScale.Load(base, world);

  StepBodies(ctx, base, world, kKind1Bodies, kCreatedCount1, true, s, ss);
  StepBodies(ctx, base, world, kKind2Bodies, kCreatedCount2, true, s, ss);
  StepBodies(ctx, base, world, kKind3Bodies, kCreatedCount3, false, s, ss);
  for (int32_t k = kKind6LiveCount.Load(base, world) - 1; k >= 0; --k) {
    Step(ctx, base, LoadU32(base, world.address() + kKind6Table + 4 * k), s);
  }
  for (int32_t k = 0; k < kKind4ListCount.Load(base, world); ++k) {
    Step(ctx, base, LoadU32(base, world.address() + kKind4List + 4 * k), ss);
  }
  for (uint32_t k = 0; k < kActiveEntities.count; ++k) {
    if (!((LoadU32(base, world.address() + kActiveInUse + 4 * (k / 32)) >> (k & 31)) & 1)) continue;
    const uint32_t entity = kActiveEntities.At(world, k);
    Step(ctx, base, entity, ss);
    if (FellOut(ctx, base, entity)) {
      ppc::Call(ctx, base, sub_820BC6D0, kResourceService, LoadU32(base, entity + kResourceHandle));
    }
  }
  for (uint32_t k = 0; k < kAuxEntities.count; ++k) {
    if (!((kLoosePartsInUse.Load(base, world) >> k) & 1)) continue;
    const uint32_t part = kAuxEntities.At(world, k);
    if (static_cast<int32_t>(k) > static_cast<int32_t>(LoadU32(base, kHighestLivePart)))
      StoreU32(base, kHighestLivePart, k);
    Step(ctx, base, part, ss);
    if (FellOut(ctx, base, part)) {
      ppc::Call(ctx, base, sub_822762A0, world.address(), LoadU32(base, part + kEntityIdEntry), 1u);
    }
  }
  for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount)); ++k) {
    Step(ctx, base, kLocalPlayerRecords.At(world, static_cast<uint32_t>(k)), ss);
  }
}
