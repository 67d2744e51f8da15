// Small routines of the race world: the interface frame, paired blend weights, the
// re-quantisation of a time value, the racers' sound object calls and value methods, the
// separation of two racers along a direction and the reset of a 3672-byte player block.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kViewRenderState = 0x82923170;
constexpr uint32_t kRaceWorldRecord = 0x827A7DD0;

// Clamp of the blend weights: at or past K the high value, then below zero the low one.
constexpr uint32_t kClampK = 0x82000B34;
constexpr uint32_t kClampHigh = 0x8200ED18;  // double
constexpr uint32_t kClampLow = 0x8200F9C0;   // double
float Clamp(const uint8_t* base, float v) {
  double r = v - LoadF32(base, kClampK) >= 0.0f ? LoadF64(base, kClampHigh) : v;
  if (r < 0.0) r = LoadF64(base, kClampLow);
  return static_cast<float>(r);
}

constexpr uint32_t kBlendOffset = 0x8281E53C;  // g
constexpr uint32_t kBlendTable = 0x825E6DAC;   // c0..c4

// Time re-quantisation units.
constexpr uint32_t kLargePerInput = 0x8200FE34;
constexpr uint32_t kInputPerLarge = 0x8200F9BC;
constexpr uint32_t kStepsPerInput = 0x8200D6A4;
constexpr uint32_t kInputPerStep = 0x8200F9D8;
constexpr uint32_t kSpecialTime = 0x8200F9F4;
constexpr uint32_t kZeroTime = 0x82000B30;

// Sound objects.
constexpr uint32_t kSoundPool = 0x82679910;
constexpr uint32_t kAudioManager = 0x82CDFFD8;  // with the word after it, one 64-bit value
constexpr race_world::PlayerField<uint32_t> kSoundObject{15332};
constexpr race_world::PlayerField<uint64_t> kSoundValue{15408};

// A racer's sound object of a kind, taken from the pool on first use, and its first method's
// answer; 1 when none could be had.
void CallSoundObject(PPCContext& ctx, uint8_t* base, uint32_t kind) {
  const race_world::PlayerRef player(ctx.r3.u32);
  if (kSoundObject.Load(base, player) == 0) {
    kSoundObject.Store(base, player, ppc::Call(ctx, base, sub_822A11A8, kSoundPool, kind).u32());
  }
  const uint32_t sound = kSoundObject.Load(base, player);
  if (sound == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ppc::CallVirtualSlot(ctx, base, sound, 0, kSoundValue.Load(base, player),
                       static_cast<int32_t>(race_world::kRacerSlot.Load(base, player)));
}

constexpr uint32_t kSoundSecondSlot = 2;
constexpr race_world::PlayerField<uint32_t> kAlternateValue{15208};
constexpr race_world::PlayerField<uint8_t> kUseAlternateValue{19179};
constexpr uint32_t kAlternateValuesOff = 0x82D12FE0;
constexpr uint32_t kSimulationFlag = 0x828BA56F;  // `MainGameObject` +0x73F8F

// Separation along a direction of racer A: the direction's horizontal part unit-scaled, or the
// fallback as stored when the direction is too short.
constexpr uint32_t kShortDirection = 0x8200D594;
float Separation(const uint8_t* base, uint32_t a, uint32_t b, uint32_t direction,
                 uint32_t fallback) {
  const float dx = LoadF32(base, a + 64) - LoadF32(base, b + 64);
  const float dz = LoadF32(base, a + 72) - LoadF32(base, b + 72);
  const float k0 = LoadF32(base, kZeroTime);
  const Vec3f u = LoadVec3(base, a + direction);
  const float xx = u.x * u.x, zz = u.z * u.z;
  const float q = xx + zz;
  if (q < LoadF32(base, kShortDirection)) {
    const Vec3f v = LoadVec3(base, a + fallback);
    const float px = dx * v.x, pz = v.z * dz, py = v.y * k0;
    return (px + pz) + py;
  }
  const float k = ppc::ReciprocalSqrt(q, 2, LoadF64(base, kClampHigh), LoadF64(base, 0x8200ED20));
  const float px = dx * (u.x * k), pz = (u.z * k) * dz, py = (k0 * k) * k0;
  return (px + pz) + py;
}

// The player block reset: offsets in the 3672-byte block.
constexpr uint32_t kBlockSubRecord = 1208;
constexpr uint32_t kBlockGlobal = 0x827A7D70;

}  // namespace

// Interface frame: the per-view pass, the race world's interface routine and the frame-state
// reset in a row.
PPC_FUNC_IMPL(__imp__sub_820C0C30) {
  ppc::Call(ctx, base, sub_8217EA50, kViewRenderState, 2u);
  ppc::Call(ctx, base, sub_820B4BC0, kRaceWorldRecord);
  ppc::Call(ctx, base, sub_82150858, kViewRenderState);
}

// Paired blend weights from a pair of inputs; the second grows with how far both lie above
// their offsets, and the first is limited so the two stay within K together. r3 = output pair,
// r4 = input pair.
PPC_FUNC_IMPL(__imp__sub_820BF410) {
  const uint32_t out = ctx.r3.u32, in = ctx.r4.u32;
  const float a = LoadF32(base, in), b = LoadF32(base, in + 4);
  const float c0 = LoadF32(base, kBlendTable), c1 = LoadF32(base, kBlendTable + 4),
              c2 = LoadF32(base, kBlendTable + 8), c3 = LoadF32(base, kBlendTable + 12),
              c4 = LoadF32(base, kBlendTable + 16);
  const float m = b - a >= 0.0f ? a : b;
  const float x = Clamp(base, (a - LoadF32(base, kBlendOffset)) * c3);
  const float y = Clamp(base, (b - c4) * c2);
  const float s = x + y;
  const float q = s * s;
  const float w = x < y ? x + q : q + y;
  const float second = Clamp(base, w * c1);
  StoreF32(base, out + 4, second);
  const float limited = LoadF32(base, kClampK) - second;
  const float scaled = c0 * m;
  double first = scaled < limited ? scaled : limited;
  if (first < 0.0) first = LoadF64(base, kClampLow);
  StoreF32(base, out, static_cast<float>(first));
}

// Time value rebuilt from whole large units, whole input units and two digits of fraction
// steps. f1 = time; f1 = the re-quantised time.
PPC_FUNC_IMPL(__imp__sub_820B7E50) {
  const float t = static_cast<float>(ctx.f1.f64);
  if (t == LoadF32(base, kSpecialTime) || t == LoadF32(base, kZeroTime)) {
    ctx.f1.f64 = t;
    return;
  }
  const float per_large = LoadF32(base, kInputPerLarge);
  const int32_t m = ppc::TruncToS32(t * LoadF32(base, kLargePerInput));
  const float mf = static_cast<float>(m);
  const float r = std::fmaf(-mf, per_large, t);
  const int32_t s = ppc::TruncToS32(r);
  const float f = (r - static_cast<float>(s)) * LoadF32(base, kStepsPerInput);
  int32_t h = ppc::TruncToS32(f);
  h = h - 100 * (h / 100);
  const float whole = std::fmaf(mf, per_large, static_cast<float>(s));
  ctx.f1.f64 = std::fmaf(static_cast<float>(h), LoadF32(base, kInputPerStep), whole);
}

// The racer's sound object of kind 2 and its first method. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820B7F70) { CallSoundObject(ctx, base, 2); }

// The racer's sound object of kind 1, only while an audio manager exists. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820C2378) {
  if (LoadU64(base, kAudioManager) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  CallSoundObject(ctx, base, 1);
}

// The racer's sound object of kind 0 and its first method. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BB3D8) { CallSoundObject(ctx, base, 0); }

// The third method of the racer's sound object, when it has one; its answer is the answer.
// r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BB468) {
  const uint32_t sound = kSoundObject.Load(base, race_world::PlayerRef(ctx.r3.u32));
  if (sound != 0) ppc::CallVirtualSlot(ctx, base, sound, kSoundSecondSlot);
}

// The racer's word value when chosen and allowed, else its 16-bit route value.
// r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BB490) {
  const race_world::PlayerRef player(ctx.r3.u32);
  if (kUseAlternateValue.Load(base, player) != 0 && LoadU8(base, kAlternateValuesOff) == 0) {
    ctx.r3.u64 = kAlternateValue.Load(base, player);
  } else {
    ctx.r3.u64 = race_world::kRouteNode.Load(base, player);
  }
}

// The main game object's simulation flag byte.
PPC_FUNC_IMPL(__imp__sub_820BB4C8) { ctx.r3.u64 = LoadU8(base, kSimulationFlag); }

// Absolute separation of racer B from racer A along A's side direction. r3 = A, r4 = B.
PPC_FUNC_IMPL(__imp__sub_820C2428) {
  ctx.f1.f64 = std::fabs(Separation(base, ctx.r3.u32, ctx.r4.u32, 16, 16));
}

// Signed distance of racer B ahead of racer A along A's track direction. r3 = A, r4 = B.
PPC_FUNC_IMPL(__imp__sub_820C2530) {
  ctx.f1.f64 = -Separation(base, ctx.r3.u32, ctx.r4.u32, 15184, 48);
}

// Reset of a 3672-byte player block. r3 = block.
PPC_FUNC_IMPL(__imp__sub_820BB4E0) {
  const uint32_t block = ctx.r3.u32;
  StoreU64(base, block + 3448, 0);
  for (uint32_t at = 3456; at <= 3472; at += 4) StoreU32(base, block + at, 0);
  StoreU8(base, block + 3476, 0);
  StoreU64(base, block + 3480, 0);
  for (uint32_t at = 3488; at <= 3504; at += 4) StoreU32(base, block + at, 0);
  for (uint32_t group = 3508; group <= 3604; group += 32) {
    StoreU8(base, block + group, 0);
    StoreU64(base, block + group + 4, 0);
    for (uint32_t at = 12; at <= 28; at += 4) StoreU32(base, block + group + at, 0);
  }
  StoreU8(base, block + 3636, 0);
  for (uint32_t i = 0; i < 150; ++i) StoreU64(base, block + 8 * i, 0);
  StoreU32(base, block + 3436, 0);
  StoreU8(base, block + 3666, 0);
  StoreU32(base, block + 3660, 0xFFFFFFFF);
  StoreU64(base, kBlockGlobal, 0);
  StoreU8(base, block + 3667, 0);
  ppc::Call(ctx, base, sub_82101890, block + kBlockSubRecord, 0u, 0u);
  StoreU32(base, block + 3440, 1);
}
