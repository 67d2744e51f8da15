// Single-precision three-vector arithmetic of the simulation's routines, on rex::Vec3f: every
// product and sum rounded to float in the order written, nothing fused.
#pragma once

#include "rex/memory/field.h"

namespace simulation {

using V3 = rex::Vec3f;

inline V3 Load3(const uint8_t* base, uint32_t a) { return rex::LoadVec3(base, a); }
inline void Store3(uint8_t* base, uint32_t a, V3 v) { rex::StoreVec3(base, a, v); }
// a.x b.x + a.y b.y + a.z b.z, summed left to right.
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float SquaredLength(V3 v) { return Dot(v, v); }
inline V3 Scale(float k, V3 v) { return {k * v.x, k * v.y, k * v.z}; }
// a x b, each component as (a_i b_j) - (a_j b_i).
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace simulation
