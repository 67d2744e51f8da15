// Rigid-body entities: forces applied at a point, inverse inertia from the box and mass, and
// the one-time activation.
#include "game/image_constants.h"
#include "game/simulation/sim_entity.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {
// Image constants.
constexpr uint32_t kInertiaFactor = 0x8203EF9C;
constexpr uint32_t kActivationParamA = 0x825F8FE4;
constexpr uint32_t kActivationParamB = 0x825F8FEC;
// The two counter records of the camera side that every activated entity is added to.
struct CounterRecord;
constexpr GuestRef<CounterRecord> kCounterRecordA{0x82CDC280};
constexpr GuestRef<CounterRecord> kCounterRecordB{0x82CDD7C0};
}  // namespace

// Adds a force applied at a world point to the force sum and its moment about the entity's
// position to the torque sum. r3 = entity, r4 = point, r5 = force.
PPC_FUNC_IMPL(__imp__sub_8226AD58) {
  const EntityRef entity(ctx.r3.u32);
  const uint32_t point = ctx.r4.u32;
  const uint32_t force = ctx.r5.u32;
  const float fx = LoadF32(base, force);
  const float fy = LoadF32(base, force + 4);
  const float fz = LoadF32(base, force + 8);

  const uint32_t sum = kForceSum.at(entity);
  StoreF32(base, sum, LoadF32(base, sum) + fx);
  StoreF32(base, sum + 4, LoadF32(base, sum + 4) + fy);
  StoreF32(base, sum + 8, LoadF32(base, sum + 8) + fz);

  const uint32_t position = kMatrix.Load(base, entity) + kMatrixPositionRow;
  const float rx = LoadF32(base, point) - LoadF32(base, position);
  const float ry = LoadF32(base, point + 4) - LoadF32(base, position + 4);
  const float rz = LoadF32(base, point + 8) - LoadF32(base, position + 8);

  const uint32_t torque = kTorqueSum.at(entity);
  StoreF32(base, torque, LoadF32(base, torque) + (ry * fz - rz * fy));
  StoreF32(base, torque + 4, LoadF32(base, torque + 4) + (rz * fx - rx * fz));
  StoreF32(base, torque + 8, LoadF32(base, torque + 8) + (rx * fy - ry * fx));
}

// Sets the body-frame inverse inertia of a box of the entity's mass, then the world-frame one.
// r3 = entity.
PPC_FUNC_IMPL(__imp__sub_8226E7D8) {
  const EntityRef entity(ctx.r3.u32);
  const float dx = kBoxCorner0.x(base, entity) - kBoxCorner1.x(base, entity);
  const float dy = kBoxCorner0.y(base, entity) - kBoxCorner1.y(base, entity);
  const float dz = kBoxCorner0.z(base, entity) - kBoxCorner1.z(base, entity);
  const float km = LoadF32(base, kInertiaFactor) * kMass.Load(base, entity);
  const float ixx = km * (dy * dy + dz * dz);
  const float iyy = km * (dx * dx + dz * dz);
  const float izz = km * (dx * dx + dy * dy);
  const float one = LoadF32(base, image::kOneFloat);
  const float zero = LoadF32(base, image::kZeroFloat);

  const uint32_t inertia = entity + kBodyInverseInertia;
  StoreF32(base, inertia + 0, one / ixx);
  StoreF32(base, inertia + 4, zero);
  StoreF32(base, inertia + 8, zero);
  StoreF32(base, inertia + 16, zero);
  StoreF32(base, inertia + 20, one / iyy);
  StoreF32(base, inertia + 24, zero);
  StoreF32(base, inertia + 32, zero);
  StoreF32(base, inertia + 36, zero);
  StoreF32(base, inertia + 40, one / izz);

  ppc::Call(ctx, base, sub_82235968, entity);
}

// Activates an entity once: mass, inertia, flags, the camera side's counter records, then the
// entity's own activation step. r3 = entity, r4 = a byte value kept at +627.
PPC_FUNC_IMPL(__imp__sub_82279AC0) {
  const EntityRef entity(ctx.r3.u32);
  const uint8_t value = ctx.r4.u8;
  if (kHeld.Load(base, entity)) return;

  kMass.Store(base, entity, kStoredMass.Load(base, entity));
  ppc::Call(ctx, base, sub_8226E7D8, entity);

  if (!kHeld.Load(base, entity)) {
    kGroupId.Store(base, entity, value);
    kStepHold.Store(base, entity, 0);
    kHeld.Store(base, entity, 1);
  }

  ppc::Call(ctx, base, sub_82301748, kCounterRecordA, entity);
  ppc::Call(ctx, base, sub_82301748, kCounterRecordB, entity);

  kTrackingMode.Store(base, entity, 0);
  kActivationHeight.Store(base, entity,
                          LoadF32(base, kMatrix.Load(base, entity) + kMatrixPositionRow + 4));
  kImpactScaleA.Store(base, entity, LoadF32(base, kActivationParamA));
  kImpactScaleB.Store(base, entity, LoadF32(base, kActivationParamB));

  ppc::CallVirtualSlot(ctx, base, entity.address(), kActivateSlot);
}
