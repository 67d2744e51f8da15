// One simulation object's particle effect: a one-time burst at a point fixed in the object's
// frame once the effect is old enough, then a continuous emission from a parallelogram fixed to
// the object while the effect's falloff stays above its floor, more particles the faster the
// object moves.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/sim_entity.h"
#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// The object's effect block (the record at SimObject +2664).
constexpr uint32_t kHeightAllowance = 2668;
constexpr uint32_t kBurstPoint = 12848;  // x, y (unused), z in the object's frame
constexpr uint32_t kEffectStart = 12860;
constexpr uint32_t kEffectFlags = 12893;
constexpr uint8_t kEmissionRunning = 0x02, kBurstPending = 0x04;

constexpr uint32_t kBurstRecord = 0x8281E420;
// Fractions of the two particle streams carried from frame to frame, shared by every object.
constexpr uint32_t kCarryListB = 0x8281E550, kCarryListA = 0x8281E554;
constexpr uint32_t kSpriteBatch = 1872;
constexpr Field<WorldRenderState, float> kFrameStep{484388};
constexpr uint32_t kModelPair = 156;

constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kOtherAgeing = 0x82010CA4;
constexpr uint32_t kBurstMinAge = 0x8200FD38;
constexpr uint32_t kBurstZAdd = 0x8200F970;
constexpr uint32_t kBurstZFloor = 0x8200F9C0;        // f64
constexpr uint32_t kHeightReplacement = 0x8200ED18;  // f64
constexpr uint32_t kListBRate = 0x8200F990;
constexpr uint32_t kOffsetLow = 0x8202C4E0;
constexpr uint32_t kInheritLow = 0x8200ED80, kInheritHigh = 0x8202C4F8;
constexpr uint32_t kRandomLow = 0x82010C9C, kRandomRange0 = 0x82010CA0;
constexpr uint32_t kRandomRange1 = 0x8200FDF4;
constexpr uint32_t kRandomHigh2 = 0x82010C24, kRandomHigh3 = 0x8200D778;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
float F64(const uint8_t* base, uint32_t a) { return static_cast<float>(LoadF64(base, a)); }

struct Rows {
  float r[4][4];
};

Rows LoadRows(const uint8_t* base, uint32_t t) {
  Rows m;
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t c = 0; c < 4; ++c) m.r[i][c] = LoadF32(base, t + 16 * i + 4 * c);
  return m;
}

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) StoreU32(base, to + 4 * i, LoadU32(base, from + 4 * i));
}

}  // namespace

// r3 = effect context, r4 = simulation object, r5 = an 8-byte pair the model's values replace.
PPC_FUNC_IMPL(__imp__sub_820CB148) {
  const RenderStateRef world(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  const sim_entity::EntityRef obj(object);
  const uint64_t passed = ctx.r5.u64;
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);
  const float h = F(base, kHalf);
  const uint32_t t = LoadU32(base, object + sim_entity::kMatrix.offset);
  const Rows m = LoadRows(base, t);
  const uint32_t aux = LoadU32(base, object + sim_entity::kDamageStateRef.offset);
  const uint32_t flags = aux + kEffectFlags;
  const float age = kEffectTime.Load(base, world) - LoadF32(base, aux + kEffectStart);

  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t slot = frame.local(0), point = frame.local(16), up = frame.local(32);
  const uint32_t motion = frame.local(48), box = frame.local(64), drawn = frame.local(96);
  const uint32_t position = frame.local(112);
  StoreU64(base, slot, passed);

  if ((LoadU8(base, flags) & kBurstPending) != 0 && age > F(base, kBurstMinAge)) {
    const float x = LoadF32(base, aux + kBurstPoint) * h, y = c0;
    float z = LoadF32(base, aux + kBurstPoint + 8) + F(base, kBurstZAdd);
    if (z <= 0.0f) z = F64(base, kBurstZFloor);
    float w[3];
    for (int c = 0; c < 3; ++c)
      w[c] = std::fmaf(z, m.r[2][c], std::fmaf(y, m.r[1][c], std::fmaf(x, m.r[0][c], m.r[3][c])));
    float allowance = LoadF32(base, aux + kHeightAllowance);
    if (allowance - c1 >= 0.0f) allowance = F64(base, kHeightReplacement);
    const float ceiling = m.r[3][1] - allowance;
    if (w[1] - ceiling >= 0.0f) w[1] = ceiling;
    StoreVec3(base, point, {w[0], w[1], w[2]});
    CopyWords(base, point + 12, t + 60, 1);
    CopyWords(base, up, t + 16, 4);
    CopyWords(base, motion, object + sim_entity::kVelocity.offset, 3);
    ppc::Call(ctx, base, sub_820B6C50, kBurstRecord, point, up, motion);
    StoreU8(base, flags, LoadU8(base, flags) & ~kBurstPending);
  }

  const float ageing = sim_entity::kKind.Load(base, obj) == 1 ? h : F(base, kOtherAgeing);
  const float s = age * ageing;
  const float f = std::fmaf(-s, s, c1);
  if (c0 >= f) {
    StoreU8(base, flags, LoadU8(base, flags) & ~kEmissionRunning);
    return;
  }
  const Vec3f v = LoadVec3(base, sim_entity::kVelocity.at(obj));
  const float speed = std::sqrt(std::fmaf(v.y, v.y, std::fmaf(v.x, v.x, v.z * v.z)));
  const float strength = f * (speed * kFrameStep.Load(base, world));
  const float rate_b = F(base, kListBRate) * strength;
  ppc::Call(ctx, base, sub_820BF410, slot,
            LoadU32(base, object + sim_entity::kModelRecordRef.offset) + kModelPair);
  const float g0 = LoadF32(base, slot), g1 = LoadF32(base, slot + 4);
  const uint32_t batch = world + kSpriteBatch;
  const float rate_a = ppc::Call(ctx, base, sub_8214D9A8, batch).f32();
  const float r = F(base, kCarryListB) + rate_b;
  const float q = std::fmaf(rate_a * rate_b, c0, F(base, kCarryListA));
  const int32_t nb = ppc::TruncToS32(r), na = ppc::TruncToS32(q);
  StoreF32(base, kCarryListB, r - static_cast<float>(nb));
  StoreF32(base, kCarryListA, q - static_cast<float>(na));
  const auto n = static_cast<int32_t>(static_cast<uint32_t>(na) + static_cast<uint32_t>(nb));
  if (n < 1) return;

  // The parallelogram: corner Q, edges U and V, centre C; offsets and velocities scaled by the
  // falloff.
  const Vec3f p0 = LoadVec3(base, sim_entity::kBoxCorner0.at(obj));
  const Vec3f q0 = LoadVec3(base, sim_entity::kBoxCorner1.at(obj));
  const float dx = p0.x - q0.x, dz = p0.z - q0.z;
  const float k2 = F(base, kOffsetLow), k3 = F(base, kInheritLow), k4 = F(base, kInheritHigh);
  const float vel[3] = {v.x, v.y, v.z};
  float centre[3], au[3], bu[3], av[3], bv[3], lo[3], span[3];
  for (int c = 0; c < 3; ++c) {
    const float corner = (m.r[3][c] + q0.x * m.r[0][c]) + q0.z * m.r[2][c];
    const float u = dx * m.r[0][c], w = dz * m.r[2][c];
    centre[c] = corner + h * (u + w);
    const float us = f * u, ws = f * w;
    au[c] = k2 * us;
    bu[c] = h * us - k2 * us;
    av[c] = k2 * ws;
    bv[c] = h * ws - k2 * ws;
    lo[c] = vel[c] * k3;
    span[c] = vel[c] * k4 - vel[c] * k3;
  }
  const float low = F(base, kRandomLow);
  const float box_values[8] = {low,
                               low,
                               h * g1,
                               g0 * k3,
                               F(base, kRandomRange0),
                               F(base, kRandomRange1),
                               g1 * F(base, kRandomHigh2) - h * g1,
                               g0 * F(base, kRandomHigh3) - g0 * k3};
  for (uint32_t j = 0; j < 8; ++j) StoreF32(base, box + 4 * j, box_values[j]);

  const auto random = kEffectRandom.In(world);
  const auto unit = [&] {
    return world_random::UnitValue(base, world_random::StepRandom(base, random));
  };
  for (int32_t i = n; i >= 1; --i) {
    ppc::Call(ctx, base, sub_820B08A0, drawn, box, random);
    float rv[4];
    for (uint32_t j = 0; j < 4; ++j) rv[j] = LoadF32(base, drawn + 4 * j);
    const float u1 = unit(), u2 = unit(), u3 = unit();
    float pos[3], vout[3];
    for (int c = 0; c < 3; ++c) {
      const float o = (au[c] + bu[c] * u2) + (av[c] + bv[c] * u1);
      pos[c] = centre[c] + o;
      vout[c] = o * rv[0] + (lo[c] + span[c] * u3);
    }
    float start = rv[2], length;
    if (rv[2] >= c1) {
      start = c1;
      length = c0;
    } else {
      length = c1 >= rv[2] + rv[3] ? rv[3] : c1 - rv[2];
    }
    StoreVec3(base, position, {pos[0], pos[1], pos[2]});
    StoreVec3(base, motion, {vout[0], vout[1], vout[2]});
    const uint8_t list = i > na ? 1 : 0;
    // A refused particle is dropped; the loop goes on.
    ppc::Call(ctx, base, sub_8214D788, batch, position, motion,
              double{kEffectTime.Load(base, world)}, double{length}, double{start}, double{c1},
              double{f}, double{rv[1]}, uint8_t{0}, list);
  }
}
