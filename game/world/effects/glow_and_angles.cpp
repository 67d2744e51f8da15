// Small drawing routines: a glow sprite that brightens as two directions line up, a point
// placed by a matrix blended from two indexed matrices and a fixed one, and the conversions
// between a direction and heading, height and angle parameters.
#include <cmath>

#include "game/image_constants.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kGlowList = 16;
constexpr uint32_t kGlowSize = 0x8200FDF0;
constexpr uint32_t kHalf = 0x820063D4;
// Blend.
constexpr uint32_t kMatrices = 0xAE0, kMatrixSize = 64;
constexpr uint32_t kFixedMatrix = 0x8268E610;
// Heading.
constexpr uint32_t kHeadingScale = 0x8200D570;
constexpr uint32_t kQuarterTurn = 0x820063D4;    // Q1
constexpr uint32_t kEighthTurn = 0x8200F970;     // Q2
constexpr uint32_t kThreeQuarters = 0x8200FA08;  // Q3
constexpr uint32_t kAngleScale = 0x8200D558;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

}  // namespace

// Adds a glow sprite whose colour is scaled by how well directions A and B line up.
// r3 = record (glow list at +16), r4 = A, r5 = B, r6 = sprite position, r7 = colour,
// f1, f2 = sprite values.
PPC_FUNC_IMPL(__imp__sub_820B4300) {
  const uint32_t record = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  const uint32_t position = ctx.r6.u32, colour = ctx.r7.u32;
  const double f1 = ctx.f1.f64, f2 = ctx.f2.f64;
  float d = F(base, a + 4) * F(base, b + 4);
  d = std::fmaf(F(base, a + 8), F(base, b + 8), d);
  d = std::fmaf(F(base, a), F(base, b), d);
  if (!(d > F(base, image::kZeroFloat))) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t c = frame.local(0);
  for (uint32_t k = 0; k < 12; k += 4) StoreF32(base, c + k, F(base, colour + k) * d);
  ppc::Call(ctx, base, sub_8214ECC0, record + kGlowList, position, c, double{F(base, kGlowSize)},
            f1, double{F(base, kHalf)}, f2);
}

// A point through a matrix blended from matrices a and b (weights u and v) and the fixed
// matrix (the remaining weight, axes only). r4 = blend record, r5 = matrix array, r6 = output.
PPC_FUNC_IMPL(__imp__sub_820B4080) {
  const uint32_t blend = ctx.r4.u32, array = ctx.r5.u32, out = ctx.r6.u32;
  const float u = F(base, blend + 0x24), v = F(base, blend + 0x28);
  const uint32_t ma = array + kMatrices + kMatrixSize * LoadU8(base, blend + 0x2C);
  const uint32_t mb = array + kMatrices + kMatrixSize * LoadU8(base, blend + 0x2D);
  const float w = F(base, image::kOneFloat) - (u + v);
  float r[3][3], t[3];
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      const uint32_t at = 16 * i + 4 * j;
      r[i][j] = w * F(base, kFixedMatrix + at) + (u * F(base, ma + at) + v * F(base, mb + at));
    }
  }
  for (uint32_t j = 0; j < 3; ++j)
    t[j] = u * F(base, ma + 48 + 4 * j) + v * F(base, mb + 48 + 4 * j);
  const float px = F(base, blend), py = F(base, blend + 4), pz = F(base, blend + 8);
  for (uint32_t j = 0; j < 3; ++j) {
    StoreF32(base, out + 4 * j, ((px * r[0][j] + t[j]) + py * r[1][j]) + pz * r[2][j]);
  }
}

// Heading of a direction's horizontal part and height parameter of its vertical part.
// r4 = heading result, r5 = height result, r6 = direction.
PPC_FUNC_IMPL(__imp__sub_820B6418) {
  const uint32_t heading_at = ctx.r4.u32, height_at = ctx.r5.u32, d = ctx.r6.u32;
  const float c0 = F(base, image::kZeroFloat), one = F(base, image::kOneFloat);
  const float x = F(base, d), y = F(base, d + 4), z = F(base, d + 8);
  StoreF32(base, height_at, y >= c0 ? one - std::sqrt(one - y) : std::sqrt(y + one) - one);
  const float h = F(base, kHeadingScale);
  const float q1 = F(base, kQuarterTurn), q2 = F(base, kEighthTurn), q3 = F(base, kThreeQuarters);
  auto at = [](float p, float q) { return math::Atan2(p, q); };
  float heading;
  if (z >= c0) {
    if (x >= c0) {
      heading = x > z ? at(z, x) * h : std::fmaf(-h, at(x, z), q2);
    } else {
      heading = z > -x ? std::fmaf(h, at(-x, z), q2) : std::fmaf(-h, at(z, -x), q1);
    }
  } else {
    if (x >= c0) {
      heading = x < -z ? std::fmaf(h, at(x, -z), q3) : std::fmaf(-h, at(-z, x), one);
    } else {
      heading = x < z ? std::fmaf(h, at(-z, -x), q1) : std::fmaf(-h, at(-x, -z), q3);
    }
  }
  StoreF32(base, heading_at, heading);
}

// A unit direction and a third value from two angle triples blended by t.
// r3 = output record, r4 = triple a, r5 = triple b, f1 = t.
PPC_FUNC_IMPL(__imp__sub_820B6628) {
  const uint32_t out = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  float v[3];
  for (uint32_t k = 0; k < 3; ++k) {
    const float ak = F(base, a + 4 * k), bk = F(base, b + 4 * k);
    v[k] = t <= F(base, image::kZeroFloat)  ? ak
           : t >= F(base, image::kOneFloat) ? bk
                                            : std::fmaf(bk - ak, t, ak);
  }
  const float scale = F(base, kAngleScale);
  const float yaw = v[0] * scale, pitch = v[1] * scale;
  const float sin_yaw = math::Sin(yaw), cos_yaw = math::Cos(yaw);
  const float sin_pitch = math::Sin(pitch), cos_pitch = math::Cos(pitch);
  StoreF32(base, out + 0x34, sin_pitch);
  StoreF32(base, out + 0x30, cos_pitch * cos_yaw);
  StoreF32(base, out + 0x38, cos_pitch * sin_yaw);
  StoreF32(base, out + 0x1C, v[2]);
}
