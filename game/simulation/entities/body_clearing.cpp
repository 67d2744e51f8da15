// Clearing the bodies around a point: every live kind-4 body within a fixed radius leaves its
// group, releases itself and is taken out of the race world's lists.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

constexpr uint32_t kClearRadiusSquared = 0x825F9250;
constexpr uint32_t kGroupMemberCounts = 220;  // in the group record, one byte per group
constexpr uint32_t kReleaseSlot = 3;

}  // namespace

// r3 = the group record, r4 = the point.
PPC_FUNC_IMPL(__imp__sub_8227FC20) {
  const uint32_t groups = ctx.r3.u32;
  const Vec3f p = LoadVec3(base, ctx.r4.u32);
  const int32_t count = kKind4ListCount.Load(base, kRaceWorldState);
  // From the end, so a removal leaves the bodies still to be visited where they are.
  for (int32_t k = count - 1; k >= 0; --k) {
    const EntityRef body(LoadU32(base, kRaceWorldState + kKind4List + 4 * k));
    const Vec3f at = LoadVec3(base, kMatrix.Load(base, body).address() + kMatrixPositionRow);
    const float dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
    const float d2 = std::fmaf(dy, dy, std::fmaf(dx, dx, dz * dz));
    if (!(d2 < LoadF32(base, kClearRadiusSquared))) continue;
    const uint32_t member_count = groups + kGroupMemberCounts + kGroupId.Load(base, body);
    StoreU8(base, member_count, static_cast<uint8_t>(LoadU8(base, member_count) - 1));
    ppc::CallVirtualSlot(ctx, base, body.address(), kReleaseSlot);
    ppc::Call(ctx, base, sub_822762A0, kRaceWorldState, LoadU32(base, body + kIdEntry), 1u);
  }
}
