// Small vector operations the camera behaviours share: three-float vectors, the refined
// normalisation and the turn of a vector by three rows.
#pragma once

#include <cmath>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"

namespace camera {

using rex::Vec3f;

// Newton constants of the camera's normalisation (the image's double one and half).
constexpr uint32_t kNormaliseOne = 0x8200ED18;
constexpr uint32_t kNormaliseHalf = 0x8200ED20;

// Copies a 16-byte vector, its fourth word included.
inline void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 16; i += 4) rex::StoreU32(base, to + i, rex::LoadU32(base, from + i));
}

inline Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3f Scale(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// v scaled by 1/sqrt(s): the reciprocal square root estimate refined by two Newton steps to full
// single precision. A zero s gives non-finite components.
inline Vec3f ScaleByInverseRoot(const uint8_t* base, const Vec3f& v, float s) {
  const float factor = rex::ppc::ReciprocalSqrt(s, 2, rex::LoadF64(base, kNormaliseOne),
                                                rex::LoadF64(base, kNormaliseHalf));
  return Scale(v, factor);
}

// 1/sqrt(x) with one Newton step in double: y + (y half)(one - x y y), rounded to float; the
// mode-1 camera code normalises this way.
inline float RefinedInverseRootOneStep(const uint8_t* base, float x) {
  const double y = static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
  return static_cast<float>(y + (y * rex::LoadF64(base, kNormaliseHalf)) *
                                    (rex::LoadF64(base, kNormaliseOne) - x * y * y));
}

// v divided by its length, the squares summed x, y, z.
inline Vec3f Normalise(const uint8_t* base, const Vec3f& v) {
  return ScaleByInverseRoot(base, v, v.x * v.x + v.y * v.y + v.z * v.z);
}

// The same with the squares summed y, z, x, as the road and frame routines sum them.
inline float LengthSquaredYZX(const Vec3f& v) { return v.y * v.y + v.z * v.z + v.x * v.x; }
inline Vec3f NormaliseYZX(const uint8_t* base, const Vec3f& v) {
  return ScaleByInverseRoot(base, v, LengthSquaredYZX(v));
}

// The orthogonal projection of q onto the line through e0 and e1 (not limited to the segment),
// the squares and the dot product summed y, z, x. A line without length projects nothing: q
// itself comes back.
inline Vec3f ProjectOntoLine(const uint8_t* base, const Vec3f& e0, const Vec3f& e1,
                             const Vec3f& q) {
  const Vec3f d = Sub(e1, e0);
  const float s = LengthSquaredYZX(d);
  if (!(s > 0)) return q;
  const Vec3f n = ScaleByInverseRoot(base, d, s);
  const Vec3f r = Sub(q, e0);
  const float u = n.y * r.y + n.z * r.z + n.x * r.x;
  return Add(e0, Scale(n, u));
}

// a x b.
inline Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Three rows of a 3x3 turn; a vector v turns to v.x * row0 + v.y * row1 + v.z * row2.
struct Rows3 {
  Vec3f r[3];
};
inline Vec3f Turn(const Vec3f& v, const Rows3& m) {
  return {v.x * m.r[0].x + v.y * m.r[1].x + v.z * m.r[2].x,
          v.x * m.r[0].y + v.y * m.r[1].y + v.z * m.r[2].y,
          v.x * m.r[0].z + v.y * m.r[1].z + v.z * m.r[2].z};
}

// Constants of the camera's basis and quaternion operations.
constexpr uint32_t kCameraZero = 0x82000B30;
constexpr uint32_t kCameraOne = 0x82000B34;
constexpr uint32_t kQuaternionHalf = 0x820063D4;

// The rows (side, up, forward) of a camera at `eye` looking at `look`, the side taken square to
// `hint`: forward = normalised look - eye, side = normalised hint x forward, up = forward x side
// (not normalised again). An eye on the look point gives non-finite rows.
inline Rows3 LookAtBasis(const uint8_t* base, const Vec3f& eye, const Vec3f& look,
                         const Vec3f& hint) {
  const Vec3f f = Normalise(base, Sub(look, eye));
  const Vec3f r = Normalise(base, Cross(hint, f));
  return Rows3{{r, Cross(f, r), f}};
}

// The turn about the unit axis n by the angle whose sine and cosine are s and c, with d = one - c:
// rows (one - (one - nx^2) d, d nx ny + s nz, d nx nz - s ny), and so on.
inline Rows3 AxisAngleRows(const uint8_t* base, const Vec3f& n, float s, float c) {
  const float one = rex::LoadF32(base, kCameraOne);
  const float d = one - c;
  auto diagonal = [&](float a) { return std::fmaf(-(one - a * a), d, one); };
  return Rows3{
      {{diagonal(n.x), std::fmaf(s, n.z, d * n.x * n.y), std::fmaf(-s, n.y, d * n.x * n.z)},
       {std::fmaf(-s, n.z, d * n.x * n.y), diagonal(n.y), std::fmaf(s, n.x, d * n.y * n.z)},
       {std::fmaf(s, n.y, d * n.x * n.z), std::fmaf(-s, n.x, d * n.y * n.z), diagonal(n.z)}}};
}

// Which way the trace of a basis is summed: (m11 + m22) + m00, or (m00 + m11) + m22.
enum class TraceOrder { kYZX, kXYZ };

// Orientation quaternion (x, y, z, w) of rows m0, m1, m2 stored at `out`: from the trace while
// it is above zero, else from the largest diagonal element (ties keep the lower index).
inline void StoreQuaternionFromBasis(uint8_t* base, uint32_t out, const Rows3& rows,
                                     TraceOrder order) {
  const float h = rex::LoadF32(base, kQuaternionHalf);
  const float one = rex::LoadF32(base, kCameraOne);
  const float m[3][3] = {{rows.r[0].x, rows.r[0].y, rows.r[0].z},
                         {rows.r[1].x, rows.r[1].y, rows.r[1].z},
                         {rows.r[2].x, rows.r[2].y, rows.r[2].z}};
  float q[4];  // x, y, z, w
  const float trace =
      order == TraceOrder::kYZX ? (m[1][1] + m[2][2]) + m[0][0] : (m[0][0] + m[1][1]) + m[2][2];
  if (trace > rex::LoadF32(base, kCameraZero)) {
    const float r = std::sqrt(trace + one);
    const float k = h / r;
    q[3] = r * h;
    q[0] = (m[1][2] - m[2][1]) * k;
    q[1] = (m[2][0] - m[0][2]) * k;
    q[2] = (m[0][1] - m[1][0]) * k;
  } else {
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[i][i] < m[2][2]) i = 2;
    if (i == 0) {
      const float r = std::sqrt(m[0][0] - (m[1][1] + m[2][2]) + one);
      const float k = h / r;
      q[0] = r * h;
      q[1] = (m[0][1] + m[1][0]) * k;
      q[2] = (m[0][2] + m[2][0]) * k;
      q[3] = (m[1][2] - m[2][1]) * k;
    } else if (i == 1) {
      const float r = std::sqrt(m[1][1] - (m[0][0] + m[2][2]) + one);
      const float k = h / r;
      q[1] = r * h;
      q[0] = (m[0][1] + m[1][0]) * k;
      q[2] = (m[1][2] + m[2][1]) * k;
      q[3] = (m[2][0] - m[0][2]) * k;
    } else {
      const float r = std::sqrt(m[2][2] - (m[0][0] + m[1][1]) + one);
      const float k = h / r;
      q[2] = r * h;
      q[0] = (m[0][2] + m[2][0]) * k;
      q[1] = (m[1][2] + m[2][1]) * k;
      q[3] = (m[0][1] - m[1][0]) * k;
    }
  }
  for (int j = 0; j < 4; ++j) rex::StoreF32(base, out + 4 * j, q[j]);
}

}  // namespace camera
