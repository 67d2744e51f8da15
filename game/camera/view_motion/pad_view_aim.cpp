// The pad-driven view aimed at its target: the look-at frame from the camera to the target and
// the camera's distance, yaw and pitch in the target's frame; the view's start; and the move to
// a new target that keeps the camera where it was relative to the old one.
#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/pad_view.h"
#include "game/camera/view_motion/rigid_transform.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {

constexpr uint32_t kWorldUp = 0x82695670;
constexpr uint32_t kRadiansToAngle = 0x820443A4;
constexpr uint32_t kStartViewValue = 0x82010C4C;
constexpr uint32_t kControllerManager = 0x82846670;
constexpr uint32_t kPoseValue = 16, kPoseOrientation = 32, kPosePosition = 48;
constexpr uint32_t kObjectWorldToLocal = 112;  // the world object's inverse transform

using PadRef = GuestRef<PadViewBehaviour>;

// y^2 + (x^2 + z^2): z^2 a plain product, then two fused steps.
float LengthSquaredFused(const Vec3f& v) {
  return std::fmaf(v.y, v.y, std::fmaf(v.x, v.x, v.z * v.z));
}

Vec3f NormaliseFused(const uint8_t* base, const Vec3f& v) {
  return ScaleByInverseRoot(base, v, LengthSquaredFused(v));
}

uint32_t TargetMatrix(PPCContext& ctx, uint8_t* base, PadRef b) {
  const uint32_t object =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kPadViewTarget.Load(base, b)).u32();
  return LoadU32(base, object + kTargetBody.offset);
}

}  // namespace

// r3 = behaviour, r4 = view pose: the camera frame looking at the target, and the camera's
// distance, yaw and pitch about the target.
PPC_FUNC_IMPL(__imp__sub_822DD180) {
  const PadRef b(ctx.r3.u32);
  const uint32_t pose = ctx.r4.u32;
  const uint32_t m = TargetMatrix(ctx, base, b);
  Copy16(base, b + kPadViewTransform + kFramePosition, pose + kPosePosition);
  const Vec3f e = LoadVec3(base, b + kPadViewTransform + kFramePosition);
  const Vec3f p = LoadVec3(base, m + 48);
  const Vec3f f = NormaliseFused(base, Sub(p, e));
  // Right = up x forward, up = forward x right.
  const Vec3f u = LoadVec3(base, kWorldUp);
  const Vec3f r =
      NormaliseFused(base, {std::fmaf(f.z, u.y, -(f.y * u.z)), std::fmaf(u.z, f.x, -(f.z * u.x)),
                            std::fmaf(f.y, u.x, -(u.y * f.x))});
  const Vec3f v = {std::fmaf(r.z, f.y, -(r.y * f.z)), std::fmaf(f.z, r.x, -(r.z * f.x)),
                   std::fmaf(r.y, f.x, -(r.x * f.y))};
  StoreVec3(base, b + kPadViewTransform + kFrameSide, r);
  StoreVec3(base, b + kPadViewTransform + kFrameUp, v);
  StoreVec3(base, b + kPadViewTransform + kFrameForward, f);
  StoreU32(base, b + kPadViewTransform + kFrameForward + 12, LoadU32(base, m + 60));

  // The camera in the target's frame.
  const Vec3f t = p;
  float local[3];
  for (uint32_t i = 0; i < 3; ++i) {
    const Vec3f row = LoadVec3(base, m + 16 * i);
    const float shift = -((t.x * row.x + t.y * row.y) + t.z * row.z);
    local[i] = ((e.x * row.x + shift) + e.y * row.y) + e.z * row.z;
  }
  const float length_squared =
      std::fmaf(local[0], local[0], std::fmaf(local[2], local[2], local[1] * local[1]));
  const float distance = std::sqrt(length_squared);
  kOrbitDistance.Store(base, b, distance);
  const float k = LoadF32(base, kRadiansToAngle);
  const float pitch = ppc::Call(ctx, base, sub_8259C100, local[1] / distance).f32();
  kOrbitPitch.Store(base, b, pitch * k);
  const float yaw = ppc::Call(ctx, base, sub_8259C1F8, -local[0], -local[2]).f32();
  kOrbitYaw.Store(base, b, yaw * k);
}

// Start: r3 = behaviour, r4 = view pose. Takes the target's transform, chooses the pad and, unless
// its word +192 forbids it, aims the camera and starts the orbit. Answers 1.
PPC_FUNC_IMPL(__imp__sub_822DDEC0) {
  const PadRef b(ctx.r3.u32);
  const uint32_t pose = ctx.r4.u32;
  const int32_t slot = static_cast<int8_t>(kPadViewPlayerSlot.Load(base, b) & 0xFF);
  const uint64_t controller =
      ppc::Call(ctx, base, sub_82104600, kControllerManager, static_cast<uint32_t>(slot)).u64();
  const uint32_t m = TargetMatrix(ctx, base, b);
  for (uint32_t o = 0; o < 64; o += 4)
    StoreU32(base, b + kPadViewTargetTransform + o, LoadU32(base, m + o));
  kPadViewRebasedTarget.Store(base, b, kPadViewTarget.Load(base, b));
  kPadViewController.Store(base, b, controller == 1 ? 0u : 1u);
  kAutoOrbit.Store(base, b, 0);
  if (kWorldOrbitBlocked.Load(base, b) != 0) {
    kPadViewMode.Store(base, b, kPadViewFree);
  } else {
    kPadViewMode.Store(base, b, kPadViewOrbit);
    ppc::Call(ctx, base, sub_822DD180, b, pose);
    StoreU32(base, pose + kPoseValue, LoadU32(base, kStartViewValue));
  }
  kWorldOrbit.Store(base, b, 0);
  ctx.r3.u64 = 1;
}

// r3 = behaviour, r4 = the new target, r5 = view pose: the camera carried from the old target's
// frame into the new one's; the frame and pose rewritten.
PPC_FUNC_IMPL(__imp__sub_822DD680) {
  const PadRef b(ctx.r3.u32);
  const uint32_t pose = ctx.r5.u32;
  kPadViewTarget.Store(base, b, ctx.r4.u32);
  const RigidConstants k = RigidConstants::Read(base);
  Transform c = LoadTransform(base, b + kPadViewTransform);
  RowsFromQuaternion(k, LoadQuaternion(base, pose + kPoseOrientation), c);
  for (uint32_t j = 0; j < 4; ++j) c.m[3][j] = LoadF32(base, pose + kPosePosition + 4 * j);
  StoreTransform(base, b + kPadViewTransform, c);
  const uint32_t old_object =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kPadViewRebasedTarget.Load(base, b))
          .u32();
  const uint32_t new_object =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kPadViewTarget.Load(base, b)).u32();
  c = TransformProduct(c, LoadTransform(base, old_object + kObjectWorldToLocal));
  StoreTransform(base, b + kPadViewTransform, c);
  c = TransformProduct(c, LoadTransform(base, LoadU32(base, new_object + kTargetBody.offset)));
  StoreTransform(base, b + kPadViewTransform, c);
  kPadViewRebasedTarget.Store(base, b, kPadViewTarget.Load(base, b));
  StoreQuaternion(base, pose + kPoseOrientation, QuaternionFromRows(k, c));
  Copy16(base, pose + kPosePosition, b + kPadViewTransform + kFramePosition);
}
