// Detachable parts of a deformed body: a part pushed far enough from its reference position works
// loose, pushed further it comes off and becomes a free piece in the race world.
#include "game/core/platform/containers.h"
#include "game/simulation/sim_entity.h"
#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

constexpr uint32_t kDetachTestOff = 0x82AA5161;  // u8: non-zero switches the test off
constexpr uint32_t kSimRandomState = 0x82AA53E0;
constexpr uint32_t kRaceWorld = 0x82AFE6E0;

// Image constants.
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kBehindDivisor = 0x820117C0;  // for a part behind the body's origin
constexpr uint32_t kReadinessFloor = 0x820117C8;
constexpr uint32_t kDetachFactor = 0x8203BEE8;
constexpr uint32_t kLoosenFactor = 0x8203BEE4;
constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kSpinChance = 0x8203C3F8;

// Damage tuning record.
constexpr uint32_t kLoosenDistance = 208;
constexpr uint32_t kDetachDistance = 212;
// BodyModelTable: reference positions of the detachable parts, 64 bytes apart.
constexpr uint32_t kDetachableReference = 6624;
constexpr uint32_t kFramePosition = 48;

constexpr int8_t kAttached = 1;  // 0 and 1 are both attached
constexpr uint32_t kDetachablePartKind = 0;

uint32_t StateByte(const uint8_t* base, uint32_t object, uint32_t part) {
  return kDamageStateRef.Load(base, EntityRef(object)) + kWheelStates + part;
}

}  // namespace

// r3 = the vehicle's damage model, r4 = the part, r5 = 1 when a new piece may get a spin value.
PPC_FUNC_IMPL(__imp__sub_82289698) {
  if (LoadU8(base, kDetachTestOff) != 0) return;
  const uint32_t model = ctx.r3.u32, part = ctx.r4.u32, spin = ctx.r5.u32;
  const uint32_t block = LoadU32(base, model + kDamageModelBlock);
  const uint32_t table = LoadU32(base, model + kDamageModelBodyModel);
  const uint32_t tuning = LoadU32(base, model + kDamageModelTuning);
  const uint32_t object = LoadU32(base, model + kDamageModelObject);
  const Vec3f p = LoadVec3(base, block + 64 * part + kFramePosition);
  const Vec3f r = LoadVec3(base, table + kDetachableReference + 64 * part);
  const float dx = p.x - r.x, dy = p.y - r.y, dz = p.z - r.z;
  const float dsq = dy * dy + (dz * dz + dx * dx);
  const float divisor = LoadF32(base, p.z < LoadF32(base, kZero) ? kBehindDivisor : kOne);
  const float n = dsq / divisor;

  const float a = LoadF32(base, tuning + kDetachDistance) * LoadF32(base, kDetachFactor);
  if (!(a * a <= n)) {
    const float b = LoadF32(base, kLoosenFactor) * LoadF32(base, tuning + kLoosenDistance);
    const uint32_t state = StateByte(base, object, part);
    if (n >= b * b && static_cast<int8_t>(LoadU8(base, state)) >= 0 &&
        static_cast<int8_t>(LoadU8(base, state)) <= kAttached) {
      StoreU8(base, state, static_cast<uint8_t>(kPartHanging));
    }
    return;
  }
  const uint32_t piece = ppc::Call(ctx, base, sub_82284EC8, object, part).u32();
  if (spin == 0 || piece == 0) return;
  const uint32_t draw =
      containers::StepRandom(*GuestRef<containers::RandomWordPair>(kSimRandomState).get(base));
  const float u = static_cast<float>(draw) * LoadF32(base, kDrawScale);
  if (u < LoadF32(base, kSpinChance)) ppc::Call(ctx, base, sub_82233A28, piece);
}

// r3 = the vehicle, r4 = the part. r3 = the new free piece, or 0.
PPC_FUNC_IMPL(__imp__sub_82284EC8) {
  const uint32_t object = ctx.r3.u32, part = ctx.r4.u32;
  const uint32_t block = kDamageStateRef.Load(base, EntityRef(object));
  const uint32_t state = block + kWheelStates + part;
  const int8_t s = static_cast<int8_t>(LoadU8(base, state));
  if (s == kPartDetached || s == kPartGone ||
      !(LoadF32(base, block + kDetachReadiness + 4 * part) > LoadF32(base, kReadinessFloor))) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU8(base, state, static_cast<uint8_t>(kPartDetached));
  const uint32_t piece =
      ppc::Call(ctx, base, sub_82280810, kRaceWorld, object, part, kDetachablePartKind).u32();
  if (piece == 0) {
    StoreU8(base, StateByte(base, object, part), static_cast<uint8_t>(kPartHanging));
    ctx.r3.u64 = 0;
    return;
  }
  ppc::Call(ctx, base, sub_8226BB18, piece);
  ctx.r3.u64 = piece;
}
