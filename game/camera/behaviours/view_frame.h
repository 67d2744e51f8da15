// Frame maths of the look-at behaviours: the look-at rows from a position towards a target, the
// roll of a frame about an axis, and the re-orthonormalisation that rebuilds a frame from its
// most nearly square pair of rows. `ViewFrame`: four 16-byte rows right, up, forward, position.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/camera/camera_vectors.h"

namespace camera {

constexpr uint32_t kLookAtUpHint = 0x82695670;  // reference up vector of the look-at rows
constexpr uint32_t kFrameRowSize = 16;

inline float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v turned by the angle with sine sn and cosine cs about the unit axis a:
// v cs + (a x v) sn + a (a.v)(one - cs).
inline Vec3f RotateAbout(const Vec3f& v, const Vec3f& a, float sn, float cs, float one) {
  return Add(Add(Scale(v, cs), Scale(Cross(a, v), sn)), Scale(Scale(a, Dot(a, v)), one - cs));
}

// Rows (right, up, forward) at `eye` looking at `target` with the image's up hint.
inline Rows3 LookAtRows(const uint8_t* base, const Vec3f& eye, const Vec3f& target) {
  return LookAtBasis(base, eye, target, rex::LoadVec3(base, kLookAtUpHint));
}

// The rows turned by the angle with sine `sn` and cosine `cs` about the unit axis `a`: new row i
// is (m_i0 row0 + m_i1 row1) + m_i2 row2 of the axis-angle matrix m.
inline Rows3 RollRows(const uint8_t* base, const Rows3& rows, const Vec3f& a, float sn, float cs) {
  const float one = rex::LoadF32(base, kCameraOne);
  const float t = one - cs;
  auto diagonal = [&](float c) { return one - (one - c * c) * t; };
  const float m[3][3] = {{diagonal(a.x), a.x * a.y * t + a.z * sn, a.x * a.z * t - a.y * sn},
                         {a.x * a.y * t - a.z * sn, diagonal(a.y), a.y * a.z * t + a.x * sn},
                         {a.x * a.z * t + a.y * sn, a.y * a.z * t - a.x * sn, diagonal(a.z)}};
  Rows3 out;
  for (int i = 0; i < 3; ++i) {
    out.r[i] =
        Add(Add(Scale(rows.r[0], m[i][0]), Scale(rows.r[1], m[i][1])), Scale(rows.r[2], m[i][2]));
  }
  return out;
}

// Rebuilds rows a, b, c as an orthonormal frame: each row is scaled to unit length, then the row
// of the most nearly square pair (or the row after a degenerate one) is kept and the other two
// are rebuilt from cross products.
inline Rows3 Reorthonormalise(const uint8_t* base, const Rows3& rows) {
  const float one = rex::LoadF32(base, kCameraOne);
  const float zero = rex::LoadF32(base, kCameraZero);
  float len[3];
  Vec3f r[3];
  for (int i = 0; i < 3; ++i) {
    len[i] = std::sqrt(Dot(rows.r[i], rows.r[i]));
    r[i] = Scale(rows.r[i], one / len[i]);
  }
  Vec3f& a = r[0];
  Vec3f& b = r[1];
  Vec3f& c = r[2];
  auto keep_a = [&] {
    c = Normalise(base, Cross(a, b));
    b = Normalise(base, Cross(c, a));
  };
  auto keep_b = [&] {
    a = Normalise(base, Cross(b, c));
    c = Normalise(base, Cross(a, b));
  };
  auto keep_c = [&] {
    b = Normalise(base, Cross(c, a));
    a = Normalise(base, Cross(b, c));
  };
  if (!(len[0] > zero)) {
    keep_b();
  } else if (!(len[1] > zero)) {
    keep_c();
  } else if (!(len[2] > zero)) {
    keep_a();
  } else {
    const float ab = std::fabs(Dot(a, b)), ac = std::fabs(Dot(a, c)), bc = std::fabs(Dot(b, c));
    if (bc < ac) {
      if (bc < ab) {
        keep_b();
      } else {
        keep_a();
      }
    } else if (ac < ab) {
      keep_c();
    } else {
      keep_a();
    }
  }
  return Rows3{{a, b, c}};
}

}  // namespace camera
