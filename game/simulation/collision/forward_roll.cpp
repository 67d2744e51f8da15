// Roll of a car about its own forward axis, by a clamped and scaled input, while the accumulated
// roll stays within the image's bound.
#include <cmath>

#include "game/simulation/sim_entity.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

// Image constants (floats unless marked).
constexpr uint32_t kInputScale = 0x8203C51C;
constexpr uint32_t kHighLimit = 0x82011808;
constexpr uint32_t kHighValue = 0x8203E520;  // double
constexpr uint32_t kLowLimit = 0x8203BEBC;
constexpr uint32_t kLowValue = 0x8203E518;  // double
constexpr uint32_t kRollBound = 0x8203C514;
constexpr uint32_t kAngleScale = 0x8203BE28;
constexpr uint32_t kRsqrtOne = 0x8200ED18;   // double
constexpr uint32_t kRsqrtHalf = 0x8200ED20;  // double

// Accumulated roll of the object.
constexpr EntityField<float> kRollTotal{6896};

}  // namespace

// r3 = object, f1 = roll input, f2 = factor.
PPC_FUNC_IMPL(__imp__sub_822422E0) {
  const EntityRef object(ctx.r3.u32);
  const float input = static_cast<float>(ctx.f1.f64), factor = static_cast<float>(ctx.f2.f64);
  float a = input * LoadF32(base, kInputScale);
  if (a >= LoadF32(base, kHighLimit)) a = static_cast<float>(LoadF64(base, kHighValue));
  if (a < LoadF32(base, kLowLimit)) a = static_cast<float>(LoadF64(base, kLowValue));
  const float d = a * factor;
  const float total = kRollTotal.Load(base, object) + d;
  if (std::fabs(total) > LoadF32(base, kRollBound)) return;
  const float theta = d * LoadF32(base, kAngleScale);

  const uint32_t body = kMatrix.Load(base, object).address();
  float f[3];
  for (uint32_t i = 0; i < 3; ++i) f[i] = LoadF32(base, body + 32 + 4 * i);
  const float len2 = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
  const float inv =
      ppc::ReciprocalSqrt(len2, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const float nx = f[0] * inv, ny = f[1] * inv, nz = f[2] * inv;
  const float s = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(theta)).f32();
  const float c = ppc::Call(ctx, base, sub_8259C400, static_cast<double>(theta)).f32();
  const float t = 1.0f - c;
  const float r[3][3] = {
      {1.0f - t * (1.0f - nx * nx), t * nx * ny - s * nz, t * nx * nz + s * ny},
      {t * nx * ny + s * nz, 1.0f - t * (1.0f - ny * ny), t * ny * nz - s * nx},
      {t * nx * nz - s * ny, t * ny * nz + s * nx, 1.0f - t * (1.0f - nz * nz)},
  };
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t at = body + 16 * row;
    const float v[3] = {LoadF32(base, at), LoadF32(base, at + 4), LoadF32(base, at + 8)};
    for (uint32_t i = 0; i < 3; ++i) {
      StoreF32(base, at + 4 * i, r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2]);
    }
  }
  kRollTotal.Store(base, object, total);
}
