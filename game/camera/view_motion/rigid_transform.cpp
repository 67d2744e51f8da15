// Rigid view transforms of the pad-driven view.
#include "game/camera/view_motion/rigid_transform.h"

#include <cmath>

#include "game/camera/camera_vectors.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace camera {

namespace {
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kQuaternionScale = 0x820443B4;
constexpr uint32_t kHalf = 0x820063D4;

Vec3f Row(const Transform& t, int i) { return {t.m[i][0], t.m[i][1], t.m[i][2]}; }
void SetRow(Transform& t, int i, const Vec3f& v) {
  t.m[i][0] = v.x;
  t.m[i][1] = v.y;
  t.m[i][2] = v.z;
}
float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

RigidConstants RigidConstants::Read(const uint8_t* base) {
  return {rex::LoadF32(base, kZero),
          rex::LoadF32(base, kOne),
          rex::LoadF32(base, kQuaternionScale),
          rex::LoadF32(base, kHalf),
          rex::LoadF64(base, kNormaliseOne),
          rex::LoadF64(base, kNormaliseHalf)};
}

Transform LoadTransform(const uint8_t* base, uint32_t address) {
  Transform t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[i][j] = rex::LoadF32(base, address + 16 * i + 4 * j);
  return t;
}

void StoreTransform(uint8_t* base, uint32_t address, const Transform& t) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rex::StoreF32(base, address + 16 * i + 4 * j, t.m[i][j]);
}

Quaternion LoadQuaternion(const uint8_t* base, uint32_t a) {
  return {rex::LoadF32(base, a), rex::LoadF32(base, a + 4), rex::LoadF32(base, a + 8),
          rex::LoadF32(base, a + 12)};
}

void StoreQuaternion(uint8_t* base, uint32_t a, const Quaternion& q) {
  rex::StoreF32(base, a, q.x);
  rex::StoreF32(base, a + 4, q.y);
  rex::StoreF32(base, a + 8, q.z);
  rex::StoreF32(base, a + 12, q.w);
}

void RowsFromQuaternion(const RigidConstants& k, const Quaternion& q, Transform& t) {
  const float a = k.quaternion_scale * q.x, b = k.quaternion_scale * q.y;
  const float c = k.quaternion_scale * q.z, d = k.quaternion_scale * q.w;
  t.m[0][0] = (k.one - b * b) - c * c;
  t.m[0][1] = c * d + a * b;
  t.m[0][2] = c * a - b * d;
  t.m[1][0] = a * b - c * d;
  t.m[1][1] = (k.one - a * a) - c * c;
  t.m[1][2] = d * a + c * b;
  t.m[2][0] = b * d + c * a;
  t.m[2][1] = c * b - d * a;
  t.m[2][2] = (k.one - a * a) - b * b;
}

Quaternion QuaternionFromRows(const RigidConstants& k, const Transform& t) {
  const auto& m = t.m;
  const float trace = (m[1][1] + m[2][2]) + m[0][0];
  Quaternion q;
  if (k.zero < trace) {
    const float s = std::sqrt(k.one + trace);
    const float f = k.half / s;
    q.w = k.half * s;
    q.x = (m[1][2] - m[2][1]) * f;
    q.y = (m[2][0] - m[0][2]) * f;
    q.z = (m[0][1] - m[1][0]) * f;
    return q;
  }
  int i;
  if (m[1][1] > m[0][0]) {
    i = m[2][2] > m[1][1] ? 2 : 1;
  } else {
    i = m[2][2] > m[0][0] ? 2 : 0;
  }
  if (i == 0) {
    const float s = std::sqrt(k.one + (m[0][0] - (m[2][2] + m[1][1])));
    const float f = k.half / s;
    q.x = k.half * s;
    q.y = (m[1][0] + m[0][1]) * f;
    q.z = (m[2][0] + m[0][2]) * f;
    q.w = (m[1][2] - m[2][1]) * f;
  } else if (i == 1) {
    const float s = std::sqrt(k.one + (m[1][1] - (m[0][0] + m[2][2])));
    const float f = k.half / s;
    q.y = k.half * s;
    q.x = (m[1][0] + m[0][1]) * f;
    q.z = (m[2][1] + m[1][2]) * f;
    q.w = (m[2][0] - m[0][2]) * f;
  } else {
    const float s = std::sqrt(k.one + (m[2][2] - (m[1][1] + m[0][0])));
    const float f = k.half / s;
    q.z = k.half * s;
    q.x = (m[2][0] + m[0][2]) * f;
    q.y = (m[2][1] + m[1][2]) * f;
    q.w = (m[0][1] - m[1][0]) * f;
  }
  return q;
}

Transform RigidInverse(const Transform& m) {
  Transform r = m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
  const float tx = m.m[3][0], ty = m.m[3][1], tz = m.m[3][2];
  for (int i = 0; i < 3; ++i) r.m[3][i] = -((tx * m.m[i][0] + ty * m.m[i][1]) + tz * m.m[i][2]);
  return r;
}

Transform TransformProduct(const Transform& a, const Transform& b) {
  Transform c = a;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      float v = (a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + a.m[i][2] * b.m[2][j];
      if (i == 3) v = v + b.m[3][j];
      c.m[i][j] = v;
    }
  }
  return c;
}

Vec3f RefinedUnitVector(const RigidConstants& k, const Vec3f& v) {
  const float length_squared = v.x * v.x + v.y * v.y + v.z * v.z;
  return Scale(v, rex::ppc::ReciprocalSqrt(length_squared, 2, k.newton_one, k.newton_half));
}

float ConstantAxisFactor(const RigidConstants& k) {
  double r = static_cast<float>(1.0 / std::sqrt(k.newton_one));
  for (int i = 0; i < 2; ++i) r = r - (r * r - k.newton_one) * (k.newton_half * r);
  return static_cast<float>(r);
}

Transform AxisAngleRows(PPCContext& ctx, uint8_t* base, const RigidConstants& k, const Vec3f& u,
                        float angle) {
  const float s = rex::ppc::Call(ctx, base, sub_8259C328, angle).f32();
  const float c = rex::ppc::Call(ctx, base, sub_8259C400, angle).f32();
  const float t = k.one - c;
  const float xy = u.x * u.y, xz = u.x * u.z, yz = u.y * u.z;
  Transform r{};
  r.m[0][0] = k.one - (k.one - u.x * u.x) * t;
  r.m[0][1] = s * u.z + t * xy;
  r.m[0][2] = t * xz - s * u.y;
  r.m[1][0] = t * xy - s * u.z;
  r.m[1][1] = k.one - (k.one - u.y * u.y) * t;
  r.m[1][2] = t * yz + s * u.x;
  r.m[2][0] = s * u.y + t * xz;
  r.m[2][1] = t * yz - s * u.x;
  r.m[2][2] = k.one - t * (k.one - u.z * u.z);
  r.m[3][0] = r.m[3][1] = r.m[3][2] = k.zero;
  return r;
}

int KeptRowPair(const RigidConstants& k, const float lengths[3], const Vec3f rows[3]) {
  if (!(k.zero < lengths[0])) return 1;
  if (!(lengths[1] > k.zero)) return 2;
  if (!(lengths[2] > k.zero)) return 0;
  const float d01 = std::fabs(Dot(rows[0], rows[1]));
  const float d12 = std::fabs(Dot(rows[1], rows[2]));
  const float d02 = std::fabs(Dot(rows[0], rows[2]));
  if (d12 < d02 && d12 < d01) return 1;
  if (d02 < d01) return 2;
  return 0;
}

void OrthonormaliseRows(const RigidConstants& k, Transform& t) {
  float lengths[3];
  Vec3f n[3];
  for (int i = 0; i < 3; ++i) {
    const Vec3f r = Row(t, i);
    lengths[i] = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    n[i] = Scale(r, k.one / lengths[i]);
    SetRow(t, i, n[i]);
  }
  const int a = KeptRowPair(k, lengths, n);
  const int b = (a + 1) % 3, c = (a + 2) % 3;
  const Vec3f third = RefinedUnitVector(k, Cross(n[a], n[b]));
  SetRow(t, c, third);
  SetRow(t, b, RefinedUnitVector(k, Cross(third, n[a])));
}

void RotateRowsInPlace(const RigidConstants& k, Transform& v, const Transform& r) {
  const float saved[3] = {v.m[3][0], v.m[3][1], v.m[3][2]};
  v.m[3][0] = v.m[3][1] = v.m[3][2] = k.zero;
  v = TransformProduct(v, r);
  for (int j = 0; j < 3; ++j) v.m[3][j] = saved[j];
}

}  // namespace camera
