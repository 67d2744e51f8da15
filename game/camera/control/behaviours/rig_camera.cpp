// The rig camera: an eye at offsets from an anchor along three placement axes, held above the
// ground or at most a fixed height above the road, the camera axes of its look mode, the pose
// into the view, and the eye following a view that the sight test moved.
#include <cmath>

#include "game/camera/camera_rig.h"
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kRoadHeight = 0x82694B70;
constexpr uint32_t kRoutePointCount = 0x82CDFF78;
constexpr uint32_t kShortest = 0x820443D8;
constexpr uint32_t kMargin = 0x8200ED80;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kRaceMode = 0x82AB6F9C;
constexpr uint32_t kInputRecords = 0x82846A58;
constexpr uint32_t kInputRecordSize = 360;
constexpr uint32_t kInputRecordOfViewport = 0x82846FF9;
constexpr uint32_t kLineTestHeight = 116;  // f32 of the view's line-test context
constexpr uint32_t kMiddleProgress = 0x820063D4;
constexpr int32_t kPlaceAtAnchor = 0;
constexpr int32_t kPlaceOnRoad = 1;
constexpr int32_t kFollowMovedView = 3;

using RigRef = GuestRef<CameraRig>;

TargetRef RigTarget(const uint8_t* base, RigRef rig) {
  return TargetRef(LoadU32(base, LoadU32(base, kTargetLink.Load(base, rig) + 80) + 8));
}
}  // namespace

// Projection onto a link's cross-section at a progress. r3 = output, r4 = position,
// r5 = link handle, f1 = progress; returns the output.
PPC_FUNC_IMPL(__imp__sub_82317498) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t position = ctx.r4.u32;
  const uint32_t handle = ctx.r5.u32;
  const double t = ctx.f1.f64;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t side0 = frame.local(0), side1 = frame.local(16);
  const Vec3f q = LoadVec3(base, position);
  ppc::Call(ctx, base, sub_823041D8, side0, handle, 0u, 0u, t);
  ppc::Call(ctx, base, sub_823041D8, side1, handle, 0u, 1u, t);
  StoreVec3(base, out, ProjectOntoLine(base, LoadVec3(base, side0), LoadVec3(base, side1), q));
  StoreU32(base, out + 12, LoadU32(base, side1 + 12));
  ctx.r3.u64 = out;
}

// Road point under a position. r3 = output, r4 = route progress, r5 = position; returns the
// output.
PPC_FUNC_IMPL(__imp__sub_82317608) {
  const uint32_t out = ctx.r3.u32;
  const GuestRef<RouteProgress> route(ctx.r4.u32);
  const uint32_t position = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t handle = frame.local(0), status = frame.local(8);
  StoreU64(base, handle, LoadU64(base, CurrentLinkHandle(base, route)));
  ppc::Call(ctx, base, sub_820C35E0, handle, position, handle, 0u, 0u, status);
  double t = LoadF32(base, image::kZeroFloat);
  if (static_cast<int32_t>(LoadU32(base, kRoutePointCount)) > 0) {
    const uint8_t flags = LoadU8(base, handle + 6);
    if ((flags & 1) == 0) {
      StoreU8(base, handle + 6, flags | 1);
      t = LoadF32(base, kMiddleProgress);
    } else {
      t = ppc::Call(ctx, base, sub_820A8E28, handle, position).f64();
    }
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82317498, out, position, handle, t).u32();
}

// Eye placement with its ground or road clamp. r3 = rig.
PPC_FUNC_IMPL(__imp__sub_82317EA8) {
  const RigRef rig(ctx.r3.u32);
  const TargetRef target = RigTarget(base, rig);
  const int32_t mode = kPlaceMode.Load(base, rig);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t local = frame.local(0), clamp = frame.local(16);
  if (mode == kPlaceAtAnchor) {
    ppc::Call(ctx, base, sub_82316F88, local, target);
  } else {
    Copy16(base, local, kTargetBody.Load(base, target) + kFramePosition);
  }
  Copy16(base, rig + kRigAnchor, local);
  const Vec3f p = LoadVec3(base, local);
  StoreVec3(base, rig + kAnchorCopy, p);
  ppc::Call(ctx, base, sub_822DB798, rig);
  const Vec3f o = LoadVec3(base, rig + kEyeOffset);
  const Vec3f a0 = LoadVec3(base, rig + kPlaceAxes), a1 = LoadVec3(base, rig + kPlaceAxes + 16);
  const Vec3f a2 = LoadVec3(base, rig + kPlaceAxes + 32);
  StoreVec3(base, rig + kRigEye,
            {p.x + o.x * a0.x + o.y * a1.x + o.z * a2.x, p.y + o.x * a0.y + o.y * a1.y + o.z * a2.y,
             p.z + o.x * a0.z + o.y * a1.z + o.z * a2.z});
  StoreU32(base, rig + kRigEye + 12, LoadU32(base, local + 12));

  const uint32_t eye_y = rig + kRigEye + 4;
  if (mode == kPlaceAtAnchor) {
    const uint32_t ground =
        ppc::Call(ctx, base, sub_822EDDF8, clamp, rig + kRigEye, kGroundSet.Load(base, rig)).u32();
    StoreF32(base, eye_y, LoadF32(base, ground + 4) + o.y);
  } else if (mode == kPlaceOnRoad) {
    const uint32_t road = ppc::Call(ctx, base, sub_82317608, clamp,
                                    kTargetRouteProgress.Load(base, target), rig + kRigEye)
                              .u32();
    const float road_y = LoadF32(base, road + 4);
    const float d = LoadF32(base, eye_y) - road_y;
    const float limit = LoadF32(base, kRoadHeight);
    StoreF32(base, eye_y, road_y + (d - limit < 0 ? d : limit));
  }
}

// Pose step of a rig. r3 = rig, r4 = view.
PPC_FUNC_IMPL(__imp__sub_823180B8) {
  const RigRef rig(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const int32_t mode = kPlaceMode.Load(base, rig);
  if (mode == kPlaceAtAnchor || mode == kPlaceOnRoad) ppc::Call(ctx, base, sub_82317EA8, rig);
  const uint32_t line_test = kViewCameraObject.Load(base, GuestRef<ViewObject>(view));
  ppc::Call(ctx, base, sub_822F2250, rig,
            static_cast<double>(LoadF32(base, line_test + kLineTestHeight)));
  kViewFieldOfView.Store(base, GuestRef<ViewObject>(view), kViewParam.Load(base, rig));
  const Rows3 axes{{LoadVec3(base, rig + kCameraAxes), LoadVec3(base, rig + kCameraAxes + 16),
                    LoadVec3(base, rig + kCameraAxes + 32)}};
  StoreQuaternionFromBasis(base, view + kViewOrientation, axes, TraceOrder::kYZX);
  Copy16(base, view + kViewPosition, rig + kRigEye);
}

// Rig camera update. r3 = behaviour, r4 = view; returns what the effect routine returns.
PPC_FUNC_IMPL(__imp__sub_82318368) {
  const GuestRef<RigBehaviour> behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const RigRef rig(behaviour + kRig);
  if (kPlaceMode.Load(base, rig) == kPlaceAtAnchor) {
    ppc::Call(ctx, base, sub_822DB968, behaviour, view);
    kRigFreshFlag.Store(base, behaviour, 0);
  }
  ppc::Call(ctx, base, sub_823180B8, rig, view);

  const TargetRef target = RigTarget(base, rig);
  const Vec3f eye = LoadVec3(base, rig + kRigEye);
  const Vec3f car = LoadVec3(base, kTargetBody.Load(base, target) + kFramePosition);
  const Vec3f d = Sub(eye, car);
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const uint32_t link_word = LoadU32(base, kTargetLink.Load(base, rig) + 80);
  const uint8_t moved =
      ppc::Call(ctx, base, sub_82303F18, kViewCameraObject.Load(base, GuestRef<ViewObject>(view)),
                view, 0u, kGroundSet.Load(base, rig), target, link_word,
                static_cast<double>(distance))
          .u8();
  kSightFlag.Store(base, behaviour, moved);
  if (moved != 0 && kPlaceMode.Load(base, rig) == kFollowMovedView) {
    const Vec3f v = LoadVec3(base, view + kViewPosition);
    const Vec3f m = Sub(v, LoadVec3(base, rig + kRigEye));
    const float s = m.x * m.x + m.y * m.y + m.z * m.z;
    if (s < LoadF32(base, kShortest)) {
      Copy16(base, rig + kRigEye, view + kViewPosition);
    } else {
      StoreVec3(
          base, rig + kRigEye,
          Add(v, Scale(ScaleByInverseRoot(base, m, LengthSquaredYZX(m)), LoadF32(base, kMargin))));
    }
  }
  uint32_t record = 0;
  if (LoadU8(base, kAlternateFlow) != 0 && LoadU32(base, kRaceMode) != 1) {
    const uint32_t view_index = kViewIndex.Load(base, kRigOwner.Load(base, behaviour));
    const int8_t k = static_cast<int8_t>(LoadU8(base, kInputRecordOfViewport + view_index));
    record = kInputRecords + kInputRecordSize * static_cast<uint32_t>(static_cast<int32_t>(k));
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_822E6BD0, behaviour, record, view).u64();
}
