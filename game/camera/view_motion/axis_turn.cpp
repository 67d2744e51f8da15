// The turn of a behaviour's vector about the fixed axis of the game's data.
#include <cmath>

#include "game/camera/camera_vectors.h"
#include "game/camera/view_motion/rigid_transform.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kTurnAxis = 0x8268E620;
constexpr uint32_t kAngleToRadians = 0x820443A0;
constexpr uint32_t kTurnedVector = 112;
}  // namespace

// r3 = behaviour, f1 = angle: the vector at +112 turned about the axis by the angle.
PPC_FUNC_IMPL(__imp__sub_822DBD28) {
  const uint32_t b = ctx.r3.u32;
  const float angle = static_cast<float>(ctx.f1.f64) * LoadF32(base, kAngleToRadians);
  const Vec3f axis = LoadVec3(base, kTurnAxis);
  const float length_squared =
      std::fmaf(axis.z, axis.z, std::fmaf(axis.x, axis.x, axis.y * axis.y));
  const Vec3f n = ScaleByInverseRoot(base, axis, length_squared);
  const Transform r = AxisAngleRows(ctx, base, RigidConstants::Read(base), n, angle);
  const Rows3 rows{{{r.m[0][0], r.m[0][1], r.m[0][2]},
                    {r.m[1][0], r.m[1][1], r.m[1][2]},
                    {r.m[2][0], r.m[2][1], r.m[2][2]}}};
  StoreVec3(base, b + kTurnedVector, Turn(LoadVec3(base, b + kTurnedVector), rows));
}
