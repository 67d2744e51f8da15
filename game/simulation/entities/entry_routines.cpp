// Small entity entry routines: giving back an incident slot, the two table-reached routines of
// the entity records, and the direction-and-strength push handed to an entity's list.
#include <bit>
#include <cmath>

#include "game/simulation/sim_entity.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

constexpr uint32_t kSimSlotTable = 0x82AA4020;
constexpr uint32_t kDwellScale = 0x8202C4D4;
constexpr uint32_t kOneFloat = 0x82000B34;
constexpr uint32_t kOneDouble = 0x8200ED18;
constexpr uint32_t kHalfDouble = 0x8200ED20;
constexpr uint32_t kNegativeStrength = 0x8200F9C0;  // f64
constexpr uint32_t kStrengthScale = 0x825F9014;
constexpr uint32_t kLargeKindStrength = 0x8203C544;

// Entity fields.
constexpr uint32_t kActive = 600;
constexpr uint32_t kInactiveMark = 19672;
constexpr uint32_t kEmitterWord = 6960;
constexpr uint32_t kPushList = 1104;
constexpr uint32_t kIdEntryType = 12;
constexpr uint32_t kFramePosition = 48;
constexpr uint32_t kLargestSmallKind = 2;

}  // namespace

// r3 = the group and event slot record, r4 = the slot. Released when the slot dispatcher agrees.
PPC_FUNC_IMPL(__imp__sub_8228DB28) {
  ctx.r5.u64 = 0;
  ctx.r6.u64 = 0;
  sub_8228ABB8(ctx, base);
}

// r3 = an entity record.
PPC_FUNC_IMPL(__imp__sub_82283A90) {
  const uint32_t entity = ctx.r3.u32;
  if (LoadU8(base, entity + kActive) == 0) {
    StoreU8(base, entity + kInactiveMark, 1);
    return;
  }
  ppc::Call(ctx, base, sub_82279B78, entity);
  ppc::Call(ctx, base, sub_82246408, entity, LoadF32(base, kDwellScale));
}

// r3 = a major entity record. Its slot entry is handed back before the pool object goes.
PPC_FUNC_IMPL(__imp__sub_8228D4C8) {
  const EntityRef entity(ctx.r3.u32);
  const uint32_t slot = kSimSlot.Load(base, entity);
  StoreU32(base, entity + kEmitterWord, 0);
  ppc::Call(ctx, base, sub_8227D910, kSimSlotTable, slot);
  kSimSlot.Store(base, entity, 0);
  ctx.r3.u64 = entity.address();
  sub_82284790(ctx, base);
}

// r3 = a record whose word +0 is an entity, r4:r5 = a point (four floats by value), f1 = a
// scalar. The unit direction from the point to the entity and a strength go to the record's list.
PPC_FUNC_IMPL(__imp__sub_82287B70) {
  const uint32_t record = ctx.r3.u32;
  const Vec3f v{std::bit_cast<float>(static_cast<uint32_t>(ctx.r4.u64 >> 32)),
                std::bit_cast<float>(ctx.r4.u32),
                std::bit_cast<float>(static_cast<uint32_t>(ctx.r5.u64 >> 32))};
  const double scalar = ctx.f1.f64;
  const EntityRef entity(LoadU32(base, record));
  const uint8_t type = LoadU8(base, LoadU32(base, entity + kIdEntry) + kIdEntryType);
  const uint32_t frame_record = kMatrix.Load(base, entity).address();

  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t point = frame.local(0), direction = frame.local(16);
  for (uint32_t k = 0; k < 16; k += 4)
    StoreU32(base, point + k, LoadU32(base, frame_record + kFramePosition + k));
  const Vec3f p = LoadVec3(base, point);
  const float dz = p.z - v.z, dy = p.y - v.y, dx = p.x - v.x;
  const float length_squared = (dx * dx + dy * dy) + dz * dz;
  const float inverse =
      ppc::ReciprocalSqrt(length_squared, 2, LoadF64(base, kOneDouble), LoadF64(base, kHalfDouble));
  StoreVec3(base, direction, Vec3f{dx * inverse, dy * inverse, dz * inverse});

  uint32_t small_kind;
  float strength;
  if (type <= kLargestSmallKind) {
    small_kind = 1;
    double s = static_cast<float>(LoadF32(base, kStrengthScale) * static_cast<float>(scalar));
    if (s - LoadF32(base, kOneFloat) >= 0) s = LoadF64(base, kOneDouble);
    if (s < 0) s = LoadF64(base, kNegativeStrength);
    strength = static_cast<float>(s);
  } else {
    small_kind = 0;
    strength = LoadF32(base, kLargeKindStrength);
  }
  StoreF32(base, point, strength);
  ctx.r3.u64 = record + kPushList;
  ctx.r4.u64 = point;
  ctx.r5.u64 = 0;
  ctx.r8.u64 = direction;
  ctx.r9.u64 = small_kind;
  sub_8226AC60(ctx, base);
}
