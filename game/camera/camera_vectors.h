// Small vector operations the camera behaviours share: three-float vectors, the refined
// normalisation and the turn of a vector by three rows.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"

namespace camera {

using rex::Vec3f;

// Newton constants of the camera's normalisation (the image's double one and half).
constexpr uint32_t kNormaliseOne = 0x8200ED18;
constexpr uint32_t kNormaliseHalf = 0x8200ED20;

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

// v divided by its length, the squares summed x, y, z.
inline Vec3f Normalise(const uint8_t* base, const Vec3f& v) {
  return ScaleByInverseRoot(base, v, v.x * v.x + v.y * v.y + v.z * v.z);
}

// The same with the squares summed y, z, x, as the road and frame routines sum them.
inline float LengthSquaredYZX(const Vec3f& v) { return v.y * v.y + v.z * v.z + v.x * v.x; }
inline Vec3f NormaliseYZX(const uint8_t* base, const Vec3f& v) {
  return ScaleByInverseRoot(base, v, LengthSquaredYZX(v));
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

}  // namespace camera
