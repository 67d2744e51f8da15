// The follow view's heading step: the heading steered towards the stick direction (or back to
// zero, or held at the fixed value), and the caller's offset scaled for side-on and head-on views
// by the followed vehicle's proportions.
#include <cmath>

#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/follow_camera.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kPlayerBody = 144;  // address word of the player's record
constexpr uint32_t kExtentA = 7472;    // two extents of the body, 16 bytes apart
constexpr uint32_t kExtentB = 7488;
constexpr uint32_t kWorkOffset = 48;  // the caller's offset vector

constexpr uint32_t kLowBound = 0x8200D098;  // also the factor that turns a sign
constexpr uint32_t kRadiansFromAngle = 0x820443A0;
constexpr uint32_t kSteeringRate = 0x8200ED80;
constexpr uint32_t kFixedHeadingValue = 0x82010BF4;
constexpr uint32_t kSideOnScale = 0x8204481C;
constexpr uint32_t kHeadOnScale = 0x82044794;
constexpr uint32_t kSideFactorScale = 0x82010DE0;

using FollowRef = GuestRef<FollowCameraBehaviour>;

float Library(PPCContext& ctx, uint8_t* base, PPCFunc* f, float x) {
  return ppc::Call(ctx, base, f, static_cast<double>(x)).f32();
}
}  // namespace

// r3 = behaviour, r4 = heading value, r5 = side factor, r6 = the caller's work record.
PPC_FUNC_IMPL(__imp__sub_822FC970) {
  const FollowRef b(ctx.r3.u32);
  const uint32_t pv = ctx.r4.u32, pk = ctx.r5.u32, work = ctx.r6.u32;
  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  const float low = LoadF32(base, kLowBound);
  const float v = LoadF32(base, pv);

  float goal = zero;
  if (kFreeLookActive.Load(base, b) != 0) {
    const float dx = LoadF32(base, b + kFreeLookDir), dy = LoadF32(base, b + kFreeLookDir + 4);
    goal = DirectionAngle(ctx, base, dx, dy);
  }
  float heading;
  if (kFixedHeading.Load(base, b) != 0) {
    ppc::Call(ctx, base, sub_822EE290, static_cast<double>(v), static_cast<double>(goal));
    heading = LoadF32(base, kFixedHeadingValue);
  } else {
    const float turn =
        ppc::Call(ctx, base, sub_822EE290, static_cast<double>(v), static_cast<double>(goal)).f32();
    heading = turn * LoadF32(base, kSteeringRate) + v;
  }

  const uint32_t record = ppc::Call(ctx, base, sub_8232DA90, main_game::kRaceWorldBlock,
                                    kFollowTargetSlot.Load(base, b))
                              .u32();
  const uint32_t body = LoadU32(base, record + kPlayerBody);
  const Vec3f a = LoadVec3(base, body + kExtentA), e = LoadVec3(base, body + kExtentB);

  const float theta = heading * LoadF32(base, kRadiansFromAngle);
  float s = Library(ctx, base, sub_8259C328, theta);
  float c = Library(ctx, base, sub_8259C400, theta);
  const float px = s + zero * c, pz = c - zero * s;
  const float q = pz * zero + px;
  const float ratio = (a.x - e.x) / (a.z - e.z);
  const float k1 = std::fabs(q) * (ratio - one) * LoadF32(base, kSideOnScale) + one;
  Vec3f offset = Scale(LoadVec3(base, work + kWorkOffset), k1);

  s = Library(ctx, base, sub_8259C328, theta);
  c = Library(ctx, base, sub_8259C400, theta);
  float u = low * (c - zero * s) + zero * (s + zero * c);
  if (zero > u) u = zero;
  const float k2 = u * LoadF32(base, kHeadOnScale) + one;
  offset = Scale(offset, k2);
  StoreVec3(base, work + kWorkOffset, offset);
  StoreF32(base, pk, u * LoadF32(base, kSideFactorScale));
  StoreF32(base, pv, heading);
}
