// Body-point offsets of the attached parts: how far the body's current points have moved from
// their reference places, handed to the part routines that tilt or shift the parts.
#include <cmath>

#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kBodyPointTable = 0x82043A48;  // rows of 23 point definitions per body class
constexpr uint32_t kBodyPointRow = 92;
constexpr uint32_t kReferenceFrames = 0x82AA70F0;  // 64-byte frames
constexpr uint32_t kReferencePoint2 = kReferenceFrames + 96;
constexpr uint32_t kPoint2Factor = 0x820063D4;  // image constant
constexpr uint32_t kPointLengths = 6016;        // BodyModelTable: f32 per point definition

// A body point and the reference frame its place is measured against (offsets of the frame's
// third row and position in the reference frame record).
struct PointRef {
  uint32_t point;
  uint32_t third_row;
  uint32_t position;
};
// In the order the points are taken: 6, 8, 5, 7.
constexpr PointRef kFourPoints[] = {{6, 160, 176}, {8, 224, 240}, {5, 288, 304}, {7, 352, 368}};

float PointLength(const uint8_t* base, uint32_t model, uint32_t point) {
  const uint32_t body_class = LoadU32(base, model + kDamageModelBodyClass);
  const uint32_t definition =
      LoadU32(base, kBodyPointTable + kBodyPointRow * body_class + 4 * point);
  return LoadF32(base,
                 LoadU32(base, model + kDamageModelBodyModel) + kPointLengths + 4 * definition);
}

}  // namespace

// r3 = the damage model. Points 6, 8, 5 and 7; the part of kind 0 follows 6 and 8, the part of
// kind 1 follows 5 and 7, then the body's frames are rebuilt.
PPC_FUNC_IMPL(__imp__sub_8227CDA8) {
  const uint32_t model = ctx.r3.u32;
  ppc::GuestStackFrame frame(ctx, base, 16 * 4 * 2);
  const uint32_t block = LoadU32(base, model + kDamageModelBlock);
  const uint32_t body_model = LoadU32(base, model + kDamageModelBodyModel);
  for (uint32_t k = 0; k < 4; ++k) {
    ppc::Call(ctx, base, sub_822484A0, frame.local(16 * k), model + kDamageModelBodyClass, block,
              body_model, kFourPoints[k].point);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    const PointRef& p = kFourPoints[k];
    const float length = PointLength(base, model, p.point);
    const Vec3f row = LoadVec3(base, kReferenceFrames + p.third_row);
    const Vec3f at = LoadVec3(base, kReferenceFrames + p.position);
    const Vec3f now = LoadVec3(base, frame.local(16 * k));
    const float rx = row.x * length, ry = row.y * length, rz = row.z * length;
    StoreVec3(base, frame.local(64 + 16 * k),
              Vec3f{(at.x + rx) - now.x, (at.y + ry) - now.y, (at.z + rz) - now.z});
  }
  ppc::Call(ctx, base, sub_82268C50, model, 0u, frame.local(64), frame.local(80));
  ppc::Call(ctx, base, sub_82268C50, model, 1u, frame.local(96), frame.local(112));
  ppc::Call(ctx, base, sub_8224AAF8, model);
  ppc::Call(ctx, base, sub_82268300, model);
}

// r3 = the damage model. The movement of point 2 from its reference place, with its length, for
// the parts of kinds 0 and 7.
PPC_FUNC_IMPL(__imp__sub_8227D190) {
  const uint32_t model = ctx.r3.u32;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t point = frame.local(0), offset = frame.local(16);
  ppc::Call(ctx, base, sub_822485D0, point, model + kDamageModelBodyClass,
            LoadU32(base, model + kDamageModelBlock), LoadU32(base, model + kDamageModelBodyModel),
            2u, LoadF32(base, kPoint2Factor));
  const Vec3f p = LoadVec3(base, point);
  const Vec3f ref = LoadVec3(base, kReferencePoint2);
  const float dx = p.x - ref.x, dy = p.y - ref.y, dz = p.z - ref.z;
  const float dx2 = dx * dx, dy2 = dy * dy, dz2 = dz * dz;
  StoreVec3(base, offset, Vec3f{dx, dy, dz});
  StoreF32(base, offset + 12, std::sqrt((dx2 + dy2) + dz2));
  ppc::Call(ctx, base, sub_82268AA8, model, 0u, offset);
  ppc::Call(ctx, base, sub_8224B678, model, 7u, offset);
}
