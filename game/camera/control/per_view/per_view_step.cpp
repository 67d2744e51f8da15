// The per-frame step of a viewport's target record (the interest of every target slot by the
// kind of its entity, the position of every slot that follows a moving race object, the upkeep
// of the group pool and the group scores) and its reset for a newly followed target.
#include "game/camera/camera_target.h"
#include "game/camera/per_view_record.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kLateRaceInterest = 0x8200FDC0;
constexpr uint32_t kLateRaceShare = 0x82044498;
constexpr uint32_t kMarkerInterest = 0x8204481C;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kRaceObjectCount = 0x82CDFFE8;
constexpr uint32_t kGroupListNode = 20;  // a group's node in the pool lists

using SlotRef = GuestRef<TargetSlot>;

SlotRef Slot(PerViewRef record, uint32_t i) {
  return SlotRef(record + kTargetSlots + kTargetSlotSize * i);
}
}  // namespace

// Interest of a slot by the kind of its entity. r3 = slot.
PPC_FUNC_IMPL(__imp__sub_823143A0) {
  const SlotRef slot(ctx.r3.u32);
  const GuestRef<TargetEntity> entity = kSlotEntity.Load(base, slot);
  kSlotInterest.Store(base, slot, LoadF32(base, image::kZeroFloat));
  const uint8_t kind = static_cast<uint8_t>(kEntityKind.Load(base, entity));
  const float one = LoadF32(base, image::kOneFloat);
  switch (kind) {
    case 0:
    case 1:
    case 2: {
      const TargetRef target(kEntityTarget.Load(base, entity));
      const GuestRef<RouteProgress> route = kTargetRouteProgress.Load(base, target);
      const float share = kRouteCovered.Load(base, route) / kRouteLength.Load(base, route);
      kSlotInterest.Store(
          base, slot,
          share > LoadF32(base, kLateRaceShare) ? LoadF32(base, kLateRaceInterest) : one);
      ppc::Call(ctx, base, sub_823011C8, slot);
      break;
    }
    case 4:
      kSlotInterest.Store(base, slot, one);
      ppc::Call(ctx, base, sub_82301460, slot);
      ppc::Call(ctx, base, sub_823011C8, slot);
      break;
    case 5:
      kSlotInterest.Store(base, slot, one);
      ppc::Call(ctx, base, sub_823011C8, slot);
      break;
    case 7:
    case 8:
      kSlotInterest.Store(base, slot, LoadF32(base, kMarkerInterest));
      break;
    default:
      break;
  }
}

// End of the step: group scores cleared, then every group in use refreshed. r3 = record.
PPC_FUNC_IMPL(__imp__sub_82314788) {
  const PerViewRef record(ctx.r3.u32);
  for (uint32_t j = 0; j < kTargetGroupCount; ++j) StoreU32(base, record + kGroupScores + 4 * j, 0);
  for (uint32_t node = LoadU32(base, record.address()); node != record.address();
       node = LoadU32(base, node)) {
    ppc::Call(ctx, base, sub_82301AC8, record, node - kGroupListNode);
  }
}

// Per-frame step. r3 = record.
PPC_FUNC_IMPL(__imp__sub_823147E8) {
  const PerViewRef record(ctx.r3.u32);
  if (kRecordActive.Load(base, record) == 0) return;
  kAltTuning.Store(base, record, 0);
  // The slot count travels with the saved race state; the table has 48 slots, so a larger count
  // stops there.
  for (uint32_t i = 0;
       static_cast<int32_t>(i) < kSlotCount.Load(base, record) && i < kTargetSlotCount; ++i) {
    const SlotRef slot = Slot(record, i);
    if (kSlotDisabled.Load(base, slot) != 0) continue;
    const GuestRef<TargetEntity> entity = kSlotEntity.Load(base, slot);
    if (!entity || kEntityInactive.Load(base, entity) != 0) continue;
    const TargetRef target(kEntityTarget.Load(base, entity));
    if (kSlotId.Load(base, slot) != kCurrentEntry.Load(base, record) &&
        ppc::CallVirtualSlot(ctx, base, target.address(), kTargetGoneSlot).u8() != 0) {
      ppc::Call(ctx, base, sub_822EBBA8, record, slot);
      continue;
    }
    ppc::Call(ctx, base, sub_823143A0, slot);
    if (kTargetPositionFixed.Load(base, target) == 0) {
      ppc::Call(ctx, base, sub_82231788, record, slot,
                kTargetBody.Load(base, target) + kFramePosition);
    }
  }
  ppc::Call(ctx, base, sub_8234DDD0, record);
  ppc::Call(ctx, base, sub_82314788, record);
}

// Reset for a newly followed target. r3 = record, r4 = the target; returns 1.
PPC_FUNC_IMPL(__imp__sub_823144E0) {
  const PerViewRef record(ctx.r3.u32);
  const TargetRef target(ctx.r4.u32);
  if (kRecordActive.Load(base, record) != 0) {
    ppc::Call(ctx, base, sub_82301E08, record);
    kRecordActive.Store(base, record, 0);
    ppc::Call(ctx, base, sub_822EB4C8, record);
  }
  ppc::Call(ctx, base, sub_82347CD0, record);
  kDefaultTarget.Store(base, record, target.address());
  kSlotCount.Store(base, record, 0);
  kDisabledSlotCount.Store(base, record, 0);
  kStateWord5412.Store(base, record, 0);
  kRefreshCount.Store(base, record, 0);
  kTargetTag.Store(base, record, kTargetTagByte.Load(base, target));
  kCurrentEntry.Store(base, record, -1);
  kRecordActive.Store(base, record, 1);
  kSlotCursor.Store(base, record, 0);
  for (uint32_t k = 0; k < kTargetSlotCount; ++k) kSlotDisabled.Store(base, Slot(record, k), 1);

  if (LoadU8(base, kAlternateFlow) != 0) {
    ppc::Call(ctx, base, sub_822EB578, record, target);
    ctx.r3.u64 = 1;
    return;
  }
  const TargetRef followed(kDefaultTarget.Load(base, record));
  if (kTargetTag.Load(base, record) != kTargetTagByte.Load(base, followed) ||
      kRouteWord15328.Load(base, kTargetRouteProgress.Load(base, followed)) != 0) {
    ppc::Call(ctx, base, sub_823016D0, record);
  }
  const int32_t count = static_cast<int32_t>(LoadU32(base, kRaceObjectCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t object = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    ppc::Call(ctx, base, sub_822EB578, record, object);
  }
  ctx.r3.u64 = 1;
}
