// The loose-part pool: a wheel or body part that comes off a vehicle lives on in one of the 48
// auxiliary records. A detach takes the lowest free record, or when all are in use the oldest
// one, whose former owner then learns that its part is gone for good.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/aux_entity_record.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kZero = image::kZeroFloat;
constexpr uint32_t kAgeFloor = 0x8200D098;
constexpr uint32_t kWheelBoxRear = 0x8200F9CC;
constexpr uint32_t kWheelBoxFront = 0x8200ED80;
constexpr uint32_t kWheelFloat504 = 0x820163A8;
constexpr uint32_t kLooseMass = 0x8203C570;

constexpr uint64_t kPoolBits = (uint64_t{1} << kAuxEntities.count) - 1;
constexpr uint32_t kLooseVirtualSlot = 2;

// Owner fields: the wheel matrix pointers and the wheel entries with their radius.
constexpr uint32_t kWheelMatrixPointers = 2668;
constexpr uint32_t kWheelRadius = 1552;
constexpr uint32_t kWheelEntrySize = 192;
// The frame record (owner word +2660): its word +128 is the model data, whose part boxes lie at
// +7504, 32 bytes each; +156 is the block a loose record copies.
constexpr uint32_t kFrameModelData = 128;
constexpr uint32_t kFrameBlock = 156;
constexpr uint32_t kModelPartBoxes = 7504;

constexpr uint8_t kKindWheel = 0;
constexpr uint8_t kKindPart = 1;

TransformBlockRef BlockOf(const uint8_t* base, EntityRef object) {
  return TransformBlockRef(kDamageStateRef.Load(base, object));
}

// Virtual slot 2 of a record taken for an owner whose held flag is set.
void NotifyHeldOwner(PPCContext& ctx, uint8_t* base, EntityRef record, EntityRef owner) {
  if (kHeld.Load(base, owner) == 0) return;
  ppc::CallVirtualSlot(ctx, base, record.address(), kLooseVirtualSlot, kGroupId.Load(base, owner),
                       0u);
}

// The oldest record of a full pool: the largest age above the floor constant, the first of
// equals; record 0 when none lies above the floor.
uint32_t OldestRecord(const uint8_t* base, WorldRef world) {
  float best = LoadF32(base, kAgeFloor);
  uint32_t oldest = 0;
  for (uint32_t k = 0; k < kAuxEntities.count; ++k) {
    const float age = kLooseAge.Load(base, EntityRef(kAuxEntities.At(world, k)));
    if (best < age) {
      best = age;
      oldest = k;
    }
  }
  return oldest;
}

}  // namespace

// Initialises a loose record for its owner's wheel (kind 0) or body part (kind 1) i.
PPC_FUNC_IMPL(__imp__sub_8227DDB8) {
  const EntityRef record(ctx.r3.u32);
  const EntityRef owner(ctx.r4.u32);
  const int16_t index = static_cast<int16_t>(ctx.r5.u32);
  const uint8_t kind = static_cast<uint8_t>(ctx.r6.u32);
  const uint32_t i = static_cast<uint32_t>(index);
  const TransformBlockRef block = BlockOf(base, owner);

  ppc::Call(ctx, base, sub_82254420, record);
  kAuxIdEntry.Store(base, record, LoadU32(base, owner + kIdEntry));
  kLooseIndex.Store(base, record, index);
  kLooseAge.Store(base, record, LoadF32(base, kZero));
  kLooseKind.Store(base, record, kind);
  kLooseByte811.Store(base, record, 255);
  for (uint32_t k = 1; k < 4; ++k) StoreU8(base, record + kLooseFlags + k, 0);

  const uint32_t shape = record + kAuxShape;
  if (kind == kKindWheel) {
    StoreU32(base, kMatrix.at(record), LoadU32(base, owner + kWheelMatrixPointers + 4 * i));
    kPresetWord520.Store(base, record, block + kWheelReferenceMatrices + 64 * i);
    const float r = LoadF32(base, owner + kWheelRadius + kWheelEntrySize * i);
    kBoxCorner0Length.Store(base, record, r);
    kBoxCorner1.Store(base, record, LoadF32(base, kWheelBoxRear), -r, -r);
    kBoxCorner0.Store(base, record, LoadF32(base, kWheelBoxFront), r, r);
    kObjectShape.Store(base, record, shape);
    kShapeClass.Store(base, record, 1);
    ppc::Call(ctx, base, sub_822D58A0, shape);
    ppc::Call(ctx, base, sub_822D53E8, shape, kBoxCorner1.at(record), kBoxCorner0.at(record), 0);
    kLooseWheelFloat504.Store(base, record, LoadF32(base, kWheelFloat504));
  } else if (kind == kKindPart) {
    StoreU32(base, kMatrix.at(record), block + kPartMatrices + 64 * i);
    kPresetWord520.Store(base, record, block + kPartReferenceMatrices + 64 * i);
    kObjectShape.Store(base, record, shape);
    kShapeClass.Store(base, record, 1);
    const uint32_t frame = kModelRecordRef.Load(base, owner);
    const uint32_t box = LoadU32(base, frame + kFrameModelData) + kModelPartBoxes + 32 * i;
    for (uint32_t k = 0; k < 32; k += 8) {
      StoreU64(base, kBoxCorner0.at(record) + k, LoadU64(base, box + k));
    }
    ppc::Call(ctx, base, sub_822D58A0, shape);
    ppc::Call(ctx, base, sub_822D53E8, shape, kBoxCorner1.at(record), kBoxCorner0.at(record), 0);
    const Vec3f c0 = LoadVec3(base, kBoxCorner0.at(record));
    kBoxCorner0Length.Store(base, record, std::sqrt(c0.x * c0.x + c0.y * c0.y + c0.z * c0.z));
  }

  ppc::Call(ctx, base, sub_820BF410, record + kLooseFrameBlock,
            kModelRecordRef.Load(base, owner) + kFrameBlock);
  kMass.Store(base, record, LoadF32(base, kLooseMass));
  ppc::Call(ctx, base, sub_8226E7D8, record);
  StoreU32(base, kLoosePartRandom, kLoosePartSeed0);
  StoreU32(base, kLoosePartRandom + 4, kLoosePartSeed1);
  kLooseCountdown.Store(base, record, LoadF32(base, kZero));
  StoreU8(base, record + kLooseFlags, 0);
}

// Takes a loose record for owner O's wheel or part i: the lowest free one, registered anew, or
// the oldest of a full pool, which keeps its id-table entry refreshed for the new use.
PPC_FUNC_IMPL(__imp__sub_82280810) {
  const WorldRef world(ctx.r3.u32);
  const EntityRef owner(ctx.r4.u32);
  const uint32_t index = ctx.r5.u32;
  const uint32_t kind = ctx.r6.u32;
  const IdTableRef table = kIdTable.In(world);
  const uint64_t in_use = kLoosePartsInUse.Load(base, world);

  if ((in_use & kPoolBits) == kPoolBits) {
    const EntityRef record(kAuxEntities.At(world, OldestRecord(base, world)));
    const uint32_t owner_entry = kAuxIdEntry.Load(base, record);
    const uint32_t former = owner_entry != 0 ? LoadU32(base, owner_entry + 8) : 0;
    if (former != 0) {
      const TransformBlockRef block = BlockOf(base, EntityRef(former));
      const uint32_t part = static_cast<uint32_t>(kLooseIndex.Load(base, record));
      const uint8_t former_kind = kLooseKind.Load(base, record);
      if (former_kind == kKindWheel) StoreU8(base, block + kWheelStates + part, kPartGone);
      if (former_kind == kKindPart) StoreU8(base, block + kPartStates + part, kPartGone);
    }
    const uint32_t entry = LoadU32(base, record + kIdEntry);
    ppc::Call(ctx, base, sub_8227DDB8, record, owner, index, kind);
    StoreU32(base, record + kIdEntry, entry);
    NotifyHeldOwner(ctx, base, record, owner);

    const IdEntryRef e(LoadU32(base, record + kIdEntry));
    kEntryBox.Store(base, e, GuestRef<LocalBox>(kBoxCorner0.at(record)));
    kEntryExcluded.Store(base, e, 0);
    StoreU32(base, kEntryTransform.at(e), kMatrix.Load(base, record).address());
    ppc::Call(ctx, base, sub_82232D80, table, (e.address() - table.address()) / kIdEntrySize);
    ctx.r3.u64 = record.address();
    return;
  }

  uint32_t k = 0;
  while ((in_use >> k) & 1) ++k;
  kLoosePartsInUse.Store(base, world, in_use | (uint64_t{1} << k));
  const EntityRef record(kAuxEntities.At(world, k));
  ppc::Call(ctx, base, sub_8227DDB8, record, owner, index, kind);
  NotifyHeldOwner(ctx, base, record, owner);
  ppc::Call(ctx, base, sub_8226B380, table, record, k);
  ctx.r3.u64 = record.address();
}

// Detaches body part i of an object into a loose record; 0 when the part may not come off or is
// already off.
PPC_FUNC_IMPL(__imp__sub_82284F80) {
  const EntityRef owner(ctx.r3.u32);
  const uint32_t part = ctx.r4.u32;
  const TransformBlockRef block = BlockOf(base, owner);
  if (!ppc::Call(ctx, base, sub_8224A0C0, block + kDamageModel, part).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  const int8_t state = static_cast<int8_t>(LoadU8(base, block + kPartStates + part));
  if (state == kPartDetached || state == kPartGone) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t record =
      ppc::Call(ctx, base, sub_82280810, kRaceWorldState, owner, part, 1u).u32();
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU8(base, block + kPartStates + part, kPartDetached);
  ppc::Call(ctx, base, sub_8226BB18, record);
  ctx.r3.u64 = record;
}
