// Rigid view transforms of the pad-driven view: rotation rows from a quaternion and back, the
// product and rigid inverse of transforms, turns about an axis and the repair of rotation rows.
// Transforms are four rows of four floats (x axis, y axis, z axis, position), points map as
// p * R + t; the fourth component of a row is carried but never computed.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"
#include "rex/ppc/context.h"

namespace camera {

struct Transform {
  float m[4][4];
};

struct Quaternion {
  float x, y, z, w;
};

// The image constants the transform formulas use.
struct RigidConstants {
  float zero;              // 0x82000B30
  float one;               // 0x82000B34
  float quaternion_scale;  // 0x820443B4, applied to each component before the rows are formed
  float half;              // 0x820063D4, factor of the quaternion extraction
  double newton_one;       // 0x8200ED18
  double newton_half;      // 0x8200ED20
  static RigidConstants Read(const uint8_t* base);
};

Transform LoadTransform(const uint8_t* base, uint32_t address);
void StoreTransform(uint8_t* base, uint32_t address, const Transform& t);
Quaternion LoadQuaternion(const uint8_t* base, uint32_t address);
void StoreQuaternion(uint8_t* base, uint32_t address, const Quaternion& q);

// Rows 0 to 2 of `t` become the rotation of q; the position row is left as it is.
void RowsFromQuaternion(const RigidConstants& k, const Quaternion& q, Transform& t);
// The quaternion of rows 0 to 2 (trace branch, or the branch of the largest diagonal element).
Quaternion QuaternionFromRows(const RigidConstants& k, const Transform& t);
// Rotation rows transposed, position so that the product with `m` has none.
Transform RigidInverse(const Transform& m);
// a * b over the rotation rows and the position row.
Transform TransformProduct(const Transform& a, const Transform& b);
// v times the refined reciprocal of its length.
rex::Vec3f RefinedUnitVector(const RigidConstants& k, const rex::Vec3f& v);
// The factor that makes a constant unit axis (one component the image's one) unit length: the
// refinement of 1/sqrt(one) with the squared length taken as one, none summed.
float ConstantAxisFactor(const RigidConstants& k);
// The turn by `angle` radians about the unit axis u, with a zero position; sine and cosine come
// from the C runtime.
Transform AxisAngleRows(PPCContext& ctx, uint8_t* base, const RigidConstants& k,
                        const rex::Vec3f& u, float angle);
// The first row k of the pair (k, k + 1 mod 3) that `OrthonormaliseRows` keeps, from the rows'
// lengths and normalised rows: a row without positive length is never kept, else the pair whose
// rows are closest to perpendicular (ties keep (0, 1), then (2, 0)).
int KeptRowPair(const RigidConstants& k, const float lengths[3], const rex::Vec3f rows[3]);
// Rows 0 to 2 made unit length and perpendicular, keeping the direction of row k and the plane
// of rows k and k + 1; the position row is untouched.
void OrthonormaliseRows(const RigidConstants& k, Transform& t);
// Applies a rotation `r` (zero position) to `v` in place: rows 0 to 2 only.
void RotateRowsInPlace(const RigidConstants& k, Transform& v, const Transform& r);

}  // namespace camera
