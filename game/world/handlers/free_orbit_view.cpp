// The camera path object's frame: one player's controller read, then either the scripted camera
// path or a free orbit view whose yaw, pitch and zoom the analogue controls turn, orbiting the
// current target point and published to camera slot 2.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/world/racers/camera_path.h"
#include "game/world/racers/race_flow.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kGameSetupMode = 0x82A52E8C, kGameSetupKind = 0x82A52E94;
constexpr uint32_t kPathRuns = 0x827A7D55, kUpVector = 0x825E68C0;
constexpr uint32_t kWorldDataBase = 0x82AB6F80, kCameraViewTable = 0x82923170;
constexpr uint32_t kViewSlot = 2;
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kHalf = 0x820063D4;
constexpr uint32_t kDeadZone = 0x8202C4F0, kYawRate = 0x8200F984, kPitchRate = 0x8200D6F0;
constexpr uint32_t kZoomRate = 0x820063D4, kAngleScale = 0x8200D558, kDistance = 0x8200FDA0;
constexpr uint32_t kPitchHighTest = 0x8200D5D0, kPitchHigh = 0x82011078, kPitchLow = 0x8200ED18;
constexpr uint32_t kZoomHighTest = 0x82010C1C, kZoomHigh = 0x82011080;
constexpr uint32_t kZoomLowTest = 0x8200FA08, kZoomLow = 0x82011070;
constexpr uint32_t kScalarNumerator = 0x82010BFC;
constexpr uint32_t kYaw = 448, kPitch = 452, kZoom = 456;
constexpr uint32_t kControlPitch = 27, kControlYaw = 26, kControlSpare = 22, kControlZoom = 23;
constexpr uint32_t kControllerEntrySize = 360;

using M3 = float[3][3];

// The turn by `angle` about the unit axis u (row vectors: a point p turns to p R).
void AxisTurn(PPCContext& ctx, uint8_t* base, const Vec3f& u, float angle, M3& r) {
  const float s = Call(ctx, base, sub_8259C328, angle).f32();
  const float c = Call(ctx, base, sub_8259C400, angle).f32();
  const float one = LoadF32(base, kOne);
  const float t = one - c;
  const auto diagonal = [&](float a) { return one - t * (one - a * a); };
  const float xy = t * u.x * u.y, xz = t * u.x * u.z, yz = t * u.y * u.z;
  const float rows[3][3] = {{diagonal(u.x), xy + s * u.z, xz - s * u.y},
                            {xy - s * u.z, diagonal(u.y), yz + s * u.x},
                            {xz + s * u.y, yz - s * u.x, diagonal(u.z)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = rows[i][j];
}

Vec3f Normalised(const uint8_t* base, const Vec3f& v) {
  const float k = LoadF32(base, kOne) / std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
  return {v.x * k, v.y * k, v.z * k};
}

// Orientation quaternion (x, y, z, w) of the rows p: from the trace while it is above zero, else
// from the largest diagonal element (ties keep the lower index).
void StoreOrientation(uint8_t* base, uint32_t out, const M3& p) {
  const float h = LoadF32(base, kHalf), one = LoadF32(base, kOne);
  float q[4];
  const float trace = (p[0][0] + p[1][1]) + p[2][2];
  if (trace > LoadF32(base, kZero)) {
    const float s = std::sqrt(trace + one), r = h / s;
    q[3] = s * h;
    q[0] = (p[1][2] - p[2][1]) * r;
    q[1] = (p[2][0] - p[0][2]) * r;
    q[2] = (p[0][1] - p[1][0]) * r;
  } else {
    int k = 0;
    if (p[1][1] > p[0][0]) k = 1;
    if (p[2][2] > p[k][k]) k = 2;
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    const float others =
        k == 1 ? p[0][0] + p[2][2]
               : p[std::min(a, b)][std::min(a, b)] + p[std::max(a, b)][std::max(a, b)];
    const float s = std::sqrt((p[k][k] - others) + one), r = h / s;
    q[k] = s * h;
    q[a] = (p[a][k] + p[k][a]) * r;
    q[b] = (p[b][k] + p[k][b]) * r;
    q[3] = (p[a][b] - p[b][a]) * r;
  }
  for (int j = 0; j < 4; ++j) StoreF32(base, out + 4 * j, q[j]);
}

float Clamped(const uint8_t* base, float v, uint32_t high_test, uint32_t high, uint32_t low_test,
              uint32_t low) {
  if (v - LoadF32(base, high_test) >= 0) v = float(LoadF64(base, high));
  if (v - LoadF32(base, low_test) < 0) v = float(LoadF64(base, low));
  return v;
}

}  // namespace

// r3 = the camera path object.
PPC_FUNC_IMPL(__imp__sub_820E8550) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t flow = kRaceFlowRecord.address();
  const uint32_t mode = LoadU32(base, kGameSetupMode), kind = LoadU32(base, kGameSetupKind);
  const int8_t slot = (mode == 2 && (kind == 4 || kind == 2))
                          ? 0
                          : int8_t(LoadU8(base, flow + kFlowWord4720.offset + 3));
  const uint32_t manager = main_game::kMainGameObject + main_game::kControllerManager;
  const int8_t port = int8_t(Call(ctx, base, sub_82104600, manager, int32_t(slot)).u8());
  const float z0 = LoadF32(base, kZero);
  float c27 = z0, c26 = z0, c23 = z0;
  if (port != -1) {
    const uint32_t e = main_game::kMainGameObject + main_game::kFirstControllerRecord +
                       kControllerEntrySize * uint32_t(port);
    c27 = Call(ctx, base, sub_8210B580, e, kControlPitch, 0u).f32();
    c26 = Call(ctx, base, sub_8210B580, e, kControlYaw, 0u).f32();
    Call(ctx, base, sub_8210B580, e, kControlSpare, 0u);
    c23 = Call(ctx, base, sub_8210B580, e, kControlZoom, 0u).f32();
  }
  const float dt = Call(ctx, base, sub_8210B3C8, kWorldDataBase).f32();
  if (LoadU8(base, kPathRuns) != 0 || kFlowState.Load(base, kRaceFlowRecord) == 4) {
    Call(ctx, base, sub_820DB050, x);
    return;
  }
  const float dz = LoadF32(base, kDeadZone);
  const bool moved = std::fabs(c26) > dz || std::fabs(c27) > dz || std::fabs(c23) > dz;
  StoreF32(base, x + kYaw, LoadF32(base, x + kYaw) + LoadF32(base, kYawRate) * (dt * c26));
  StoreF32(base, x + kZoom, LoadF32(base, x + kZoom) + LoadF32(base, kZoomRate) * (dt * c23));
  StoreF32(base, x + kPitch, LoadF32(base, x + kPitch) + LoadF32(base, kPitchRate) * (dt * c27));
  Call(ctx, base, sub_820ACED0, x, uint32_t(moved ? 1 : 0));
  const float zoom =
      Clamped(base, LoadF32(base, x + kZoom), kZoomHighTest, kZoomHigh, kZoomLowTest, kZoomLow);
  StoreF32(base, x + kZoom, zoom);
  const float pitch =
      Clamped(base, LoadF32(base, x + kPitch), kPitchHighTest, kPitchHigh, kOne, kPitchLow);
  StoreF32(base, x + kPitch, pitch);

  const float ka = LoadF32(base, kAngleScale);
  M3 m1, m2, p;
  AxisTurn(ctx, base, Normalised(base, LoadVec3(base, kUpVector)), LoadF32(base, x + kYaw) * ka,
           m1);
  AxisTurn(ctx, base, Normalised(base, {m1[0][0], m1[0][1], m1[0][2]}), pitch * ka, m2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p[i][j] = (m1[i][0] * m2[0][j] + m1[i][1] * m2[1][j]) + m1[i][2] * m2[2][j];
  float row3[4];
  for (int j = 0; j < 3; ++j) row3[j] = (z0 * m2[0][j] + z0 * m2[1][j]) + z0 * m2[2][j];
  row3[3] = z0;
  const uint32_t target =
      x + kPathTargets + 16 * kPathTargetIndex.Load(base, GuestRef<CameraPathObject>(x));
  const Vec3f t = LoadVec3(base, target);
  const float kd = LoadF32(base, kDistance);
  const float position[3] = {(row3[0] + t.x) + kd * p[2][0], (row3[1] + t.y) + kd * p[2][1],
                             (row3[2] + t.z) + kd * p[2][2]};
  const uint32_t camera = x + kPathCamera;
  Call(ctx, base, sub_82142B00, kCameraViewTable, kViewSlot, camera, x + kPathCameraBlock);
  StoreOrientation(base, camera + kCameraOrientation, p);
  for (int j = 0; j < 3; ++j) StoreF32(base, camera + kCameraPosition + 4 * j, position[j]);
  StoreF32(base, camera + kCameraPosition + 12, row3[3]);
  StoreF32(base, camera + kCameraScalar, LoadF32(base, kScalarNumerator) / zoom);
  const float step = Call(ctx, base, sub_8210B3C8, main_game::kMainGameObject + 92).f32();
  ppc::CallVirtualSlot(ctx, base, camera, kCameraStepSlot, step);
  Call(ctx, base, sub_82173950, kCameraViewTable, kViewSlot);
}
