// One burst of short-lived effect sprites around an object: for a simulation object a render-side
// instance from a random template and the view trigger when the object is close and in view; the
// sprites of two emitter entries spread over the object's box; a random number of pieces into
// the burst record; a ring of bursts round an owned object; a fixed set of shapes; and the time
// stamp.
#include <cmath>

#include "game/core/main_game_object.h"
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

// `BurstRecord` fields.
constexpr uint32_t kBurstSeed = 240, kBurstStamp = 248;

// The object's effect block (the record at SimObject +2664).
constexpr uint32_t kBurstTimeScale = 12968, kStartedInstance = 13008, kInstanceMark = 13012;
constexpr uint32_t kInstancePositionRef = 52;  // of the started instance
constexpr uint32_t kModelPosition = 48;        // of the record at SimObject +2660
constexpr uint32_t kOwnerRingIndex = 15480;    // s8 of the owner's player record

// MainGameObject fields.
constexpr uint32_t kClock = 128, kViewWidth = 187936, kCameraQuat = 187952;
constexpr uint32_t kCameraPosition = 187968;

constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kMassThreshold = 0x8200D630;
constexpr uint32_t kQuatScale = 0x8200D56C;
constexpr uint32_t kTimeScaleThreshold = 0x8200FA08;
constexpr uint32_t kViewDistance = 0x825E20A4;
constexpr uint32_t kCosLimit = 0x8200D098;
constexpr uint32_t kOneF64 = 0x8200ED18, kCosFloorF64 = 0x8200ED30;
constexpr uint32_t kAngleScale = 0x8200D55C;
constexpr uint32_t kFrameRenderRecord = 0x82923170, kTriggerValue = 0x82AB6FA4;
constexpr uint32_t kTriggerCopy = 0x82A49A30;

constexpr uint32_t kOwnedEmitters = 0x825E6E00, kPlainEmitters = 0x825E6E70;
constexpr uint32_t kEmitterEntrySize = 56;
constexpr uint32_t kAngleLow = 0x8200FD0C, kAngleRange = 0x8200D568, kTiltRange = 0x8200D560;
constexpr uint32_t kPeakFactor = 0x82009594;
constexpr uint32_t kSpacingByte = 0x8281E5CC;

constexpr uint32_t kScatterHi = 0x825E6DF4, kScatterLo = 0x825E6DF8;
constexpr uint32_t kScatterRadiusLow = 0x825E6DF0, kScatterRadiusHigh = 0x825E6DEC;
constexpr uint32_t kScatterThreshold = 0x825E6DFC;

// Values taken from the image on first use, each guarded by a bit of one word.
constexpr uint32_t kStaticGuard = 0x8281E5C8;
constexpr uint32_t kStaticLowAngle = 0x8281E5C4, kStaticHighAngle = 0x8281E5C0;
constexpr uint32_t kStaticV1 = 0x8281E5B0, kStaticV2 = 0x8281E5A0, kStaticV3 = 0x8281E590;
constexpr uint32_t kStaticV4 = 0x8281E580, kStaticV5 = 0x8281E570;

constexpr uint32_t kRingRaceTable = 0x82CC8910, kRingScaleTable = 0x82CC88F0;
constexpr uint32_t kRingTableA = 0x82AA5360, kRingTableB = 0x82AA5258;
constexpr uint32_t kRingDivisor = 0x825F312C, kRingAngleStep = 0x825E6AD0;
constexpr uint32_t kRingPairA = 0x8202C4F0, kRingPairB = 0x825E6DE0;
constexpr uint32_t kRingRate = 0x825E6DE8, kRingSize = 0x825E6DE4;
constexpr uint32_t kRingEffectType = 34, kRingCount = 150;

constexpr uint32_t kDirectionRecord = 0x8268E620;
constexpr uint32_t kShapePairA = 0x82010CBC, kShapePairB = 0x8202C4F8;
constexpr uint32_t kShapeRate = 0x8200F984, kSegmentRateA = 0x8200D6A4, kSegmentRateB = 0x82690DDC;
constexpr uint32_t kSprayRate = 0x8200F988;
constexpr uint32_t kSprayEffectType = 11;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

Vec3f Scale(const Vec3f& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// Fills a first-use static: `fill` runs only while the guard bit is clear.
template <typename Fill>
void FillOnce(uint8_t* base, uint32_t bit, Fill fill) {
  const uint32_t guard = LoadU32(base, kStaticGuard);
  if ((guard & bit) != 0) return;
  StoreU32(base, kStaticGuard, guard | bit);
  fill();
}

float Sin(PPCContext& ctx, uint8_t* base, float x) {
  return ppc::Call(ctx, base, sub_8259C328, double{x}).f32();
}
float Cos(PPCContext& ctx, uint8_t* base, float x) {
  return ppc::Call(ctx, base, sub_8259C400, double{x}).f32();
}

}  // namespace

// r3 = burst record, r4 = object frame (X, Y, Z rows and the position), r5 = box (two corners),
// r6 = drift vector, r9 = flag byte, r10 = simulation object or 0, f2 = time scale.
PPC_FUNC_IMPL(__imp__sub_820CDD50) {
  const uint32_t record = ctx.r3.u32, frame_record = ctx.r4.u32, box = ctx.r5.u32;
  const Vec3f drift = LoadVec3(base, ctx.r6.u32);
  const uint64_t flag_word = ctx.r9.u64;
  const bool flagged = (flag_word & 0xFF) != 0;
  const uint32_t object = ctx.r10.u32;
  const float ts = static_cast<float>(ctx.f2.f64);
  const RenderStateRef world = kWorldRenderState;
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);
  const float k_half = F(base, kHalf);
  const uint32_t seed = record + kBurstSeed;
  const Vec3f x_axis = LoadVec3(base, frame_record), y_axis = LoadVec3(base, frame_record + 16);
  const Vec3f z_axis = LoadVec3(base, frame_record + 32), p = LoadVec3(base, frame_record + 48);
  const sim_entity::EntityRef obj(object);

  ppc::GuestStackFrame frame(ctx, base, 176);
  const uint32_t quad = frame.local(0), position = frame.local(16), velocity = frame.local(32);
  const uint32_t box1 = frame.local(48), box2 = frame.local(80), out1 = frame.local(112);
  const uint32_t out2 = frame.local(128), w_point = frame.local(144), vec = frame.local(160);
  // The shapes of the end take the position last handed on; P until a sprite sets it.
  StoreVec3(base, position, p);

  const auto heavy = [&] {
    return sim_entity::kStoredMass.Load(base, obj) > F(base, kMassThreshold);
  };

  // Owner branch: a render-side instance from a random template.
  if (object != 0) {
    StoreF32(base, sim_entity::kDamageStateRef.Load(base, obj) + kBurstTimeScale, ts);
    const uint32_t pick = ppc::Call(ctx, base, sub_820B6B68, record, 0u, flag_word,
                                    uint32_t{heavy() ? 1u : 0u}, double{ts})
                              .u32();
    if (pick != 0) {
      const uint32_t g = ppc::Call(ctx, base, sub_821834C8, pick, 1u).u32();
      if (flagged) StoreU16(base, sim_entity::kDamageStateRef.Load(base, obj) + kInstanceMark, 0);
      if (g != 0) {
        StoreU32(base, sim_entity::kDamageStateRef.Load(base, obj) + kStartedInstance, g);
        const uint32_t model = sim_entity::kModelRecordRef.Load(base, obj);
        StoreU32(base, g + kInstancePositionRef, model + kModelPosition);
        StoreVec3(base, quad, LoadVec3(base, model + kModelPosition));
        StoreF32(base, quad + 12, c1);
        ppc::Call(ctx, base, sub_8216E410, g, quad);
      }
    }
  }

  // View test: the camera's forward axis against the direction to the object.
  {
    const uint32_t mgo = main_game::kMainGameObject;
    const float k = F(base, kQuatScale);
    const float a = k * F(base, mgo + kCameraQuat), b = k * F(base, mgo + kCameraQuat + 4);
    const float c = k * F(base, mgo + kCameraQuat + 8), d = k * F(base, mgo + kCameraQuat + 12);
    Vec3f fwd{b * d + c * a, b * c - d * a, (c1 - a * a) - b * b};
    const Vec3f cam = LoadVec3(base, mgo + kCameraPosition);
    Vec3f to{p.x - cam.x, p.y - cam.y, p.z - cam.z};
    const float dist = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    fwd = Scale(fwd, 1.0f / std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y + fwd.z * fwd.z));
    to = Scale(to, 1.0f / dist);
    const bool eligible = object != 0 && (ts >= F(base, kTimeScaleThreshold) || heavy()) &&
                          dist <= F(base, kViewDistance);
    if (eligible) {
      const float h = k_half * F(base, mgo + kViewWidth);
      float v = fwd.x * to.x + fwd.y * to.y + fwd.z * to.z;
      if (!(v - c1 < 0.0f)) v = static_cast<float>(LoadF64(base, kOneF64));
      if (v - F(base, kCosLimit) < 0.0f) v = static_cast<float>(LoadF64(base, kCosFloorF64));
      const float angle = ppc::Call(ctx, base, sub_8259C108, double{v}).f32();
      if (h > angle * F(base, kAngleScale)) {
        ppc::Call(ctx, base, sub_82173A78, kFrameRenderRecord, 1u, 0u,
                  double{F(base, kTriggerValue)});
        for (uint32_t i = 0; i < 4; ++i)
          StoreU32(base, kTriggerCopy + 108 + 4 * i, LoadU32(base, kTriggerCopy + 16 + 4 * i));
      }
    }
  }

  // Emitter frame: the box's centre W and its half extents along the frame's axes.
  const Vec3f a = LoadVec3(base, box), b = LoadVec3(base, box + 16);
  const float mx = k_half * a.x + k_half * b.x, mz = k_half * a.z + k_half * b.z;
  const float my = b.y + a.y * c0;
  const float hx = a.x - mx, hy = a.y - my, hz = a.z - mz;
  const Vec3f w{((p.x + mx * x_axis.x) + my * y_axis.x) + mz * z_axis.x,
                ((p.y + mx * x_axis.y) + my * y_axis.y) + mz * z_axis.y,
                ((p.z + mx * x_axis.z) + my * y_axis.z) + mz * z_axis.z};
  const float g = k_half * (hx / hz) + k_half;
  const float s = c1 / g;
  const Vec3f u_edge = Scale(x_axis, k_half * (hx * s));
  const Vec3f v_edge = Scale(y_axis, k_half * hy);
  const Vec3f z_edge = Scale(z_axis, k_half * (g * hz));

  // Emitter pass: two entries of the table the flag selects.
  const uint32_t table = flagged ? kOwnedEmitters : kPlainEmitters;
  const float size_bias = kEffectTime.Load(base, world);
  for (uint32_t entry = table; entry < table + 2 * kEmitterEntrySize; entry += kEmitterEntrySize) {
    const auto e = [&](uint32_t offset) { return F(base, entry + offset); };
    const uint32_t batch = ParticleGroupAt(world, LoadU32(base, entry) & 0xFFFFFF).address();
    const int32_t n =
        ppc::TruncToS32(static_cast<float>(static_cast<int32_t>(LoadU32(base, entry + 4))) * ts);
    if (n < 1) continue;
    // A single sprite sits at the start of the curve instead of an infinite step.
    const float step = n > 1 ? c1 / static_cast<float>(n - 1) : c0;
    StoreVec3(base, box1, {F(base, kAngleLow), c0, c0});
    StoreVec3(base, box1 + 16, {F(base, kAngleRange), F(base, kTiltRange), e(40)});
    StoreVec3(base, box2, {e(44), ts * e(36), -e(32)});
    StoreVec3(base, box2 + 16, {e(48) - e(44), ts - ts * e(36), e(32) - (-e(32))});
    for (int32_t i = 0; i < n; ++i) {
      ppc::Call(ctx, base, sub_820B0758, out1, box1, seed);
      const Vec3f abw = LoadVec3(base, out1);
      ppc::Call(ctx, base, sub_820B0758, out2, box2, seed);
      const Vec3f pqu = LoadVec3(base, out2);
      const float t = step * static_cast<float>(i);
      const float sigma = t * F(base, kPeakFactor) - t * t;
      const float size = (e(12) * sigma + e(8)) + size_bias;
      const float radius = (e(20) - e(16)) * sigma + e(16);
      const float sa = Sin(ctx, base, abw.x), ca = Cos(ctx, base, abw.x);
      const float sb = Sin(ctx, base, abw.y), cb = Cos(ctx, base, abw.y);
      const Vec3f o{radius * (sa * cb), radius * (e(24) * sb), radius * (ca * cb)};
      const Vec3f gv = Scale(o, e(28));
      StoreVec3(base, position,
                {((w.x + o.x * u_edge.x) + o.y * v_edge.x) + o.z * z_edge.x,
                 ((w.y + o.x * u_edge.y) + o.y * v_edge.y) + o.z * z_edge.y,
                 ((w.z + o.x * u_edge.z) + o.y * v_edge.z) + o.z * z_edge.z});
      const Vec3f vel{(gv.x * u_edge.x + c0 * gv.y) + gv.z * z_edge.x,
                      (gv.y + gv.x * u_edge.y) + gv.z * z_edge.y,
                      (c0 * gv.y + gv.x * u_edge.z) + gv.z * z_edge.z};
      StoreVec3(base, velocity,
                {(drift.x * abw.z + vel.x) * ts, (drift.y * abw.z + vel.y) * ts,
                 (drift.z * abw.z + vel.z) * ts});
      const uint32_t queued =
          ppc::Call(ctx, base, sub_8214D788, batch, position, velocity, double{size},
                    double{ts * ts}, double{c0}, double{pqu.y}, double{c1}, double{pqu.z},
                    LoadU8(base, kSpacingByte), uint8_t{1})
              .u32();
      if ((queued & 0xFF) == 0) break;
    }
  }

  // Scatter pass: a random number of pieces into the burst record.
  StoreVec3(base, w_point, w);
  if (ts >= F(base, kScatterThreshold)) {
    FillOnce(base, 1, [&] { StoreF32(base, kStaticLowAngle, F(base, 0x82010DE8)); });
    FillOnce(base, 2, [&] { StoreF32(base, kStaticHighAngle, F(base, 0x82010DE4)); });
    const float lo_angle = F(base, kStaticLowAngle), hi_angle = F(base, kStaticHighAngle);
    const auto hi = static_cast<int32_t>(LoadU32(base, kScatterHi));
    const auto lo = static_cast<int32_t>(LoadU32(base, kScatterLo));
    int32_t count = lo;
    if (hi > lo) {
      const uint32_t d = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1;
      const uint32_t r = world_random::StepRandom(base, GuestRef<world_random::RandomState>(seed));
      // The full signed range makes the divisor wrap to zero: the quotient is then 0.
      const uint32_t rest = d != 0 ? r % d : r;
      count = static_cast<int32_t>(static_cast<uint32_t>(lo) + rest);
    }
    StoreVec3(base, box1, {c0, lo_angle, F(base, kScatterRadiusLow)});
    StoreVec3(base, box1 + 16,
              {F(base, kAngleRange), hi_angle - lo_angle,
               F(base, kScatterRadiusHigh) - F(base, kScatterRadiusLow)});
    // A negative count (the tables hold none) adds nothing.
    for (int32_t i = 0; i < count; ++i) {
      ppc::Call(ctx, base, sub_820B0758, out1, box1, seed);
      const Vec3f abw = LoadVec3(base, out1);
      const float sa = Sin(ctx, base, abw.x), ca = Cos(ctx, base, abw.x);
      const float sb = Sin(ctx, base, abw.y), cb = Cos(ctx, base, abw.y);
      StoreVec3(base, vec, {abw.z * (sa * cb), abw.z * sb, abw.z * (ca * cb)});
      ppc::Call(ctx, base, sub_820B7058, record, w_point, vec);
    }
  }

  // Ring pass round an owned object; its radius from the owner's race tables.
  if (flagged && object != 0) {
    const uint32_t player = LoadU32(base, object + sim_entity::kParticipant.offset);
    const auto k = static_cast<int8_t>(LoadU8(base, player + kOwnerRingIndex));
    const uint32_t j = LoadU8(base, kRingRaceTable + static_cast<uint32_t>(k));
    const float fk = F(base, kRingScaleTable + 4 * static_cast<uint32_t>(k));
    const float radius = (c1 / F(base, kRingDivisor)) * ((F(base, kRingTableA + 4 * j) * fk) /
                                                         (fk * F(base, kRingTableB + 4 * j)));
    StoreF32(base, out2, F(base, kRingPairA));
    StoreF32(base, out2 + 4, F(base, kRingPairB));
    for (uint32_t i = 0; i < kRingCount; ++i) {
      const float theta = static_cast<float>(i) * F(base, kRingAngleStep);
      StoreVec3(base, vec, {Sin(ctx, base, theta) * radius, c0, Cos(ctx, base, theta) * radius});
      StoreVec3(base, position, p);
      ppc::Call(ctx, base, sub_820B1C70, world.address(), position, vec, vec, kRingEffectType,
                double{F(base, kRingRate)}, out2, double{F(base, kRingSize)}, 0u, uint8_t{0},
                uint8_t{1});
    }
  }

  // Fixed shapes.
  const auto fill_vec = [&](uint32_t bit, uint32_t at, uint32_t x, uint32_t y) {
    FillOnce(base, bit, [&] { StoreVec3(base, at, {x != 0 ? F(base, x) : c0, F(base, y), c0}); });
  };
  fill_vec(4, kStaticV1, 0x8200F9A8, 0x8200F974);
  fill_vec(8, kStaticV2, 0x82010DE0, 0x8200F974);
  fill_vec(16, kStaticV3, 0x8200F9A8, 0x8200F9B4);
  fill_vec(32, kStaticV4, 0x82010DE0, 0x8200F9B4);
  fill_vec(64, kStaticV5, 0, 0x8200F9B8);
  StoreF32(base, out2, F(base, kShapePairA));
  StoreF32(base, out2 + 4, F(base, kShapePairB));
  for (uint32_t type = 13; type <= 16; ++type)
    ppc::Call(ctx, base, sub_820B1C70, world.address(), position, kStaticV1, kStaticV2, type,
              double{F(base, kShapeRate)}, out2, double{c1}, 0u, uint8_t{0}, uint8_t{0});
  ppc::Call(ctx, base, sub_820B31D0, world.address(), position, kStaticV1, kStaticV2, 0u,
            kDirectionRecord, 1u, double{F(base, kSegmentRateA)}, double{c0}, uint8_t{0});
  ppc::Call(ctx, base, sub_820B31D0, world.address(), position, kStaticV3, kStaticV4, 0u,
            kDirectionRecord, 0u, double{F(base, kSegmentRateB)}, double{c0}, uint8_t{1});
  StoreF32(base, out2, c0);
  StoreF32(base, out2 + 4, c1);
  const double spray_rate = F(base, kSprayRate);
  if (object != 0) {
    StoreVec3(base, vec, LoadVec3(base, sim_entity::kVelocity.at(obj)));
    ppc::Call(ctx, base, sub_820B2790, world.address(), position, kDirectionRecord, vec,
              kSprayEffectType, spray_rate, out2, double{c1}, 0u, uint8_t{1}, uint8_t{1});
    StoreVec3(base, vec, LoadVec3(base, sim_entity::kVelocity.at(obj)));
    ppc::Call(ctx, base, sub_820B31D0, world.address(), position, kDirectionRecord, vec, 0u,
              kDirectionRecord, 2u, spray_rate, double{c0}, uint8_t{1});
  } else {
    ppc::Call(ctx, base, sub_820B2790, world.address(), position, kDirectionRecord, kStaticV5,
              kSprayEffectType, spray_rate, out2, double{c1}, 0u, uint8_t{1}, uint8_t{1});
    ppc::Call(ctx, base, sub_820B31D0, world.address(), position, kStaticV3, kStaticV4, 0u,
              kDirectionRecord, 2u, spray_rate, double{c0}, uint8_t{1});
  }

  StoreU32(base, record + kBurstStamp, LoadU32(base, main_game::kMainGameObject + kClock));
}
