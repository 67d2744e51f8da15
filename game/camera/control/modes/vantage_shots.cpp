// Mode 1's look-at choice for the running vantage shot, its cut to the path shot, and its free
// reposition to a new vantage point.
#include <cmath>

#include "game/camera/camera_random.h"
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kUp = 0x8268E620;
constexpr uint32_t kLookAtReach = 0x820446F8;
constexpr uint32_t kRetargetTime = 0x8200F9B0;
constexpr uint32_t kNearLimit = 0x8200F9A0;
constexpr uint32_t kFarValue = 0x820426B8;  // double
constexpr uint32_t kDistanceScale = 0x820426C0;
constexpr uint32_t kAboveOne = 0x8200ED18;   // double
constexpr uint32_t kBelowZero = 0x8200F9C0;  // double
constexpr uint32_t kValueBase = 0x820446C4;
constexpr uint32_t kValueScale = 0x8200F9A8;
constexpr uint32_t kShortest = 0x820443D8;
constexpr uint32_t kSideOffset = 0x8200F9A4;
constexpr uint32_t kSoundVoice = 0x82682420;
constexpr uint32_t kAnchorSound = 27;
constexpr uint32_t kLevelScale = 0x82044DB8;
constexpr uint32_t kNearSpread = 0x8200F990;
constexpr uint32_t kFarSpread = 0x8200F9A0;
constexpr uint32_t kSameSpot = 0x820445C0;
constexpr uint32_t kBehaviour7 = 4768;
constexpr uint32_t kBehaviour21 = 7248;
constexpr uint8_t kAnchorKind = 4;

using ModeRef = GuestRef<CameraMode>;

struct Context {
  uint32_t view_index;
  MachineRef record;
  PerViewRef per_view;
};
Context ContextOf(const uint8_t* base, ModeRef mode) {
  const GuestRef<CameraModeController> controller = kModeOwner.Load(base, mode);
  const uint32_t view_index = kModeControllerViewIndex.Load(base, controller);
  return {view_index, ViewStateMachineOf(view_index),
          PerViewRef(kModulePerViewRecord.Load(base, GuestRef<ViewModule>(controller.address())))};
}
bool ValidSlot(const uint8_t* base, uint32_t slot) {
  if (slot == 0) return false;
  const GuestRef<TargetSlot> s(slot);
  const GuestRef<TargetEntity> entity = kSlotEntity.Load(base, s);
  return kSlotDisabled.Load(base, s) == 0 && entity && kEntityInactive.Load(base, entity) == 0;
}
uint32_t EntityOf(const uint8_t* base, uint32_t slot) {
  return kSlotEntity.Load(base, GuestRef<TargetSlot>(slot)).address();
}
uint32_t EntityPosition(const uint8_t* base, uint32_t entity) { return LoadU32(base, entity) + 48; }
uint32_t TargetBodyPosition(const uint8_t* base, uint32_t entity) {
  return kTargetBody.Load(base, TargetRef(LoadU32(base, entity + 8))) + kFramePosition;
}
bool Anchored(const uint8_t* base, ModeRef mode) {
  const uint32_t entity = kAnchorEntity.Load(base, mode);
  return kAnchorEnabled.Load(base, mode) != 0 && entity != 0 &&
         LoadU8(base, entity + 12) == kAnchorKind && LoadU8(base, entity + 14) == 0;
}
float SquaredDistance(const Vec3f& a, const Vec3f& b) {
  const Vec3f d = Sub(a, b);
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
}  // namespace

// Look-at choice of the running vantage shot. r3 = mode 1.
PPC_FUNC_IMPL(__imp__sub_823156A0) {
  const ModeRef mode(ctx.r3.u32);
  const Context c = ContextOf(base, mode);
  const uint32_t b7 = c.record + kBehaviour7;
  const uint32_t look = kLookAtPoint.Load(base, mode);
  // Without a look-at point the distance check has nothing to measure.
  if (look != 0 && SquaredDistance(LoadVec3(base, look), LoadVec3(base, b7 + 112)) >
                       LoadF32(base, kLookAtReach)) {
    StoreU32(base, kRetargetTimer.at(mode), LoadU32(base, kRetargetTime));
    return;
  }
  const uint32_t group = ppc::Call(ctx, base, sub_822EB738, c.per_view).u32();
  uint32_t slot = ppc::Call(ctx, base, sub_82314680, c.per_view, group).u32();
  bool clear = false;
  if (ValidSlot(base, slot)) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t copy = frame.local();
    const uint32_t position = EntityPosition(base, EntityOf(base, slot));
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, copy + i, LoadU32(base, position + i));
    clear = ppc::Call(ctx, base, sub_82303500, copy, mode + kShotPoint, c.view_index).u8() == 0;
  }
  if (clear) {
    kLastGroup.Store(base, mode, group);
  } else {
    slot = ppc::Call(ctx, base, sub_82314680, c.per_view, kLastGroup.Load(base, mode)).u32();
  }
  if (!ValidSlot(base, slot)) return;
  const uint32_t x = TargetBodyPosition(base, EntityOf(base, slot));
  kLookAtPoint.Store(base, mode, x);
  StoreU32(base, b7 + 96, x);
  StoreU32(base, b7 + 240, x);
  const float d = std::sqrt(SquaredDistance(LoadVec3(base, b7 + 224), LoadVec3(base, x)));
  const double a = d - LoadF32(base, kNearLimit) < 0 ? d : LoadF64(base, kFarValue);
  const float b = static_cast<float>(a * LoadF32(base, kDistanceScale));
  double clamped = b - LoadF32(base, image::kOneFloat) < 0 ? b : LoadF64(base, kAboveOne);
  if (clamped < 0) clamped = LoadF64(base, kBelowZero);
  StoreF32(base, b7 + 244,
           static_cast<float>(LoadF32(base, kValueBase) - clamped * LoadF32(base, kValueScale)));
  StoreU32(base, kRetargetTimer.at(mode), LoadU32(base, kRetargetTime));
  kLookAtSlot.Store(base, mode, slot);
  StoreU32(base, kLookAtByView + 4 * c.view_index, x);
}

// Cut to the path shot. r3 = mode 1; returns 1 after the cut, 0 when none was made.
PPC_FUNC_IMPL(__imp__sub_82315938) {
  const ModeRef mode(ctx.r3.u32);
  const Context c = ContextOf(base, mode);
  uint32_t slot;
  if (!Anchored(base, mode)) {
    const uint32_t group = ppc::Call(ctx, base, sub_822EB738, c.per_view).u32();
    kLastGroup.Store(base, mode, group);
    slot = ppc::Call(ctx, base, sub_82314680, c.per_view, group).u32();
    if (!ValidSlot(base, slot)) {
      ctx.r3.u64 = 0;
      return;
    }
  } else {
    ppc::Call(ctx, base, sub_822C9A28, kSoundVoice, kAnchorSound, 0u);
    const uint32_t target = LoadU32(base, kAnchorEntity.Load(base, mode) + 8);
    slot = ppc::Call(ctx, base, sub_82301A48, c.per_view, target).u32();
    if (slot == 0) {
      ppc::Call(ctx, base, sub_82301748, c.per_view, target);
      slot = ppc::Call(ctx, base, sub_82301A48, c.per_view, target).u32();
    }
    // No slot for the anchor even after the refresh: nothing to cut to.
    if (!ValidSlot(base, slot)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  const Vec3f e = Sub(LoadVec3(base, mode + kPathLast), LoadVec3(base, mode + kPathCentre));
  const Vec3f cross = Cross(e, LoadVec3(base, kUp));
  const float x = cross.x * cross.x + cross.y * cross.y + cross.z * cross.z;
  if (LoadF32(base, kShortest) > x) {
    ctx.r3.u64 = 0;
    return;
  }
  const Vec3f offset =
      Scale(Scale(cross, RefinedInverseRootOneStep(base, x)), LoadF32(base, kSideOffset));

  const uint32_t y_address = EntityPosition(base, EntityOf(base, slot));
  const Vec3f target = LoadVec3(base, y_address);
  const uint32_t b21 = c.record + kBehaviour21;
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, b21 + 32 + i, LoadU32(base, mode + kPathFirst + i));
    StoreU32(base, b21 + 48 + i, LoadU32(base, mode + kPathCentre + i));
    StoreU32(base, b21 + 64 + i, LoadU32(base, mode + kPathLast + i));
    StoreU32(base, b21 + 96 + i, LoadU32(base, y_address + i));
  }
  StoreVec3(base, b21 + 80, Add(target, offset));
  StoreU32(base, b21 + 92, LoadU32(base, y_address + 12));
  StoreVec3(base, b21 + 112, Sub(target, offset));
  ppc::Call(ctx, base, sub_822EFBC0, c.record, 21u);
  kModeState.Store(base, mode, 3);
  kModeStateArg.Store(base, mode, 0);
  kModeStateEntered.Store(base, mode, 1);
  kPathPhase.Store(base, mode, 11);
  kPathPhaseArg.Store(base, mode, 0);
  kPathPhaseEntered.Store(base, mode, 1);
  kLookAtSlot.Store(base, mode, slot);
  StoreU32(base, kLookAtByView + 4 * c.view_index, y_address);
  ctx.r3.u64 = 1;
}

// Free reposition to a new vantage point. r3 = mode 1; returns 1.
PPC_FUNC_IMPL(__imp__sub_8231C8F8) {
  const ModeRef mode(ctx.r3.u32);
  const Context c = ContextOf(base, mode);
  const uint32_t u1 = GameRandomStep(base);
  const int32_t level = ppc::TruncToS32(static_cast<double>(
      static_cast<float>(u1) * LoadF32(base, kRandomFractionScale) * LoadF32(base, kLevelScale)));
  const float rho = GameRandomFraction(base);
  const float wanted = level == 0 ? LoadF32(base, kNearSpread) * rho + LoadF32(base, kValueBase)
                                  : LoadF32(base, kFarSpread) * rho + LoadF32(base, kNearSpread);

  const uint32_t group = ppc::Call(ctx, base, sub_822EB738, c.per_view).u32();
  uint32_t slot = ppc::Call(ctx, base, sub_82314680, c.per_view, group).u32();
  ppc::GuestStackFrame frame(ctx, base, 48, 1);
  const uint32_t p = frame.local(0), point = frame.local(16), index = frame.local(32);
  // Without any slot there is no target to place the camera for.
  if (slot == 0) {
    kModeState.Store(base, mode, 1);
    kModeStateEntered.Store(base, mode, 1);
    kModeStateArg.Store(base, mode, 0);
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t first_entity = EntityOf(base, slot);
  const uint32_t look_position = TargetBodyPosition(base, first_entity);
  auto choose = [&](uint32_t entity, float distance) {
    const uint32_t position = EntityPosition(base, entity);
    StoreVec3(base, p, Add(LoadVec3(base, position), LoadVec3(base, kUp)));
    StoreU32(base, p + 12, LoadU32(base, position + 12));
    StoreU64(base, frame.outgoing_arg(9), c.view_index);
    ctx.r3.u64 = kVantageList;
    ctx.r4.u64 = c.view_index;
    ctx.r5.u64 = p;
    ctx.r8.u64 = static_cast<uint64_t>(static_cast<int64_t>(kPointIndex.Load(base, mode)));
    ctx.r9.u64 = point;
    ctx.r10.u64 = index;
    ctx.f2.f64 = distance;
    sub_82314900(ctx, base);
    return ctx.r3.u32 != 0;
  };
  bool found = choose(first_entity, wanted);
  const int32_t refreshes = kRefreshCount.Load(base, c.per_view);
  for (int32_t j = 0; !found && j < refreshes; ++j) {
    slot = ppc::Call(ctx, base, sub_82301800, c.per_view).u32();
    if (ValidSlot(base, slot))
      found = choose(EntityOf(base, slot), LoadF32(base, image::kOneFloat));
  }
  if (kLookAtPoint.Load(base, mode) == 0 || !ValidSlot(base, slot)) {
    kLookAtPoint.Store(base, mode, look_position);
  }
  if (kModeState.Load(base, mode) == 1 &&
      SquaredDistance(LoadVec3(base, point), LoadVec3(base, mode + kShotPoint)) <
          LoadF32(base, kSameSpot)) {
    ppc::Call(ctx, base, sub_823156A0, mode);
  } else {
    ppc::Call(ctx, base, sub_82302CC0, mode, point, look_position, LoadU32(base, index), group,
              slot, 0u);
  }
  kModeState.Store(base, mode, 1);
  kModeStateEntered.Store(base, mode, 1);
  kModeStateArg.Store(base, mode, 0);
  ctx.r3.u64 = 1;
}
