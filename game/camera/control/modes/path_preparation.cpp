// Mode 1's path preparation: a little each frame, a three-point camera path round a focus point
// (a centre above and beside it, a first and a last point either side), each point tested for a
// free line, then the curve through them; phase 10 means the path is ready.
#include "game/camera/camera_random.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kUp = 0x8268E620;
constexpr uint32_t kWaitTime = 0x8200F9B8;
constexpr uint32_t kSpread = 0x82009594;
constexpr uint32_t kShortest = 0x820443D8;
constexpr uint32_t kCentreOffset = 0x8200F990;  // also a height and a length base
constexpr uint32_t kHeadroom = 0x8200F9A8;
constexpr uint32_t kMinimumHeadroom = 0x82018488;
constexpr uint32_t kLiftBase = 0x8200F9A4;
constexpr uint32_t kNearLength = 0x8200F9A0;
constexpr uint32_t kNearLengthBase = 0x82010394;
constexpr uint32_t kCurveParameter = 0x820063D4;
constexpr uint32_t kCarFlag = 604;
constexpr uint32_t kTowedBy = 19660;  // word of a `CameraTarget`: the car it is tied to
constexpr uint8_t kAnchorKind = 4;
constexpr uint8_t kManyAttempts = 10;

using ModeRef = GuestRef<CameraMode>;

struct Path {
  PPCContext& ctx;
  uint8_t* base;
  ModeRef mode;
  uint32_t view_index;
  PerViewRef per_view;

  float K(uint32_t a) const { return LoadF32(base, a); }
  void Enter(uint32_t phase, uint32_t arg = 0) {
    kPathPhase.Store(base, mode, phase);
    kPathPhaseArg.Store(base, mode, arg);
    kPathPhaseEntered.Store(base, mode, 1);
  }
  bool Blocked(uint32_t a, uint32_t b) {
    return ppc::Call(ctx, base, sub_82303500, a, b, view_index).u8() != 0;
  }
  float Spread() { return GameRandomFraction(base) * K(kSpread) - K(image::kOneFloat); }
  uint32_t At(uint32_t offset) const { return mode + offset; }

  // Phase 2: the centre point. Answers false when the phase is to be tried again later.
  bool Centre(bool* leave_at_once) {
    kPathAttempts.Store(base, mode, kPathAttempts.Load(base, mode) + 1);
    uint32_t entity = kAnchorEntity.Load(base, mode);
    const bool anchored = kAnchorEnabled.Load(base, mode) != 0 && entity != 0 &&
                          LoadU8(base, entity + 12) == kAnchorKind &&
                          LoadU8(base, entity + 14) == 0;
    if (!anchored) {
      const uint32_t group = ppc::Call(ctx, base, sub_822EB738, per_view).u32();
      const uint32_t slot = ppc::Call(ctx, base, sub_82314680, per_view, group).u32();
      // Nothing to prepare a path round yet.
      if (slot == 0) return false;
      entity = kSlotEntity.Load(base, GuestRef<TargetSlot>(slot)).address();
      if (entity == 0) return false;
    }
    const uint32_t target = LoadU32(base, entity + 8);
    if (LoadU8(base, target + kCarFlag) != 0) {
      Enter(0);
      *leave_at_once = true;
      return false;
    }
    uint32_t position;
    if (LoadU8(base, entity + 12) == kAnchorKind) {
      const uint32_t towed = LoadU32(base, target + kTowedBy);
      position = LoadU32(base, (towed == 0 ? target : towed) + 516) + 48;
    } else {
      position = LoadU32(base, entity) + 48;
    }
    for (uint32_t i = 0; i < 16; i += 4)
      StoreU32(base, At(kFocusPoint) + i, LoadU32(base, position + i));

    float z = Spread();
    float x = Spread();
    const float length2 = x * x + z * z;
    if (length2 >= K(kShortest)) {
      const float scale = RefinedInverseRootOneStep(base, length2) * K(kCentreOffset);
      x = x * scale;
      z = z * scale;
    }
    ppc::GuestStackFrame frame(ctx, base, 48);
    const uint32_t lower = frame.local(0), upper = frame.local(16), copy = frame.local(32);
    const Vec3f focus = LoadVec3(base, At(kFocusPoint));
    const Vec3f q{focus.x + x, focus.y + K(image::kZeroFloat), focus.z + z};
    const Vec3f up = LoadVec3(base, kUp);
    StoreVec3(base, lower, q);
    StoreU32(base, lower + 12, LoadU32(base, At(kFocusPoint) + 12));
    StoreVec3(base, upper, Add(q, Scale(up, K(kHeadroom))));
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, copy + i, LoadU32(base, lower + i));
    if (ppc::Call(ctx, base, sub_822EC3C0, copy, view_index, upper).u8() != 0 &&
        LoadF32(base, upper + 4) - q.y < K(kMinimumHeadroom)) {
      return false;
    }
    const float lift = GameRandomFraction(base) * K(kSpread) + K(kLiftBase);
    StoreVec3(base, At(kPathCentre), Add(q, Scale(up, lift)));
    StoreU32(base, At(kPathCentre) + 12, LoadU32(base, lower + 12));
    return true;
  }

  // Phases 4 and 6: an offset round the centre in the horizontal plane, its length and height.
  Vec3f Offset(bool last, bool* on_far_side) {
    const uint32_t u1 = GameRandomStep(base);
    float z = static_cast<float>(u1) * K(kRandomFractionScale) * K(kSpread) - K(image::kOneFloat);
    float x = Spread();
    const float y0 = K(image::kZeroFloat);
    *on_far_side = true;
    if (last) {
      const Vec3f v = Sub(LoadVec3(base, At(kPathCentre)), LoadVec3(base, At(kPathFirst)));
      const float side = x * v.x + z * v.z + static_cast<float>(u1) * y0;
      if (side < y0) {
        *on_far_side = false;
        return {};
      }
    }
    const float length2 = x * x + y0 * y0 + z * z;
    if (length2 >= K(kShortest)) {
      const bool many = kPathAttempts.Load(base, mode) >= kManyAttempts;
      const float rho = GameRandomFraction(base);
      float length;
      if (last) {
        length = K(many ? kCentreOffset : kNearLength) * (K(image::kOneFloat) + rho);
      } else {
        length = many ? rho * K(kCentreOffset) + K(kHeadroom)
                      : rho * K(kNearLength) + K(kNearLengthBase);
      }
      const float scale = RefinedInverseRootOneStep(base, length2) * length;
      x = x * scale;
      z = z * scale;
    }
    const float height =
        GameRandomFraction(base) * K(last ? kHeadroom : kMinimumHeadroom) + K(kCentreOffset);
    return {x, height, z};
  }

  // Phases 7 and 9: the curve point between the halves; the outer point sinks while blocked.
  void Curve(uint32_t outer, uint32_t next) {
    const float f = K(kCurveParameter);
    const Vec3f first = LoadVec3(base, At(kPathFirst)), centre = LoadVec3(base, At(kPathCentre));
    const Vec3f last = LoadVec3(base, At(kPathLast));
    const Vec3f q1 = Add(first, Scale(Sub(centre, first), f));
    const Vec3f q2 = Add(centre, Scale(Sub(last, centre), f));
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t b = frame.local();
    StoreVec3(base, b, Add(q1, Scale(Sub(q2, q1), f)));
    if (!Blocked(At(outer), b)) {
      Enter(next);
      return;
    }
    const float y = LoadF32(base, At(outer) + 4) - f;
    StoreF32(base, At(outer) + 4, y);
    if (y < centre.y) Enter(2);
  }
};
}  // namespace

// Path preparation step. r3 = mode 1, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82315F10) {
  const ModeRef mode(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  const GuestRef<CameraModeController> controller = kModeOwner.Load(base, mode);
  Path path{
      ctx, base, mode, kModeControllerViewIndex.Load(base, controller),
      PerViewRef(kModulePerViewRecord.Load(base, GuestRef<ViewModule>(controller.address())))};
  uint32_t phase = kPathPhase.Load(base, mode);
  if (phase == 1) {
    kPathAttempts.Store(base, mode, 0);
    path.Enter(2);
    phase = 2;
  }
  switch (phase) {
    case 0:
      if (kPathPhaseEntered.Load(base, mode) != 0) {
        kPathPhaseEntered.Store(base, mode, 0);
        kPathPhaseTimer.Store(base, mode, path.K(kWaitTime));
      }
      if (kPathPhaseTimer.Load(base, mode) < path.K(image::kZeroFloat)) path.Enter(1);
      break;
    case 2: {
      bool leave_at_once = false;
      if (path.Centre(&leave_at_once)) path.Enter(3);
      if (leave_at_once) return;
      break;
    }
    case 3:
      if (!path.Blocked(path.At(kFocusPoint), path.At(kPathCentre))) {
        path.Enter(4);
      } else {
        path.Enter(2, 3);
      }
      break;
    case 4: {
      bool unused = true;
      StoreVec3(base, path.At(kPathFirst),
                Add(LoadVec3(base, path.At(kPathCentre)), path.Offset(false, &unused)));
      if (!path.Blocked(path.At(kPathFirst), path.At(kPathCentre))) path.Enter(5);
      break;
    }
    case 5:
      path.Enter(path.Blocked(path.At(kFocusPoint), path.At(kPathFirst)) ? 4 : 6);
      break;
    case 6: {
      bool far_side = true;
      const Vec3f w = path.Offset(true, &far_side);
      if (!far_side) break;
      StoreVec3(base, path.At(kPathLast), Add(LoadVec3(base, path.At(kPathCentre)), w));
      if (!path.Blocked(path.At(kPathCentre), path.At(kPathLast))) path.Enter(8);
      break;
    }
    case 8:
      path.Enter(path.Blocked(path.At(kFocusPoint), path.At(kPathLast)) ? 6 : 7);
      break;
    case 7:
      path.Curve(kPathFirst, 9);
      break;
    case 9:
      path.Curve(kPathLast, 10);
      break;
    default:
      break;
  }
  kPathPhaseTimer.Store(base, mode, kPathPhaseTimer.Load(base, mode) - dt);
}
