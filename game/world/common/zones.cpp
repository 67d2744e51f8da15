// Zone boxes built from zone objects, the nearest entity to each zone, and the trigger tests
// that report hits, entries and exits to the zone-event receiver.
#include "game/world/common/zones.h"

#include <cmath>

#include "game/world/graph/body_frame.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace zones;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kEntityCount = 0x82CDFFE8;
constexpr uint32_t kNearestZoneTypes = 0x82CC8E48;  // words, by entity
constexpr uint32_t kReceiverHolder = 0x828BA538;

// Half extents by zone type: along Z, along X, along Y.
struct Extents {
  uint32_t a, b, c;
};
constexpr Extents kExtents[] = {{0x8200F9A4, 0x8200D6E8, 0x8200D8B4},
                                {0x8200F9B4, 0x8200F9A4, 0x8200D6E8},
                                {0x8200DB58, 0x825E6930, 0x8200F974},
                                {0x8200DB58, 0x825E6930, 0x8200F974}};
constexpr uint32_t kWedgeType = 2;

// Trigger tests.
constexpr uint32_t kNearDistance = 0x8200D5D0;
constexpr uint32_t kRecentFire = 0x8200F9A0;
constexpr uint32_t kRadiusKind4 = 0x8200DB30;
constexpr uint32_t kRadiusWide = 0x8200DB2C;
constexpr uint32_t kRadiusNarrow = 0x8202C4F4;
constexpr uint32_t kEntityBox = 464;
constexpr uint32_t kRecentlyFiredByte = 37284;
constexpr uint32_t kPlayerState = 15328;
constexpr uint32_t kPlayerView = 19168;
constexpr uint32_t kReceiverSettingsSlot = 108;
constexpr uint32_t kLeftSlot = 59;
constexpr uint32_t kEnteredSlot = 60;
constexpr uint32_t kHitSlot = 62;
constexpr uint32_t kWideRadiusByte = 57;
constexpr uint8_t kTimedKind = 0, kSmallKind = 4, kEntryKind = 7;

Vec3f Position(const uint8_t* base, uint32_t entity) {
  const uint32_t frame = body_frame::kWorldFrame.Load(base, body_frame::BodyRef(entity)).address();
  return LoadVec3(base, frame + body_frame::kTranslationRow);
}

}  // namespace

// r3 = box to fill, r4 = zone object: the six corners of the object's wedge. Answers 1.
PPC_FUNC_IMPL(__imp__sub_820AF5F8) {
  const GuestRef<ZoneBox> box(ctx.r3.u32);
  const GuestRef<ZoneObject> object(ctx.r4.u32);
  kBoxObject.Store(base, box, object);
  const uint32_t type = kObjectType.Load(base, object);
  float a, b, c;
  if (type < 4) {
    a = LoadF32(base, kExtents[type].a);
    b = LoadF32(base, kExtents[type].b);
    c = LoadF32(base, kExtents[type].c);
  } else {
    a = b = c = LoadF32(base, kZero);
  }
  for (uint32_t k = 0; k < 12; k += 4) {
    const float x = LoadF32(base, object + kObjectX + k), y = LoadF32(base, object + kObjectY + k);
    const float z = LoadF32(base, object + kObjectZ + k);
    const float p = LoadF32(base, object + kObjectPosition + k);
    const float az = a * z, bx = b * x, cy = c * y;
    const float front = az + p, back = p - az;
    const float corner[kCorners] = {front - bx, front + bx,      back - bx,
                                    back + bx,  front - bx + cy, front + bx + cy};
    for (uint32_t n = 0; n < kCorners; ++n) StoreF32(base, box + kCornerStride * n + k, corner[n]);
  }
  ctx.r3.u64 = 1;
}

// r3 = box, r4 = best distance for entity 0, r5 = best distance for the others, r6 = entity
// count: an entity nearer the box's object than the best so far takes the box's corners and
// notes the object's type.
PPC_FUNC_IMPL(__imp__sub_820AF9B0) {
  const GuestRef<ZoneBox> box(ctx.r3.u32);
  const uint32_t first_best = ctx.r4.u32, other_best = ctx.r5.u32;
  const int32_t count = ctx.r6.s32;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t best = i == 0 ? first_best : other_best;
    const uint32_t entity = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    const GuestRef<ZoneObject> object = kBoxObject.Load(base, box);
    if (!object) continue;
    const Vec3f e = Position(base, entity), o = LoadVec3(base, object + kObjectPosition);
    const float dx = e.x - o.x, dy = e.y - o.y, dz = e.z - o.z;
    const float d = std::sqrt((dz * dz + dx * dx) + dy * dy);
    if (!(d < LoadF32(base, best))) continue;
    const uint32_t type = kObjectType.Load(base, object);
    ppc::Call(ctx, base, sub_82244F48, entity, object, box, type == kWedgeType ? 1u : 0u, type);
    StoreU32(base, kNearestZoneTypes + 4 * static_cast<uint32_t>(i), type);
    StoreF32(base, best, d);
  }
}

// r3 = trigger, f1 = race clock: tests every entity against the trigger. A hit fires it once;
// kind-7 triggers also report entities coming near and leaving until then; a fired kind-0
// trigger marks its entity for a short time after.
PPC_FUNC_IMPL(__imp__sub_820AF1C8) {
  const GuestRef<ZoneTrigger> trigger(ctx.r3.u32);
  const float clock = static_cast<float>(ctx.f1.f64);
  const GuestRef<TriggerPoint> point = kTriggerPoint.Load(base, trigger);
  const uint8_t kind = kPointKind.Load(base, point);
  const Vec3f z = LoadVec3(base, point.address());
  const uint32_t receiver = LoadU32(base, LoadU32(base, kReceiverHolder) + 4);
  const uint32_t settings = ppc::CallVirtualSlot(ctx, base, receiver, kReceiverSettingsSlot).u32();

  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kEntityCount)); ++i) {
    const uint32_t entity = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    const uint32_t player = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
    const bool taking_part = LoadU32(base, player + kPlayerState) == 0;
    const int32_t view =
        taking_part ? static_cast<int32_t>(LoadU32(base, player + kPlayerView)) : -1;
    // The per-entity bytes end where the fired flag begins: entities past them have none.
    const bool has_inside_byte = static_cast<uint32_t>(i) < kInsideSlots;
    const uint32_t inside = trigger + kEntityInside + static_cast<uint32_t>(i);

    if (kFired.Load(base, trigger) != 0) {
      if (taking_part && kFiredBy.Load(base, trigger) == i && kind == kTimedKind) {
        const bool recent = clock - kFiredAt.Load(base, trigger) < LoadF32(base, kRecentFire);
        StoreU8(base, entity + kRecentlyFiredByte, recent ? 1 : 0);
      }
      continue;
    }
    const uint32_t frame =
        body_frame::kWorldFrame.Load(base, body_frame::BodyRef(entity)).address();
    const Vec3f p = LoadVec3(base, frame + body_frame::kTranslationRow);
    const float dx = p.x - z.x, dy = p.y - z.y, dz = p.z - z.z;
    const float d = std::sqrt((dy * dy + dz * dz) + dx * dx);
    if (d >= LoadF32(base, kNearDistance)) {
      if (kind == kEntryKind && has_inside_byte && LoadU8(base, inside) != 0) {
        if (taking_part) ppc::CallVirtualSlot(ctx, base, receiver, kLeftSlot, view);
        StoreU8(base, inside, 0);
      }
      continue;
    }
    float radius;
    if (kind == kSmallKind) {
      radius = LoadF32(base, kRadiusKind4);
    } else {
      radius = LoadF32(base,
                       LoadU8(base, settings + kWideRadiusByte) != 0 ? kRadiusWide : kRadiusNarrow);
    }
    bool hit;
    {
      ppc::GuestStackFrame locals(ctx, base, 16);
      const uint32_t sphere = locals.local();
      for (uint32_t k = 0; k < 3; ++k) {
        const Vec3f row = LoadVec3(base, frame + 16 * k);
        const float zr = z.x * row.x + z.y * row.y + z.z * row.z;
        const float pr = p.x * row.x + p.y * row.y + p.z * row.z;
        StoreF32(base, sphere + 4 * k, zr - pr);
      }
      StoreF32(base, sphere + 12, radius);
      hit = ppc::Call(ctx, base, sub_82358420, sphere, entity + kEntityBox).u32() != 0;
    }
    if (hit) {
      kFired.Store(base, trigger, 1);
      kFiredToo.Store(base, trigger, 1);
      kFiredBy.Store(base, trigger, static_cast<int8_t>(i));
      if (taking_part) {
        ppc::CallVirtualSlot(ctx, base, receiver, kHitSlot, static_cast<uint32_t>(kind), view);
      }
      kFiredAt.Store(base, trigger, clock);
    }
    if (kFired.Load(base, trigger) == 0 && kind == kEntryKind && has_inside_byte &&
        LoadU8(base, inside) == 0) {
      if (taking_part) ppc::CallVirtualSlot(ctx, base, receiver, kEnteredSlot, view);
      StoreU8(base, inside, 1);
    }
  }
}
