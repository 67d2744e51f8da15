// Methods of the camera modes: the tour mode's activation, the hold-and-hand-back mode of
// states 1 and 2 with its event, and the event method of mode 1.
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
using ModeRef = GuestRef<CameraMode>;
using ControllerRef = GuestRef<CameraModeController>;

constexpr rex::Field<CameraMode, uint32_t> kTourPoint{40};
constexpr rex::Field<CameraMode, uint32_t> kSavedQueryFlag{56};
constexpr uint32_t kMode1PointA = 64;

constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kFirstQueryFlag = 0x82CDEFD0;
constexpr uint32_t kQuerySize = 704;
constexpr uint32_t kTourActivationByte = 0x82AFE00D;
constexpr uint32_t kSessionObjectHolder = 0x828BA538;
constexpr uint32_t kSessionSlot = 108;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kStateImageWanted = 0x82AB6FB0;
constexpr uint32_t kRaceLapWord = 0x82AB6F9C;
constexpr uint32_t kHoldRequest = 95;
constexpr uint32_t kModeLeaveSlot = 1;
constexpr uint32_t kBehaviour19 = 6944;
constexpr uint32_t kBehaviour7Scale = 4956;
constexpr uint32_t kBehaviour7Pull = 5016;
constexpr uint32_t kNearB = 0x82045360;
constexpr uint32_t kNearA = 0x82044D98;
constexpr uint32_t kShrink = 0x8200FD34;
constexpr uint32_t kGrow = 0x82009594;
constexpr uint32_t kWindowHigh = 0x820443B8;
constexpr uint32_t kWindowLow = 0x8200ED28;
constexpr uint32_t kPullFactor = 0x8204436C;

MachineRef Machine(const uint8_t* base, ControllerRef controller) {
  return ViewStateMachineOf(kModeControllerViewIndex.Load(base, controller));
}
void SetModeState(uint8_t* base, ModeRef mode, uint32_t state) {
  kModeState.Store(base, mode, state);
  kModeStateArg.Store(base, mode, 0);
  kModeStateEntered.Store(base, mode, 1);
}
bool TakeEntered(uint8_t* base, ModeRef mode) {
  const bool entered = kModeStateEntered.Load(base, mode) != 0;
  kModeStateEntered.Store(base, mode, 0);
  return entered;
}
// Leaves this mode and makes the mode at `offset` of the controller current.
void HandOver(PPCContext& ctx, uint8_t* base, ModeRef mode, ControllerRef controller,
              uint32_t offset) {
  ppc::CallVirtualSlot(ctx, base, mode.address(), kModeLeaveSlot);
  const ModeRef next(controller + offset);
  kCurrentMode.Store(base, controller, next);
  ppc::CallVirtualSlot(ctx, base, next.address(), kModeActivateSlot, 0u);
}
float SquaredDistance(const Vec3f& a, const Vec3f& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
}  // namespace

// Activation of the tour mode. r3 = mode; returns 1.
PPC_FUNC_IMPL(__imp__sub_82315118) {
  const ModeRef mode(ctx.r3.u32);
  const ControllerRef controller = kModeOwner.Load(base, mode);
  kActivationTime.Store(base, mode, LoadF32(base, kRaceClock));
  const uint32_t flag =
      kFirstQueryFlag + kQuerySize * kModeControllerViewIndex.Load(base, controller);
  kSavedQueryFlag.Store(base, mode, LoadU32(base, flag));
  StoreU32(base, flag, 1);
  StoreU8(base, kTourActivationByte, 0);
  kTourPoint.Store(
      base, mode,
      ppc::Call(ctx, base, sub_822EB738,
                kModulePerViewRecord.Load(base, GuestRef<ViewModule>(controller.address())),
                controller)
          .u32());
  SetModeState(base, mode, 0);
  ctx.r3.u64 = 1;
}

// Per-frame method of the hold mode: state 1 asks for the hold, state 2 hands back to mode 0
// once its timer has passed one. r3 = mode, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82315480) {
  const ModeRef mode(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  const ControllerRef controller = kModeOwner.Load(base, mode);
  const uint32_t state = kModeState.Load(base, mode);
  if (state == 1) {
    if (TakeEntered(base, mode)) kModeTimer.Store(base, mode, LoadF32(base, image::kZeroFloat));
    const uint32_t session = LoadU32(base, LoadU32(base, kSessionObjectHolder) + 4);
    const uint32_t y = ppc::CallVirtualSlot(ctx, base, session, kSessionSlot).u32();
    if (LoadU8(base, y + 56) == 0 && LoadU8(base, kStateImageLocked) == 0 &&
        LoadU8(base, kStateImageWanted) != 0) {
      ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, kHoldRequest);
    }
  } else if (state == 2) {
    if (TakeEntered(base, mode)) kModeTimer.Store(base, mode, LoadF32(base, image::kZeroFloat));
    int32_t v = static_cast<int32_t>(LoadU32(base, kRaceLapWord)) - 5;
    if (v <= 5) v = 5;
    ppc::Call(ctx, base, sub_822EBF40, mode, v);
    if (kModeTimer.Load(base, mode) > LoadF32(base, image::kOneFloat)) {
      HandOver(ctx, base, mode, controller, kModeOffsets[0]);
    }
  }
  kModeTimer.Store(base, mode, kModeTimer.Load(base, mode) + dt);
}

// Event method of the hold mode: event 1 feeds behaviour 19 and toggles states 1 and 2.
// r3 = mode, r4 = event code, r5 = address of an f32.
PPC_FUNC_IMPL(__imp__sub_823155E8) {
  const ModeRef mode(ctx.r3.u32);
  if (ctx.r4.u32 != 1) return;
  const float value = LoadF32(base, ctx.r5.u32);
  const MachineRef record = Machine(base, kModeOwner.Load(base, mode));
  ppc::Call(ctx, base, sub_82308620, record + kBehaviour19, static_cast<double>(value));
  SetModeState(base, mode, kModeState.Load(base, mode) == 1 ? 2 : 1);
}

// Event method of mode 1. r3 = mode, r4 = event code, r5 = event data. Event 8 answers 1 when
// the passing race object is within the blend window of the look-at point, else 0.
PPC_FUNC_IMPL(__imp__sub_82315CC8) {
  const ModeRef mode(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const uint32_t data = ctx.r5.u32;
  const ControllerRef controller = kModeOwner.Load(base, mode);
  switch (code) {
    case 13:
      kAnchorEntity.Store(base, mode, data);
      kAnchorEnabled.Store(base, mode, 1);
      return;
    case 5:
      HandOver(ctx, base, mode, controller, kModeOffsets[2]);
      return;
    case 8: {
      const MachineRef record = Machine(base, controller);
      if (kCurrentState.Load(base, record) != 7) return;
      ctx.r3.u64 = 0;
      const TargetRef object(data);
      const Vec3f p = LoadVec3(base, kTargetBody.Load(base, object) + kFramePosition);
      const Vec3f a = LoadVec3(base, mode + kMode1PointA);
      const Vec3f b = LoadVec3(base, kLookAtPoint.Load(base, mode));
      if (!(SquaredDistance(p, b) < LoadF32(base, kNearB))) return;
      const float d = SquaredDistance(p, a);
      if (!(d < LoadF32(base, kNearA))) return;
      float s = LoadF32(base, record + kBehaviour7Scale);
      s = s < LoadF32(base, image::kZeroFloat) ? s * LoadF32(base, kShrink)
                                               : s * LoadF32(base, kGrow);
      StoreF32(base, record + kBehaviour7Scale, s);
      if (!(d > LoadF32(base, kWindowHigh)) && d >= LoadF32(base, kWindowLow)) {
        ctx.r3.u64 = 1;
        return;
      }
      StoreF32(base, record + kBehaviour7Pull,
               LoadF32(base, record + kBehaviour7Pull) + LoadF32(base, kPullFactor) / d);
      return;
    }
    default:
      return;
  }
}
