// Where camera frames are anchored on a followed car and how they are turned: the car's anchor
// on the road's cross-section, the frame looking along a direction, and the frame looking along
// the car's travel with the route's tilt taken out.
#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kRoutePointCount = 0x82CDFF78;
constexpr uint32_t kBasisRows = 0x82695070;
constexpr uint32_t kDefaultPosition = 0x82AB2000;
constexpr uint32_t kReferenceUp = 0x82695670;
constexpr uint32_t kSteepest = 0x82044498;
constexpr uint32_t kShortest = 0x820443D8;
constexpr uint32_t kSlowSpeed = 0x8200ED80;

bool OnRoute(int8_t mode) { return mode >= 1 && mode <= 3; }
}  // namespace

// Anchor of a target: its position, projected onto the road's cross-section at its progress
// while it follows the route. r3 = output vector, r4 = target.
PPC_FUNC_IMPL(__imp__sub_82316F88) {
  const uint32_t out = ctx.r3.u32;
  const TargetRef target(ctx.r4.u32);
  const uint32_t position = kTargetBody.Load(base, target) + kFramePosition;
  const int8_t mode = kTargetRouteMode.Load(base, target);
  if (LoadU8(base, kAlternateFlow) != 0 ||
      static_cast<int32_t>(LoadU32(base, kRoutePointCount)) <= 0 || !OnRoute(mode)) {
    Copy16(base, out, position);
    return;
  }
  const GuestRef<RouteProgress> route = kTargetRouteProgress.Load(base, target);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t handle = frame.local(0), side0 = frame.local(16), side1 = frame.local(32);
  StoreU64(base, handle, LoadU64(base, CurrentLinkHandle(base, route)));
  double progress;
  if (mode == 1) {
    progress = kRouteLinkProgress.Load(base, route);
  } else {
    progress = ppc::Call(ctx, base, sub_820A8E28, handle, position).f64();
  }
  ppc::Call(ctx, base, sub_823041D8, side0, handle, 0u, 0u, progress);
  ppc::Call(ctx, base, sub_823041D8, side1, handle, 0u, 1u, progress);

  StoreVec3(base, out,
            ProjectOntoLine(base, LoadVec3(base, side0), LoadVec3(base, side1),
                            LoadVec3(base, position)));
  StoreU32(base, out + 12, LoadU32(base, position + 12));
}

// Camera frame anchored at a target and looking along a direction (flattened for the forward
// axis); a steep or short direction gives the default orientation. r3 = output frame,
// r4 = target, r5 = direction.
PPC_FUNC_IMPL(__imp__sub_823171A8) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t target = ctx.r4.u32;
  const uint32_t direction = ctx.r5.u32;
  for (uint32_t row = 0; row < 3; ++row) Copy16(base, out + 16 * row, kBasisRows + 16 * row);
  Copy16(base, out + kFramePosition, kDefaultPosition);
  ppc::Call(ctx, base, sub_82316F88, out + kFramePosition, target);
  Copy16(base, out + kFrameUp, kReferenceUp);

  const Vec3f d = LoadVec3(base, direction);
  const float zero = LoadF32(base, image::kZeroFloat);
  const bool steep = std::fabs(d.y) > LoadF32(base, kSteepest);
  if (steep || d.y * d.y + d.x * d.x + d.z * d.z < LoadF32(base, kShortest)) {
    StoreVec3(base, out + kFrameForward, {zero, zero, LoadF32(base, image::kOneFloat)});
    return;
  }
  StoreVec3(base, out + kFrameForward, NormaliseYZX(base, {d.x, zero, d.z}));
  StoreU32(base, out + kFrameForward + 12, LoadU32(base, direction + 12));
  const Vec3f side = NormaliseYZX(base, Cross(LoadVec3(base, kReferenceUp), d));
  StoreVec3(base, out + kFrameSide, side);
  StoreVec3(base, out + kFrameUp, NormaliseYZX(base, Cross(d, side)));
}

// Frame of a followed target looking along its travel (its forward axis when slow); on the
// route the travel loses its part along the normal of the route's plane. r3 = output frame,
// r4 = target.
PPC_FUNC_IMPL(__imp__sub_8231CF20) {
  const uint32_t out = ctx.r3.u32;
  const TargetRef target(ctx.r4.u32);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t look = frame.local(0), along = frame.local(16), across = frame.local(32);
  if (kTargetSpeed.Load(base, target) < LoadF32(base, kSlowSpeed)) {
    Copy16(base, look, kTargetBody.Load(base, target) + kFrameForward);
  } else {
    Copy16(base, look, target + kTargetTravelDirection);
    if (OnRoute(kTargetRouteMode.Load(base, target))) {
      const uint32_t handle = CurrentLinkHandle(base, kTargetRouteProgress.Load(base, target));
      ppc::Call(ctx, base, sub_820A8B20, handle, along);
      const Vec3f a = NormaliseYZX(base, LoadVec3(base, along));
      ppc::Call(ctx, base, sub_820A9340, handle, across);
      const Vec3f b = NormaliseYZX(base, LoadVec3(base, across));
      const Vec3f n = NormaliseYZX(base, Cross(b, a));
      const Vec3f l = LoadVec3(base, look);
      const float k = l.z * n.z + l.y * n.y + l.x * n.x;
      StoreVec3(base, look, Sub(l, Scale(n, k)));
    }
  }
  ppc::Call(ctx, base, sub_823171A8, out, target, look);
}
