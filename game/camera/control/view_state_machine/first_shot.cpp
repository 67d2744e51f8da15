// The first shot of the automatic camera sequence (a free camera, a car shot or a graph shot,
// drawn at random) and the entry of the free-camera shot search with its tuning values.
#include "game/camera/camera_random.h"
#include "game/camera/camera_rig.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "game/core/platform/containers.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kCarFlag = 604;
constexpr uint32_t kFreeCameraChance = 0x82044674;
constexpr uint32_t kCarShotChance = 0x8204449C;
constexpr uint32_t kSoundQueue = 0x82682608;
constexpr uint32_t kCarShotSound = 1;
constexpr uint32_t kBehaviour5 = 4080;
// The three tuning sets of the shot search: (p1, p2, p3).
constexpr uint32_t kNearTuning[3] = {0x8200F9B0, 0x8200F9B4, 0x820446C4};
constexpr uint32_t kMiddleTuning[3] = {0x8202C4F4, 0x8201342C, 0x820446C4};
constexpr uint32_t kFarTuning[3] = {0x82044914, 0x82044920, 0x82010BFC};
}  // namespace

// First shot choice. r3 = moduleA.
PPC_FUNC_IMPL(__imp__sub_82322D50) {
  const uint32_t module = ctx.r3.u32;
  const MachineRef record = kModuleOwner.Load(base, GuestRef<ViewModule>(module));
  const uint32_t view_index = kViewIndex.Load(base, record);
  const bool has_car =
      static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount));
  const uint32_t car = has_car ? kLocalPlayerRecords + kLocalPlayerRecordSize * view_index : 0;
  if (has_car && LoadU8(base, car + kCarFlag) != 0) {
    ppc::Call(ctx, base, sub_823021E0, module);
    return;
  }
  const float x = GameRandomFraction(base);
  const float zero = LoadF32(base, image::kZeroFloat);
  if (x < LoadF32(base, kFreeCameraChance)) {
    const uint64_t mask = kActiveMask.Load(base, record);
    if ((mask >> 17) & 1 || (mask >> 22) & 1) {
      kSequenceStateArg.Store(base, record, 0);
      kSequenceStateEntered.Store(base, record, 1);
      kSequenceState.Store(base, record, 9);
      kSequenceTimer.Store(base, record, zero);
      return;
    }
    ppc::GuestStackFrame frame(ctx, base, kRigSize);
    const uint32_t buffer = frame.local();
    ppc::Call(ctx, base, sub_82322320, module, buffer);
    const uint32_t rig17 = record + kRigBehaviour17;
    for (uint32_t i = 0; i < kRigSize; i += 4)
      StoreU32(base, rig17 + kRig + i, LoadU32(base, buffer + i));
    for (uint32_t i = 0; i < 12; i += 4) StoreF32(base, rig17 + kInstallValues + i, zero);
    kSequenceState.Store(base, record, 9);
    kSequenceStateArg.Store(base, record, 0);
    kSequenceStateEntered.Store(base, record, 1);
    kSequenceTimer.Store(base, record, zero);
    ppc::Call(ctx, base, sub_822EFBC0, record, 17u);
  } else if (x < LoadF32(base, kCarShotChance)) {
    ppc::Call(ctx, base, sub_822DA8B0, record + kBehaviour5, car, 1u, 1u, 0u);
    ppc::Call(ctx, base, sub_822EFBC0, record, 5u);
    ppc::Call(ctx, base, sub_822BDE00, kSoundQueue, kCarShotSound, static_cast<double>(zero));
  } else {
    ppc::Call(ctx, base, sub_82320150, module);
  }
}

// Shot search from the target record's current entry. r3 = moduleA, r4 = output rig.
PPC_FUNC_IMPL(__imp__sub_82322320) {
  const uint32_t module = ctx.r3.u32;
  const PerViewRef per_view(LoadU32(base, module));
  const uint32_t entry =
      per_view + kTargetSlots +
      kTargetSlotSize * static_cast<uint32_t>(kCurrentEntry.Load(base, per_view));
  const GuestRef<TargetSlot> slot(entry);
  const GuestRef<TargetEntity> entity = kSlotEntity.Load(base, slot);
  const bool usable =
      kSlotDisabled.Load(base, slot) == 0 && entity && kEntityInactive.Load(base, entity) == 0;
  ctx.r5.u64 = 0;
  ctx.r6.u64 = usable ? entry : 0;
  ctx.r7.u64 = 0;
  sub_82322278(ctx, base);
}

// Shot search entry: the tuning values by the target record's refresh count. r3 = moduleA,
// r4 = output rig, r5 = score output or 0, r6 = target slot, r7 = given-frame flag.
PPC_FUNC_IMPL(__imp__sub_82322278) {
  const uint32_t module = ctx.r3.u32;
  const MachineRef record = kModuleOwner.Load(base, GuestRef<ViewModule>(module));
  const PerViewRef per_view(LoadU32(base, module));
  const int32_t refreshes = kRefreshCount.Load(base, per_view);
  const uint32_t* tuning = kFarTuning;
  if (kSearchMode.Load(base, record) == 0 && refreshes < 6) {
    tuning = refreshes < 3 && kAltTuning.Load(base, per_view) == 0 ? kNearTuning : kMiddleTuning;
  }
  ctx.r10.u64 = ctx.r7.u8;
  ctx.f1.f64 = LoadF32(base, tuning[0]);
  ctx.f2.f64 = LoadF32(base, tuning[1]);
  ctx.f3.f64 = LoadF32(base, tuning[2]);
  sub_8231FB08(ctx, base);
}
