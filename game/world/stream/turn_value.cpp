// A racer's turn value towards the target direction of its control block: a driven rate error
// scaled by speed while the simulation drives, otherwise the blended angle limited in its rate
// of change.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kSpeedFactor = 0x8200D550,
                   kShort = 0x8200D594, kLowTest = 0x8200D098;
constexpr uint32_t kHighValue = 0x8200ED18, kRsqrtHalf = 0x8200ED20, kLowValue = 0x8200ED30;
constexpr uint32_t kGainOut = 0x825E6DC0, kGainIn = 0x825E6DC4, kGainCross = 0x825E6DC8;
constexpr uint32_t kTurnMax = 0x82010C4C, kTurnMin = 0x82010C48, kAngleScale = 0x8200D55C;
constexpr uint32_t kRiseStart = 0x8200D6C8, kFallStart = 0x8200D6CC;
constexpr uint32_t kBlendWeight = 0x8276F8FC;
constexpr uint32_t kRiseLimit = 0x8281E544, kFallLimit = 0x8281E540, kLimitsSet = 0x8281E548;

// `PlayerControlBlock` fields.
constexpr uint32_t kMode = 504, kOwner = 2016, kTarget = 2032, kTurn = 2560, kTimeConstant = 2568,
                   kPreviousTurn = 2572, kRateError = 2580;
// `PlayerSimRecord` fields.
constexpr uint32_t kSpeed = 188, kVelocity = 192, kTurnRate = 212, kTransform = 516,
                   kSpeedThreshold = 6444, kSimState = 6820, kDriven = 14657;

struct V3 {
  float x, y, z;
};
V3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}
float Dot(const V3& a, const V3& b) {
  const float yy = a.y * b.y, zz = a.z * b.z, xx = a.x * b.x;
  return (yy + zz) + xx;
}
V3 Cross(const V3& n, const V3& r) {
  return {n.y * r.z - n.z * r.y, n.z * r.x - n.x * r.z, n.x * r.y - n.y * r.x};
}
V3 Scale(const V3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
float Rsqrt(const uint8_t* base, float x) {
  return ppc::ReciprocalSqrt(x, 2, LoadF64(base, kHighValue), LoadF64(base, kRsqrtHalf));
}
// The angle whose cosine is c, c kept within the arc cosine's range.
float Angle(PPCContext& ctx, uint8_t* base, float c) {
  double v = c;
  if (v - LoadF32(base, kOne) >= 0.0) v = LoadF64(base, kHighValue);
  if (v - LoadF32(base, kLowTest) < 0.0) v = LoadF64(base, kLowValue);
  return ppc::Call(ctx, base, sub_8259C108, v).f32();
}

}  // namespace

// Turn value of a racer's control block. r3 = control block.
PPC_FUNC_IMPL(__imp__sub_820C2638) {
  const uint32_t block = ctx.r3.u32;
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne),
              shortest = LoadF32(base, kShort);
  StoreF32(base, block + kRateError, zero);
  const uint32_t player = LoadU32(base, block + kOwner);
  const uint32_t sim =
      race_world::kSimulationObject.Load(base, race_world::PlayerRef(player)).address();
  const uint8_t flag = sim != 0 ? LoadU8(base, sim + kDriven) : 0;
  const V3 target = Load3(base, block + kTarget);
  const uint32_t state = sim != 0 ? LoadU32(base, sim + kSimState) : 0;
  const bool driven = flag != 0 && (LoadF32(base, kSpeedFactor) * LoadF32(base, sim + kSpeed) <=
                                        LoadF32(base, sim + kSpeedThreshold) ||
                                    state == 1 || state == 2);
  if (driven) {
    const uint32_t transform = LoadU32(base, sim + kTransform);
    const V3 v = Load3(base, sim + kVelocity), d = Load3(base, transform + 32),
             r0 = Load3(base, transform);
    const V3 p = LoadU32(base, block + kMode) == 1 ? v : V3{v.x + d.x, v.y + d.y, v.z + d.z};
    const V3 n = shortest > Dot(p, p) ? d : Scale(p, Rsqrt(base, Dot(p, p)));
    float angle = Angle(ctx, base, Dot(target, n));
    V3 q = Cross(n, r0);
    if (shortest > Dot(q, q)) q = Cross(n, d);
    const V3 u = Cross(q, n);
    if (Dot(Scale(u, Rsqrt(base, Dot(u, u))), target) < zero) angle = -angle;
    const float s = angle / LoadF32(base, block + kTimeConstant);
    const float omega = LoadF32(base, sim + kTurnRate);
    const float g = std::signbit(s) == std::signbit(omega) ? one : LoadF32(base, kGainCross);
    StoreF32(base, block + kRateError, omega - s);
    const float k = (omega > zero && s > omega) || (omega <= zero && s <= omega)
                        ? LoadF32(base, kGainIn)
                        : LoadF32(base, kGainOut);
    const float speed = LoadF32(base, sim + kSpeed);
    float turn = ((((s - omega) * speed) * speed) * k) * g;
    if (turn > LoadF32(base, kTurnMax)) turn = LoadF32(base, kTurnMax);
    if (turn < LoadF32(base, kTurnMin)) turn = LoadF32(base, kTurnMin);
    StoreF32(base, block + kTurn, turn);
    StoreF32(base, block + kPreviousTurn, zero);
    return;
  }

  // Without a simulation record the heading is the racer's own direction alone.
  const V3 v = sim != 0 ? Load3(base, sim + kVelocity) : V3{zero, zero, zero};
  const V3 h = Load3(base, player + 48);
  const float weight = LoadF32(base, kBlendWeight);
  const float rest = one - weight;
  const V3 w = {v.x * rest + h.x * weight, v.y * rest + h.y * weight, v.z * rest + h.z * weight};
  const V3 wn = Scale(w, Rsqrt(base, Dot(w, w)));
  float turn = Angle(ctx, base, Dot(wn, target)) * LoadF32(base, kAngleScale);
  if (Dot(Load3(base, player + 16), target) < zero) turn = -turn;
  uint32_t set = LoadU32(base, kLimitsSet);
  if ((set & 1) == 0) {
    set |= 1;
    StoreU32(base, kLimitsSet, set);
    StoreU32(base, kRiseLimit, LoadU32(base, kRiseStart));
  }
  if ((set & 2) == 0) {
    set |= 2;
    StoreU32(base, kLimitsSet, set);
    StoreU32(base, kFallLimit, LoadU32(base, kFallStart));
  }
  const float rise = LoadF32(base, kRiseLimit), fall = LoadF32(base, kFallLimit);
  const float prev = LoadF32(base, block + kPreviousTurn);
  const float delta = turn - prev;
  if (prev > zero) {
    if (delta > rise) {
      turn = prev + rise;
    } else if (-fall > delta) {
      turn = prev - fall;
    }
  } else {
    if (delta > fall) {
      turn = prev + fall;
    } else if (-rise > delta) {
      turn = prev - rise;
    }
  }
  StoreF32(base, block + kTurn, turn);
  StoreF32(base, block + kPreviousTurn, turn);
}
