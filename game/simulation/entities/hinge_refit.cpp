// Hinge-point refit: after the body's deformation frames change, both hinge points of every
// hinged part still on the vehicle follow them, each point moved by its rest position through a
// weighted blend of up to two frames and the base frame. A hinge line squeezed shorter loosens
// its part.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kZero = image::kZeroFloat;  // C0
constexpr uint32_t kOne = image::kOneFloat;    // C1
constexpr uint32_t kShortestTested = 0x8200FDBC;
constexpr uint32_t kLowestRatio = 0x8200F9D8;
constexpr uint32_t kLongerRatio = 0x8200ED18;    // f64, used at or above one
constexpr uint32_t kSqueezedRatio = 0x820295C8;  // f64, used below the lowest ratio
// Base frame: rows 0 to 2, then the position row.
constexpr uint32_t kBaseRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};

constexpr uint32_t kModelRecordTable = 128;
constexpr uint32_t kHingedPartCount = 8;  // s8 in that table
// BodyModelTable: rest positions, blend frame indexes and weights of the hinge points.
constexpr uint32_t kRestPoints = 5760;
constexpr uint32_t kBlendIndexes = 6248;
constexpr uint32_t kBlendWeights = 6388;

constexpr int8_t kPartDetachedState = kPartDetached;

float Distance(const Vec3f& a, const Vec3f& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

// The new place of hinge point (i, s).
Vec3f RefitPoint(const uint8_t* base, uint32_t block, uint32_t table, uint32_t i, uint32_t s) {
  const float zero = LoadF32(base, kZero);
  float weights = zero;
  Vec3f blend[4];
  for (Vec3f& row : blend) row = Vec3f{zero, zero, zero};
  for (uint32_t n = 0; n < 2; ++n) {
    const float w = LoadF32(base, table + kBlendWeights + 16 * i + 8 * s + 4 * n);
    if (w == zero) break;
    weights = weights + w;
    const uint32_t frame =
        block + kBlendFrames + 64 * LoadU8(base, table + kBlendIndexes + 4 * i + 2 * s + n);
    for (uint32_t r = 0; r < 4; ++r) {
      const Vec3f f = LoadVec3(base, frame + 16 * r);
      blend[r] = Vec3f{blend[r].x + w * f.x, blend[r].y + w * f.y, blend[r].z + w * f.z};
    }
  }
  const float rest_weight = LoadF32(base, kOne) - weights;
  for (uint32_t r = 0; r < 4; ++r) {
    const Vec3f id = LoadVec3(base, kBaseRows[r]);
    blend[r] = Vec3f{rest_weight * id.x + blend[r].x, rest_weight * id.y + blend[r].y,
                     rest_weight * id.z + blend[r].z};
  }
  const Vec3f p = LoadVec3(base, table + kRestPoints + 32 * i + 16 * s);
  return Vec3f{((p.x * blend[0].x + p.y * blend[1].x) + p.z * blend[2].x) + blend[3].x,
               ((p.x * blend[0].y + p.y * blend[1].y) + p.z * blend[2].y) + blend[3].y,
               ((p.x * blend[0].z + p.y * blend[1].z) + p.z * blend[2].z) + blend[3].z};
}

}  // namespace

// r3 = the vehicle's damage model; left unchanged.
PPC_FUNC_IMPL(__imp__sub_8227C8A8) {
  const uint64_t r3 = ctx.r3.u64;
  const uint32_t model = ctx.r3.u32;
  const uint32_t block = LoadU32(base, model + kDamageModelBlock);
  const uint32_t table = LoadU32(base, model + kDamageModelBodyModel);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t line = frame.local();
  auto count = [&] {
    const uint32_t record = LoadU32(base, model + kDamageModelRecord);
    return static_cast<int8_t>(
        LoadU8(base, LoadU32(base, record + kModelRecordTable) + kHingedPartCount));
  };
  for (int32_t i = 0; i < count(); ++i) {
    const uint32_t part = static_cast<uint32_t>(i);
    if (static_cast<int8_t>(LoadU8(base, block + kPartStates + part)) == kPartDetachedState)
      continue;
    const uint32_t points = block + kHingePoints + 32 * part;
    const float old_length = Distance(LoadVec3(base, points), LoadVec3(base, points + 16));
    for (uint32_t s = 0; s < 2; ++s) {
      StoreVec3(base, points + 16 * s, RefitPoint(base, block, table, part, s));
    }
    if (!(old_length > LoadF32(base, kShortestTested))) continue;
    const Vec3f p0 = LoadVec3(base, points), p1 = LoadVec3(base, points + 16);
    const Vec3f d{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float one = LoadF32(base, kOne);
    double ratio = Distance(p0, p1) / old_length;
    if (ratio - one >= 0) ratio = LoadF64(base, kLongerRatio);
    if (ratio - LoadF32(base, kLowestRatio) < 0) ratio = LoadF64(base, kSqueezedRatio);
    if (ratio < one) {
      StoreVec3(base, line, d);
      ppc::Call(ctx, base, sub_82268E60, model, part, line, ratio);
    }
  }
  ctx.r3.u64 = r3;
}
