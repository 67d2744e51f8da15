// The placed look-at camera: it rides a path laid out for one camera placement, keeps looking at
// the followed car, rises as the field of view asks, and gives the placement up when the car
// leaves its range, the camera point is unusable or the view stays obstructed.
#include "game/camera/placed_camera.h"

#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kShortest = 0x820443D8;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kToRadians = 0x820443A0;
constexpr uint32_t kUp = 0x8268E620;
constexpr uint32_t kLiftRiseRate = 0x82694EB8;
constexpr uint32_t kLiftFallRate = 0x82694EBC;
constexpr uint32_t kLiftTargetRate = 0x8200ED80;
constexpr uint32_t kLineTestHeight = 132;  // f32 of the view's line-test context

using BehaviourRef = GuestRef<PlacedCameraBehaviour>;
using PlacementRef = GuestRef<CameraPlacement>;

void GiveUp(uint8_t* base, BehaviourRef behaviour) {
  kState37Done.Store(base, behaviour, 1);
  kState37Armed.Store(base, behaviour, 1);
}
float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// Placed look-at camera update. r3 = behaviour, r4 = view, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_8231AB40) {
  const BehaviourRef behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double dt = ctx.f1.f64;
  const MachineRef owner = kPlacedOwner.Load(base, behaviour);
  const uint32_t view_index = kViewIndex.Load(base, owner);
  const uint32_t slot = kState37Param.Load(base, behaviour);
  const TargetRef target(ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, slot).u32());
  const PlacementRef placement(kCameraPlacements +
                               kCameraPlacementSize * kState37Variant.Load(base, behaviour));
  const float one = LoadF32(base, image::kOneFloat);
  const float zero = LoadF32(base, image::kZeroFloat);

  if (kState37Armed.Load(base, behaviour) != 0) {
    if (ppc::Call(ctx, base, sub_823115C8, behaviour, placement).u8() == 0) return;
    kState37Armed.Store(base, behaviour, 0);
  }
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t progress_slot = frame.local(0), point = frame.local(16);
  if (ppc::Call(ctx, base, sub_822FFC80, behaviour, view, placement, target, progress_slot, dt)
          .u8() == 0) {
    GiveUp(base, behaviour);
    return;
  }
  const float progress = LoadF32(base, progress_slot);
  if (kSegmentScale.Load(base, behaviour) == zero) {
    GiveUp(base, behaviour);
    return;
  }
  auto along = [&] {
    return kPathDistance.Load(base, behaviour) * kSegmentScale.Load(base, behaviour);
  };
  if (along() >= one) {
    if (ppc::Call(ctx, base, sub_82311500, behaviour,
                  static_cast<double>(kPathDistance.Load(base, behaviour)))
            .u8() == 0) {
      GiveUp(base, behaviour);
      return;
    }
    if (along() >= one) return;
  }
  ppc::Call(ctx, base, sub_822FF820, behaviour, point,
            static_cast<double>(kPathDistance.Load(base, behaviour)));
  if (ppc::Call(ctx, base, sub_822EE438, point, owner, view_index, static_cast<double>(one)).u8() ==
      0) {
    GiveUp(base, behaviour);
    return;
  }
  const Vec3f c = LoadVec3(base, point);
  const Vec3f d = Sub(LoadVec3(base, kTargetBody.Load(base, target) + kFramePosition), c);
  const float shortest = LoadF32(base, kShortest);
  if (Dot(d, d) < shortest) return;
  const Vec3f u = Normalise(base, d);
  const float k = LoadF32(base, kAimBlend.at(placement));
  const Vec3f g = LoadVec3(base, kUp);
  const Vec3f q = LoadVec3(base, behaviour + kPlacementAxis);
  Vec3f a;
  if (kAimFromUp.Load(base, placement) != 0) {
    a = Sub(Scale(Add(u, g), k), g);
  } else if (kAimFromNegatedAxis.Load(base, placement) != 0) {
    a = Sub(Scale(Add(u, q), k), q);
  } else {
    a = Add(q, Scale(Sub(u, q), k));
  }
  if (Dot(a, a) < shortest) return;
  const Vec3f f = Normalise(base, a);
  const Vec3f side = Normalise(base, Cross(g, f));
  StoreQuaternionFromBasis(base, view + kViewOrientation, Rows3{{side, Cross(f, side), f}},
                           TraceOrder::kXYZ);
  Copy16(base, view + kViewPosition, point);

  if (ppc::Call(ctx, base, sub_82303368, view, slot, view_index).u8() == 0) {
    kObstructedTime.Store(base, behaviour, zero);
  } else {
    const float obstructed = kObstructedTime.Load(base, behaviour) + static_cast<float>(dt);
    kObstructedTime.Store(base, behaviour, obstructed);
    if (obstructed > one) {
      GiveUp(base, behaviour);
      return;
    }
  }
  StoreU32(base, view + kViewFieldOfView.offset, kPlacementFieldOfView.Load(base, placement));
  if (progress - kPathDistance.Load(base, behaviour) > kPlacementRange.Load(base, placement)) {
    GiveUp(base, behaviour);
    return;
  }

  const uint32_t placement_frame = behaviour + kPlacementFrame;
  const Vec3f row0 = Normalise(base, Cross(g, q));
  StoreVec3(base, placement_frame + kFrameSide, row0);
  StoreVec3(base, placement_frame + kFrameUp, Cross(q, row0));
  Copy16(base, placement_frame + kFrameForward, behaviour + kPlacementAxis);
  Copy16(base, placement_frame + kFramePosition, point);

  float lift = kLift.Load(base, behaviour);
  const float lift_target = kLiftTarget.Load(base, behaviour);
  const float rate = LoadF32(base, lift > lift_target ? kLiftFallRate : kLiftRiseRate);
  lift = lift + (lift_target - lift) * rate;
  kLift.Store(base, behaviour, lift);

  const float fov = kViewFieldOfView.Load(base, GuestRef<ViewObject>(view));
  const float cosine =
      ppc::Call(ctx, base, sub_8259C400,
                static_cast<double>(fov * LoadF32(base, kHalf) * LoadF32(base, kToRadians)))
          .f32();
  const uint32_t line_test = kViewCameraObject.Load(base, GuestRef<ViewObject>(view));
  const float demand = LoadF32(base, line_test + kLineTestHeight) / cosine;
  kLiftDemand.Store(base, behaviour, demand);
  if (kLiftLevel.Load(base, placement) < demand) kLiftLevel.Store(base, placement, demand);
  StoreF32(base, view + kViewPosition + 4, c.y + (lift - one));
  kLiftTarget.Store(base, behaviour,
                    lift_target + (kLiftLevel.Load(base, placement) - lift_target) *
                                      LoadF32(base, kLiftTargetRate));
}
