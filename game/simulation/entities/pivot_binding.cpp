// Part pivots: binding records, for every part, the offset between its pivot frame and its
// matrix; following rebuilds one part's matrix from its current pivot frame and that offset,
// keeping the scale the part had along each axis about the pivot.
#include <cmath>

#include "game/camera/view_motion/rigid_transform.h"
#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using camera::Transform;

namespace {

constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kUnitLower = 0x8200ED28;  // axis row lengths in [lower, upper] count as unit
constexpr uint32_t kUnitUpper = 0x8203BE44;
// The constant matrix: rows 0 to 2, then the position row.
constexpr uint32_t kConstantRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};

constexpr uint32_t kPartCount = 8;  // s8 in the model data
constexpr uint32_t kModelData = 128;
constexpr uint32_t kOffsetSlots = 8;

uint32_t ModelData(const uint8_t* base, uint32_t section) {
  return LoadU32(base, LoadU32(base, section + kDamageModelRecord) + kModelData);
}

uint32_t PartMatrix(const uint8_t* base, uint32_t section, uint32_t part) {
  return LoadU32(base, section + kDamageModelBlock) + kPartMatrices + 64 * part;
}

// The x, y, z of the four rows; the fourth words keep what they held.
void StoreRows(uint8_t* base, uint32_t address, const Transform& t) {
  for (uint32_t i = 0; i < 4; ++i)
    StoreVec3(base, address + 16 * i, Vec3f{t.m[i][0], t.m[i][1], t.m[i][2]});
}

// The part's pivot frame, built by the pivot routine into a guest buffer.
Transform PivotFrame(PPCContext& ctx, uint8_t* base, uint32_t section, uint32_t buffer,
                     uint32_t part) {
  ppc::Call(ctx, base, sub_82266B60, section, buffer, part);
  return camera::LoadTransform(base, buffer);
}

float RowLength(const uint8_t* base, uint32_t row) {
  const Vec3f v = LoadVec3(base, row);
  return std::sqrt(std::fmaf(v.z, v.z, std::fmaf(v.x, v.x, v.y * v.y)));
}

}  // namespace

// r3 = the damage model section. Records every part's offset to its pivot frame.
PPC_FUNC_IMPL(__imp__sub_8227BF28) {
  const uint32_t section = ctx.r3.u32;
  if (ModelData(base, section) == 0) {
    for (uint32_t j = 0; j < kOffsetSlots; ++j) {
      for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t k = 0; k < 4; ++k) {
          StoreU32(base, section + 64 * j + 16 * r + 4 * k,
                   LoadU32(base, kConstantRows[r] + 4 * k));
        }
      }
    }
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 64);
  for (int32_t j = 0; j < static_cast<int8_t>(LoadU8(base, ModelData(base, section) + kPartCount));
       ++j) {
    const uint32_t part = static_cast<uint32_t>(j);
    const Transform pivot = PivotFrame(ctx, base, section, frame.local(), part);
    const Transform matrix = camera::LoadTransform(base, PartMatrix(base, section, part));
    StoreRows(base, section + 64 * part,
              camera::TransformProduct(pivot, camera::RigidInverse(matrix)));
  }
}

// r3 = the damage model section, r4 = the part. The part's matrix follows its pivot frame.
PPC_FUNC_IMPL(__imp__sub_8227BA38) {
  const uint32_t section = ctx.r3.u32, part = ctx.r4.u32;
  const uint32_t matrix = PartMatrix(base, section, part);
  float lengths[3];
  for (uint32_t r = 0; r < 3; ++r) lengths[r] = RowLength(base, matrix + 16 * r);
  const float one = LoadF32(base, kOne);
  const float lower = LoadF32(base, kUnitLower), upper = LoadF32(base, kUnitUpper);
  for (uint32_t r = 0; r < 3; ++r) {
    const float length = lengths[r];
    if (length >= lower && length <= upper) continue;
    float inverse = 1.0f / length;
    for (int step = 0; step < 2; ++step) inverse = inverse * (one - (inverse * length - one));
    const Vec3f v = LoadVec3(base, matrix + 16 * r);
    StoreVec3(base, matrix + 16 * r, Vec3f{v.x * inverse, v.y * inverse, v.z * inverse});
  }
  ppc::GuestStackFrame frame(ctx, base, 64);
  const Transform pivot = PivotFrame(ctx, base, section, frame.local(), part);
  const Transform offset = camera::LoadTransform(base, section + 64 * part);
  StoreRows(base, matrix, camera::TransformProduct(camera::RigidInverse(offset), pivot));
  ppc::Call(ctx, base, sub_8224BC60, section, part, lengths[0]);
  ppc::Call(ctx, base, sub_8224BDC8, section, part, lengths[1]);
  ppc::Call(ctx, base, sub_8224BF38, section, part, lengths[2]);
}
