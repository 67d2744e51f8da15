// Placed course objects: their placement between the end points of course nodes with a sphere
// registered in the set's container and the simulation's object table, and the hit response
// that raises an object's stage and, at a flagged stage, starts its effect and removes it.
#include <cmath>
#include <cstring>

#include "game/world/data/world_data.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kDescriptor = 44, kWorkingTransforms = 48, kStageRecords = 52;
constexpr uint32_t kPlacedCount = 56, kNodeCountByte = 60, kSpheres = 640;
constexpr uint32_t kEntries = 8, kTransforms = 12, kEntryCount = 28;
constexpr uint32_t kEntrySize = 80, kTransformSize = 64, kStageRecordSize = 192;
constexpr uint32_t kTransformIndex = 64, kNodeIndex = 66, kHitStage = 67;
constexpr uint32_t kNodes = 60, kNodeCount = 64, kNodeSize = 80;
constexpr uint32_t kCooldowns = 0x82CD31A0;
constexpr uint32_t kNow = 0x82846660;
constexpr uint32_t kRadiusFactor = 0x820063D4, kMinStrength = 0x8200D660;
constexpr uint32_t kCooldown = 0x82000B34, kZero = 0x82000B30;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kPlacedObjectSet = 0x82CCB1B0;
constexpr uint32_t kEffectQueue = 0x75BD0, kEffectValue = 0x76420;

struct V3 {
  float x, y, z;
};
V3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}

}  // namespace

// r3 = placed object set: rebuilds the placements while the world has placed objects.
PPC_FUNC_IMPL(__imp__sub_820D31E0) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t description = ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base),
                                                    race_events::kWorldDataSwitchSlot)
                                   .u32();
  if (LoadU8(base, description + race_events::kWorldDataSwitchByte) == 0) return;
  const uint32_t d = LoadU32(base, set + kDescriptor);
  const uint32_t nodes_holder = LoadU32(base, world_data::kWorldDataImage);
  const float factor = LoadF32(base, kRadiusFactor);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t centre = frame.local();
  for (uint32_t i = 0; i < LoadU16(base, d + kEntryCount); ++i) {
    const uint32_t transforms = LoadU32(base, d + kTransforms);
    std::memmove(base + LoadU32(base, set + kWorkingTransforms) + kTransformSize * i,
                 base + transforms + kTransformSize * i, kTransformSize);
    const uint32_t r = LoadU32(base, d + kEntries) + kEntrySize * i;
    StoreU8(base, r + kHitStage, 0);
    const uint32_t node =
        LoadU32(base, nodes_holder + kNodes) + kNodeSize * LoadU8(base, r + kNodeIndex);
    const V3 p1 = Load3(base, node + 16), p2 = Load3(base, node + 32);
    const V3 d12{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
    const float radius = std::sqrt((d12.x * d12.x + d12.z * d12.z) + d12.y * d12.y) * factor;
    const uint32_t t = transforms + kTransformSize * LoadU16(base, r + kTransformIndex);
    StoreF32(base, centre, (p2.x + factor * d12.x) + LoadF32(base, t + 48));
    StoreF32(base, centre + 4, (p2.y + factor * d12.y) + LoadF32(base, t + 52));
    StoreF32(base, centre + 8, (p2.z + factor * d12.z) + LoadF32(base, t + 56));
    ctx.r3.u64 = set + kSpheres;
    ctx.r4.u64 = r;
    ctx.r5.u64 = centre;
    ctx.r7.u64 = r;
    ctx.f1.f64 = radius;
    sub_8234DD70(ctx, base);
    ppc::Call(ctx, base, sub_82276280, kRaceWorldState, r, t);
  }
  StoreU16(base, set + kPlacedCount, LoadU16(base, d + kEntryCount));
  StoreU8(base, set + kNodeCountByte,
          static_cast<uint8_t>(LoadU32(base, nodes_holder + kNodeCount)));
}

// r3 = effect context, r4 = simulation object, r5 = vector, f1 = strength: the hit response of
// the placed object the simulation object names.
PPC_FUNC_IMPL(__imp__sub_820CAD88) {
  const uint32_t e = ctx.r3.u32, object = ctx.r4.u32, vector = ctx.r5.u32;
  const float strength = static_cast<float>(ctx.f1.f64);
  const uint32_t h = LoadU32(base, object + 640);
  const float now = LoadF32(base, kNow);
  if (strength < LoadF32(base, kMinStrength)) return;
  const uint32_t j = LoadU16(base, h + kTransformIndex);
  const uint32_t cooldown = kCooldowns + 4 * j;
  if (LoadF32(base, cooldown) + LoadF32(base, kCooldown) > now) return;
  const uint8_t stage = LoadU8(base, h + kHitStage) == 0 ? 1 : 2;
  StoreU8(base, h + kHitStage, stage);
  const uint32_t set = kPlacedObjectSet;
  const uint32_t record =
      LoadU32(base, set + kStageRecords) + kStageRecordSize * LoadU8(base, h + kNodeIndex);
  const uint32_t entry =
      ppc::Call(ctx, base, sub_822D4E40, record, static_cast<uint32_t>(stage)).u32();
  if (ppc::Call(ctx, base, sub_822D4DE8, entry).u32() != 0) {
    const uint32_t t =
        LoadU32(base, LoadU32(base, set + kDescriptor) + kTransforms) + kTransformSize * j;
    ppc::GuestStackFrame frame(ctx, base, 32);
    const uint32_t pos = frame.local(0), axis = frame.local(16);
    std::memmove(base + pos, base + t + 48, 16);
    StoreU32(base, axis, LoadU32(base, t + 12));
    StoreU32(base, axis + 4, LoadU32(base, t + 28));
    StoreU32(base, axis + 8, LoadU32(base, t + 44));
    ctx.r3.u64 = e + kEffectQueue;
    ctx.r4.u64 = pos;
    ctx.r5.u64 = vector;
    ctx.r6.u64 = axis;
    ctx.r7.u64 = pos;
    ctx.r9.u64 = h;
    ctx.f1.f64 = LoadF32(base, kZero);
    ctx.f2.f64 = LoadF32(base, e + kEffectValue);
    sub_8215D740(ctx, base);
    ppc::Call(ctx, base, sub_820BC6D0, set, h);
  }
  StoreF32(base, cooldown, now);
}
