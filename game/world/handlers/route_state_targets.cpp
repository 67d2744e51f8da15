// Targets of a player's route state relative to another player: a point beside and ahead of the
// other while keeping to one side of it, or a point ahead of or behind it by the two players'
// predicted race progress, offset to the side.
#include <cmath>

#include "game/world/racers/race_world_tuning.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZ = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kSpeedScale = 0x8200D550, kAheadScale = 0x8200D6EC, kPredict = 0x8200F970;
constexpr uint32_t kLeadBase = 0x8200F984, kLimitMode1 = 0x8200F990, kLimitOther = 0x8200F998;
constexpr uint32_t kGainLimit = 0x8200F9A8, kSideWidth = 0x8200F9B0, kBehindLimit = 0x820111F0;
constexpr uint32_t kWorldUp = 0x8268E5F0;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kSideOffset = 252;  // tuning: the target's side offset

constexpr uint32_t kState = 0, kTarget = 16, kJudgement = 32, kHandOver = 37, kKeepOn = 38;
constexpr uint32_t kTimeLimit = 44, kTimeStart = 48, kSide = 52, kBuild = 64;
constexpr uint32_t kP = 68, kQ = 72;
constexpr uint32_t kRow0 = 16, kRow2 = 48, kPosition = 64, kDirection = 15184;
constexpr uint32_t kProgressRecord = 13488, kStateWord = 15328, kSlot = 15480;
constexpr uint32_t kJudgementCopy = 16049, kModeWord = 18256, kSeenBySlot = 14601;
constexpr uint32_t kBodySpeed = 188;

float Sign(float x) { return std::copysign(1.0f, x); }

uint32_t BodyOf(PPCContext& ctx, uint8_t* base, uint32_t record) {
  return Call(ctx, base, sub_8223D0B0, kRaceWorldState,
              int32_t(int8_t(LoadU8(base, record + kSlot))))
      .u32();
}

}  // namespace

// r3 = the route-state block: a target beside and ahead of the other player.
PPC_FUNC_IMPL(__imp__sub_820EE948) {
  const uint32_t b = ctx.r3.u32;
  const uint32_t p = LoadU32(base, b + kP), q = LoadU32(base, b + kQ);
  const uint32_t body = BodyOf(ctx, base, p);
  if (LoadU8(base, b + kHandOver) != 0) {
    Call(ctx, base, sub_820E46E0, b, 1u, 0u);
    return;
  }
  const Vec3f pp = LoadVec3(base, p + kPosition), qp = LoadVec3(base, q + kPosition);
  const Vec3f row0 = LoadVec3(base, p + kRow0);
  const float dx = pp.x - qp.x, dy = pp.y - qp.y, dz = pp.z - qp.z;
  const float ly = dy * row0.y, lx = dx * row0.x, lz = dz * row0.z;
  const float lateral = (ly + lx) + lz;
  if (Sign(LoadF32(base, b + kSide)) != Sign(lateral)) {
    Call(ctx, base, sub_820E46E0, b, 0u, 0u);
    return;
  }
  if (LoadU8(base, b + kBuild) == 0) {
    if (LoadU32(base, q + kStateWord) == 1) {
      Call(ctx, base, sub_820E46E0, b, 0u, 1u);
    } else {
      const float now = LoadF32(base, kWorldClock);
      StoreU32(base, b + kState, 2);
      StoreF32(base, b + kTimeStart, now);
      StoreF32(base, b + kTimeLimit, now + LoadF32(base, kOne));
    }
    return;
  }
  const float s = LoadF32(base, body + kBodySpeed) * LoadF32(base, kAheadScale);
  const Vec3f row2 = LoadVec3(base, q + kRow2);
  Vec3f target{qp.x + s * row2.x, qp.y + s * row2.y, qp.z + s * row2.z};
  const float w = LoadF32(base, kSideWidth);
  const float side = lateral < LoadF32(base, kZ) ? w : -w;
  target = {target.x + side * row0.x, target.y + side * row0.y, target.z + side * row0.z};
  StoreVec3(base, b + kTarget, target);
  StoreU8(base, b + kJudgement, Call(ctx, base, sub_820C0C80, b).u8());
}

// r3 = the route-state block: a target ahead of or behind the other player by predicted progress.
// r3 = 0 when the other player is too slow to follow, else 1.
PPC_FUNC_IMPL(__imp__sub_820EEBC8) {
  const uint32_t b = ctx.r3.u32;
  const uint32_t p = LoadU32(base, b + kP), q = LoadU32(base, b + kQ);
  const float vp = LoadF32(base, BodyOf(ctx, base, p) + kBodySpeed);
  const float vq = LoadF32(base, BodyOf(ctx, base, q) + kBodySpeed);
  const float scale = LoadF32(base, kSpeedScale);
  const auto tuning = race_world::kRaceWorldTuning;
  if (vq * scale < race_world::kPulseMinOtherValue.Load(base, tuning)) {
    Call(ctx, base, sub_820E46E0, b, 0u, 1u);
    ctx.r3.u64 = 0;
    return;
  }
  const float pq = Call(ctx, base, sub_820D0018, q + kProgressRecord).f32();
  const float pp = Call(ctx, base, sub_820D0018, p + kProgressRecord).f32();
  const float k = LoadF32(base, kPredict);
  const float lead_q = pq + k * vq, lead_p = pp + k * vp;
  const float d = lead_q - lead_p;
  const Vec3f ppos = LoadVec3(base, p + kPosition), qpos = LoadVec3(base, q + kPosition);
  const float dx = ppos.x - qpos.x, dy = ppos.y - qpos.y, dz = ppos.z - qpos.z;
  const float yy = dy * dy, zz = dz * dz, xx = dx * dx;
  const float length = std::sqrt((yy + zz) + xx);
  const float one = LoadF32(base, kOne);
  const Vec3f u{dx * one / length, dy * one / length, dz * one / length};
  const uint8_t q_slot = LoadU8(base, q + kSlot);
  if (d < LoadF32(base, kBehindLimit) && int32_t(LoadU32(base, p + kModeWord)) != 1 &&
      LoadU8(base, p + kSeenBySlot + uint32_t(int8_t(q_slot))) == 0) {
    StoreU8(base, b + kJudgement, 0);
    StoreU8(base, b + kKeepOn, 1);
    ctx.r3.u64 = 1;
    return;
  }
  const float z = LoadF32(base, kZ), base_lead = LoadF32(base, kLeadBase);
  const float t = d > z ? d + base_lead : base_lead - d;
  const Vec3f pdir = LoadVec3(base, p + kDirection), qdir = LoadVec3(base, q + kDirection);
  Vec3f target{qpos.x + t * pdir.x, qpos.y + t * pdir.y, qpos.z + t * pdir.z};
  const Vec3f g = LoadVec3(base, kWorldUp);
  const Vec3f c{g.y * qdir.z - g.z * qdir.y, g.z * qdir.x - g.x * qdir.z,
                g.x * qdir.y - g.y * qdir.x};
  const float offset =
      LoadF32(base, tuning.address() + kSideOffset) * Sign(LoadF32(base, b + kSide));
  target = {target.x + offset * c.x, target.y + offset * c.y, target.z + offset * c.z};
  StoreVec3(base, b + kTarget, target);
  const uint8_t judgement = Call(ctx, base, sub_820C0C80, b).u8();
  StoreU8(base, b + kJudgement, judgement);
  StoreU8(base, p + kJudgementCopy, judgement);
  const Vec3f row0 = LoadVec3(base, p + kRow0);
  const float sz = u.z * row0.z, sy = u.y * row0.y, sx = u.x * row0.x;
  StoreF32(base, b + kSide, (sz + sy) + sx);
  uint8_t keep = 1;
  if (!(d > z)) {
    const float limit =
        LoadF32(base, int32_t(LoadU32(base, p + kModeWord)) == 1 ? kLimitMode1 : kLimitOther);
    const float gain = vq * scale - vp * scale;
    keep = d < limit && gain > LoadF32(base, kGainLimit) ? 1 : 0;
  }
  StoreU8(base, b + kKeepOn, keep);
  ctx.r3.u64 = 1;
}
