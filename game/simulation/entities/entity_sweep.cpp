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

namespace {

constexpr uint32_t kCullScoreLimit = 0x8200F9F4;
constexpr uint32_t kOverrideFlag = 0x828BA56F;
constexpr uint32_t kModeHolder = 0x828BA538;  // word: record whose word +4 is the race mode object
constexpr uint32_t kModeObjectWord = 4;
constexpr uint32_t kModeProtectedEntity = 2836;
constexpr uint32_t kTrackedObjects = 0x82CDF3A8;
constexpr uint32_t kCullRecords = 0x82B8B4A0;  // the 48 listed entity records
constexpr uint32_t kCullRecordSize = 19712;
constexpr uint32_t kSideRecords = 0x82ACF140;  // 512 bytes each
// Entity and side record fields.
constexpr uint32_t kCullBlocker = 19636;
constexpr uint32_t kSideRecordIndex = 19641;
constexpr uint32_t kSideBlockerA = 380, kSideBlockerB = 384;
constexpr uint32_t kIncidentSlot = 627;
constexpr uint8_t kNoIncidentSlot = 15;
constexpr uint32_t kReleaseSlot = 3;
// Slot record: live counters per incident slot and the contact flags per listed record.
constexpr uint32_t kLiveCounters = 220;
constexpr uint32_t kContactFlags = 256;

}  // namespace

// r3 = the group and event slot record, r4 = candidate list, r5 = candidate count, r6 = a
// candidate to leave out. r3 = 1 when one listed entity was culled.
PPC_FUNC_IMPL(__imp__sub_822802A0) {
  const uint32_t slots = ctx.r3.u32, list = ctx.r4.u32, skip = ctx.r6.u32;
  const int32_t count = ctx.r5.s32;
  ppc::Call(ctx, base, sub_82258448, slots);
  float best = LoadF32(base, kCullScoreLimit);
  uint32_t chosen = 0;
  const bool override_set = LoadU8(base, kOverrideFlag) != 0;
  const uint32_t mode_object = LoadU32(base, LoadU32(base, kModeHolder) + kModeObjectWord);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = LoadU32(base, list + 4 * static_cast<uint32_t>(i));
    if (c == 0 || c == skip) continue;
    const float f = static_cast<float>(ppc::Call(ctx, base, sub_82258250, slots, c).f64());
    if (f > best) continue;
    const uint32_t index = (c - kCullRecords) / kCullRecordSize;
    if (LoadU8(base, slots + kContactFlags + index) != 0) continue;
    if (LoadU32(base, c + kCullBlocker) != 0) continue;
    const uint32_t side = kSideRecords + 512 * LoadU8(base, c + kSideRecordIndex);
    if (LoadU32(base, side + kSideBlockerA) != 0 || LoadU32(base, side + kSideBlockerB) != 0)
      continue;
    if (override_set && LoadU32(base, mode_object + kModeProtectedEntity) == c) continue;
    chosen = c;
    best = f;
  }
  if (chosen == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t released = ppc::Call(ctx, base, sub_822762A0, kRaceWorldState.address(),
                                      LoadU32(base, chosen + kEntityIdEntry), 0u)
                                .u32();
  if (released == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::CallVirtualSlot(ctx, base, chosen, kReleaseSlot);
  ppc::Call(ctx, base, sub_820B00A0, kTrackedObjects, chosen);
  const uint8_t slot = LoadU8(base, chosen + kIncidentSlot);
  if (slot != kNoIncidentSlot) {
    const uint32_t counter = slots + kLiveCounters + slot;
    StoreU8(base, counter, static_cast<uint8_t>(LoadU8(base, counter) - 1));
  }
  ctx.r3.u64 = 1;
}
