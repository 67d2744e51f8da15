// Critically damped smoothing of four values of a camera object towards their targets, the
// second value an angle whose target is first brought within a half turn.
#include <cmath>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
struct SmoothedCamera;
constexpr uint32_t kValues[4] = {204, 224, 228, 232};  // the second is the angle
constexpr uint32_t kTargets[4] = {428, 448, 452, 456};
constexpr uint32_t kVelocities[4] = {496, 500, 504, 508};
constexpr Field<SmoothedCamera, uint8_t> kTargetsValid{513};

constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kHalfTurn = 0x82010BF4;
constexpr uint32_t kFullTurn = 0x8202C63C;
constexpr uint32_t kRateNumerator = 0x82009594;
constexpr uint32_t kSmoothingTime = 0x82694B74;  // tunable
constexpr uint32_t kSquareCoefficient = 0x82044BE4;
constexpr uint32_t kCubeCoefficient = 0x82044BE0;
}  // namespace

// r3 = camera object, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_822DB968) {
  const GuestRef<SmoothedCamera> o(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  float c[4], t[4];
  for (int i = 0; i < 4; ++i) c[i] = LoadF32(base, o + kValues[i]);
  if (kTargetsValid.Load(base, o) == 0) {
    for (int i = 0; i < 4; ++i) t[i] = c[i];
  } else {
    float d = LoadF32(base, o + kTargets[1]) - c[1];
    if (!(std::fabs(d) < LoadF32(base, kHalfTurn))) {
      const float s = ppc::SignBit(d) ? -1.0f : 1.0f;
      d = std::fmaf(s, LoadF32(base, kFullTurn), d);
    }
    t[0] = LoadF32(base, o + kTargets[0]);
    t[1] = c[1] + d;
    t[2] = LoadF32(base, o + kTargets[2]);
    t[3] = LoadF32(base, o + kTargets[3]);
  }
  const float omega = LoadF32(base, kRateNumerator) / LoadF32(base, kSmoothingTime);
  const float x = dt * omega;
  const float x2 = x * x;
  const float x3 = x2 * x;
  const float one = LoadF32(base, kOne);
  const float polynomial =
      std::fmaf(x3, LoadF32(base, kCubeCoefficient), x2 * LoadF32(base, kSquareCoefficient));
  const float e = one / ((x + polynomial) + one);
  for (int i = 0; i < 4; ++i) {
    const float v = LoadF32(base, o + kVelocities[i]);
    const float d = c[i] - t[i];
    const float temp = (omega * d + v) * dt;
    StoreF32(base, o + kVelocities[i], (v - omega * temp) * e);
    StoreF32(base, o + kValues[i], (d + temp) * e + t[i]);
  }
}
