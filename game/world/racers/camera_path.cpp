// The camera path's frame: the current segment of the playing sequence is flown by the pose
// builder of its keyframe kind (absolute angles beside the focus object's box, or looking at a
// target from the segment's length or from the interpolated point), steps on when its time has
// run out, and is published to camera slot 2 as a quaternion, a position and a scalar.
#include "game/world/racers/camera_path.h"

#include <cmath>
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kFocusObject = 0x825E6854;  // word: the object the kind-0 flight keeps beside
constexpr uint32_t kUpVector = 0x825E68C0;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kAngleScale = 0x8200D558;
constexpr uint32_t kEaseScale = 0x82009594;
constexpr uint32_t kCueValue = 0x82002C04;
constexpr uint32_t kRsqrtOne = 0x8200ED18;    // double
constexpr uint32_t kRsqrtHalf = 0x8200ED20;   // double
constexpr uint32_t kSegmentCue = 0x827A7DD0;  // the sound-cue record at the effects set's start
constexpr uint32_t kCameraViewTable = main_game::kFrameRenderer;
constexpr uint32_t kPathCameraSlot = 2;
constexpr uint32_t kFrameStepSource = main_game::kMainGameObject + 92;
constexpr uint32_t kFocusModel = 144;
constexpr uint32_t kBoxCorner0 = 7472, kBoxCorner1 = 7488;

using V = Vec3f;
V Add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Scale(V a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(V a, V b) {
  const float xy = a.x * b.x + a.y * b.y;
  return xy + a.z * b.z;
}
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Lerp(V a, V b, float t) { return Add(a, Scale(Sub(b, a), t)); }

struct Matrix {
  V r[3];
};

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 3; ++i) {
    const float ai[3] = {a.r[i].x, a.r[i].y, a.r[i].z};
    const float col[3][3] = {{b.r[0].x, b.r[1].x, b.r[2].x},
                             {b.r[0].y, b.r[1].y, b.r[2].y},
                             {b.r[0].z, b.r[1].z, b.r[2].z}};
    float out[3];
    for (int j = 0; j < 3; ++j) {
      const float s = ai[0] * col[j][0] + ai[1] * col[j][1];
      out[j] = s + ai[2] * col[j][2];
    }
    m.r[i] = {out[0], out[1], out[2]};
  }
  return m;
}

struct Builder {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t object;
  float one, half;

  float F(uint32_t address) const { return LoadF32(base, address); }

  V Normalised(V v) const {
    const float k =
        ppc::ReciprocalSqrt(Dot(v, v), 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
    return Scale(v, k);
  }

  // Rotation by `angle` about the unit axis u, with the runtime's single-precision sine and
  // cosine.
  Matrix AxisAngle(V u, float angle) const {
    const float c = ppc::Call(ctx, base, sub_8259C400, angle).f32();
    const float s = ppc::Call(ctx, base, sub_8259C328, angle).f32();
    const float k = one - c;
    const auto diagonal = [&](float a) { return one - k * (one - a * a); };
    const auto mixed = [&](float a, float b) { return (k * a) * b; };
    return {{{diagonal(u.x), mixed(u.x, u.y) + s * u.z, mixed(u.x, u.z) - s * u.y},
             {mixed(u.x, u.y) - s * u.z, diagonal(u.y), mixed(u.y, u.z) + s * u.x},
             {mixed(u.x, u.z) + s * u.y, mixed(u.y, u.z) - s * u.x, diagonal(u.z)}}};
  }

  // Yaw about the up vector, pitch about the yawed right axis, roll about the resulting forward
  // axis.
  Matrix Orientation(uint32_t keyframe) const {
    const GuestRef<CameraKeyframe> key(keyframe);
    const float ka = F(kAngleScale);
    const Matrix m1 =
        AxisAngle(Normalised(LoadVec3(base, kUpVector)), kKeyYaw.Load(base, key) * ka);
    const Matrix m2 = AxisAngle(Normalised(m1.r[0]), kKeyPitch.Load(base, key) * ka);
    const Matrix p = Multiply(m2, m1);
    const Matrix m3 = AxisAngle(Normalised(p.r[2]), kKeyRoll.Load(base, key) * ka);
    return Multiply(m3, p);
  }

  // Rows right, up and forward looking from `from` at the current target.
  Matrix LookAt(V from, V* forward_out, V* target_out) const {
    const uint32_t index = kPathTargetIndex.Load(base, GuestRef<CameraPathObject>(object));
    const V target = LoadVec3(base, object + kPathTargets + 16 * index);
    const V forward = Normalised(Sub(target, from));
    const V right = Normalised(Cross(LoadVec3(base, kUpVector), forward));
    *forward_out = forward;
    *target_out = target;
    return {{right, Cross(forward, right), forward}};
  }

  // A keyframe point moved next to the focus object's box: into the object's frame, clipped on
  // its way to the box centre, pulled back along that line and returned to the world.
  V BesideFocus(V point) const {
    const uint32_t focus = LoadU32(base, kFocusObject);
    const V r0 = LoadVec3(base, focus + 16), r1 = LoadVec3(base, focus + 32),
            r2 = LoadVec3(base, focus + 48), t = LoadVec3(base, focus + 64);
    const uint32_t model = LoadU32(base, focus + kFocusModel);
    const V b0 = LoadVec3(base, model + kBoxCorner0), b1 = LoadVec3(base, model + kBoxCorner1);
    const V centre = Scale(Add(b0, b1), half);
    const V local{Dot(r0, point) - Dot(r0, t), Dot(r1, point) - Dot(r1, t),
                  Dot(r2, point) - Dot(r2, t)};
    ppc::GuestStackFrame frame(ctx, base, 96);
    const uint32_t segment = frame.local(0), box = frame.local(32), out = frame.local(64);
    StoreVec3(base, segment, local);
    StoreVec3(base, segment + 16, centre);
    StoreVec3(base, box, b0);
    StoreVec3(base, box + 16, b1);
    const uint32_t crossing = ppc::Call(ctx, base, sub_8235A270, segment, box, out).u32();
    V q = local;
    // Only a crossing writes a point; otherwise the keyframe point stays where it is.
    if (crossing == 1) {
      const V x = LoadVec3(base, out);
      const V d = Sub(x, local);
      const float k = one / std::sqrt(Dot(d, d));
      q = Sub(x, Scale(Scale(d, k), F(kEaseScale)));
    }
    const V w = Add(Add(Scale(r0, q.x), Scale(r1, q.y)), Scale(r2, q.z));
    return Add(w, t);
  }
};

// Quaternion x, y, z, w of the rows of a rotation.
void StoreQuaternion(uint8_t* base, uint32_t out, const Matrix& rows, float zero, float one,
                     float half) {
  const float m[3][3] = {{rows.r[0].x, rows.r[0].y, rows.r[0].z},
                         {rows.r[1].x, rows.r[1].y, rows.r[1].z},
                         {rows.r[2].x, rows.r[2].y, rows.r[2].z}};
  float q[4];
  const float trace = (m[0][0] + m[1][1]) + m[2][2];
  if (trace > zero) {
    const float r = std::sqrt(trace + one);
    const float f = half / r;
    q[0] = (m[1][2] - m[2][1]) * f;
    q[1] = (m[2][0] - m[0][2]) * f;
    q[2] = (m[0][1] - m[1][0]) * f;
    q[3] = r * half;
  } else {
    int i = 0;
    if (m[0][0] < m[1][1]) {
      i = m[1][1] < m[2][2] ? 2 : 1;
    } else {
      i = m[0][0] < m[2][2] ? 2 : 0;
    }
    if (i == 0) {
      const float r = std::sqrt((m[0][0] - (m[1][1] + m[2][2])) + one);
      const float f = half / r;
      q[0] = r * half;
      q[1] = (m[1][0] + m[0][1]) * f;
      q[2] = (m[0][2] + m[2][0]) * f;
      q[3] = (m[1][2] - m[2][1]) * f;
    } else if (i == 1) {
      const float r = std::sqrt((m[1][1] - (m[2][2] + m[0][0])) + one);
      const float f = half / r;
      q[0] = (m[1][0] + m[0][1]) * f;
      q[1] = r * half;
      q[2] = (m[2][1] + m[1][2]) * f;
      q[3] = (m[2][0] - m[0][2]) * f;
    } else {
      const float r = std::sqrt((m[2][2] - (m[0][0] + m[1][1])) + one);
      const float f = half / r;
      q[0] = (m[2][0] + m[0][2]) * f;
      q[1] = (m[2][1] + m[1][2]) * f;
      q[2] = r * half;
      q[3] = (m[0][1] - m[1][0]) * f;
    }
  }
  for (int k = 0; k < 4; ++k) StoreF32(base, out + 4 * k, q[k]);
}

}  // namespace

// Camera path frame. r3 = the camera path object.
PPC_FUNC_IMPL(__imp__sub_820DB050) {
  const uint32_t object = ctx.r3.u32;
  const GuestRef<CameraPathObject> path(object);
  if (kPathFinished.Load(base, path) != 0) {
    ppc::Call(ctx, base, sub_820C5F90, path);
    return;
  }

  const int32_t sequence = kPathSequence.Load(base, path);
  const int32_t step = kPathStep.Load(base, path);
  const int32_t length = static_cast<int8_t>(LoadU8(base, kPathLengthTable + sequence));
  const uint32_t keyframe =
      step < length
          ? kCameraKeyframes +
                kCameraKeyframeSize * LoadU8(base, kPathStepTable + kPathStepRow * sequence + step)
          : 0;
  const GuestRef<CameraKeyframe> key(keyframe);
  const GuestRef<CameraKeyframe> end(keyframe + kCameraKeyframeSize);
  const uint32_t kind = LoadU32(
      base, keyframe + kCameraKeyframeSize * kPathKindFromEnd.Load(base, path) + kKeyKind.offset);
  const float scalar0 = kKeyScalar.Load(base, key);
  const float scalar1 = kKeyScalar.Load(base, end);
  const float duration = kKeyDuration.Load(base, key);
  const bool last_step = step == length - 1;

  const float zero = LoadF32(base, image::kZeroFloat);
  const Builder b{ctx, base, object, LoadF32(base, image::kOneFloat), LoadF32(base, kHalf)};
  const V p0 = LoadVec3(base, keyframe), p1 = LoadVec3(base, end.address());

  // The segment parameter, eased out on the last step of a sequence.
  const auto parameter = [&] {
    float t = kPathElapsed.Load(base, path) / duration;
    if (last_step) {
      const float tt = t * t;
      t = std::fmaf(t, b.F(kEaseScale), -tt);
    }
    return t;
  };
  // The segment's end: steps on when its time has run out. False when the sequence ended (the
  // path is finished and nothing is published this frame); `current` becomes the new keyframe.
  uint32_t current = keyframe;
  const auto segment_end = [&]() -> bool {
    if (!(kPathElapsed.Load(base, path) > duration)) return true;
    if (last_step) kPathEndedKeyframe.Store(base, path, keyframe);
    const uint32_t next = ppc::Call(ctx, base, sub_820ACCB0, path).u32();
    if (next == 0) {
      kPathFinished.Store(base, path, 1);
      return false;
    }
    kPathElapsed.Store(base, path, zero);
    ppc::Call(ctx, base, sub_820B4AD0, kSegmentCue, 0, 0u, b.F(kCueValue));
    current = next;
    return true;
  };

  Matrix rows{};
  V position{};
  bool posed = true;
  if (kind == 0) {
    const V w0 = b.BesideFocus(p0);
    const V w1 = b.BesideFocus(p1);
    const float t = parameter();
    if (!segment_end()) return;
    rows = b.Orientation(current);
    position = Lerp(w0, w1, t);
  } else if (kind == 1 || kind == 2) {
    const V span = Sub(p1, p0);
    const float reach = std::sqrt(Dot(span, span));
    const float t = parameter();
    if (!segment_end()) return;
    const V from = Lerp(p0, p1, t);
    V forward{}, target{};
    rows = b.LookAt(from, &forward, &target);
    position = kind == 1 ? Sub(target, Scale(forward, reach)) : from;
  } else {
    // Kinds past 2 have no builder: the camera keeps its previous pose.
    posed = false;
  }

  const uint32_t camera = object + kPathCamera;
  ppc::Call(ctx, base, sub_82142B00, kCameraViewTable, kPathCameraSlot, camera,
            object + kPathCameraBlock);
  if (posed) {
    StoreQuaternion(base, camera + kCameraOrientation, rows, zero, b.one, b.half);
    StoreVec3(base, camera + kCameraPosition, position);
  }
  const float elapsed = kPathElapsed.Load(base, path);
  StoreF32(base, camera + kCameraScalar, scalar0 + (elapsed * (scalar1 - scalar0)) / duration);
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kFrameStepSource).f32();
  ppc::CallVirtualSlot(ctx, base, camera, kCameraStepSlot, dt);
  ppc::Call(ctx, base, sub_82173950, kCameraViewTable, kPathCameraSlot);
  const float step_time = ppc::Call(ctx, base, sub_8210B3C8, kFrameStepSource).f32();
  kPathElapsed.Store(base, path, kPathElapsed.Load(base, path) + step_time);
}
