// Moving a listener or a moving sound (its displacement kept for attached sounds) and the test
// whether a point lies within a cone around its front direction.
#include <cmath>

#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kNearLimit = 0x82011800;
constexpr uint32_t kDoubleOne = 0x8200ED18;
constexpr uint32_t kDoubleHalf = 0x8200ED20;
constexpr uint32_t kCosineFloor = 0x8200D098;
constexpr uint32_t kDoubleCosineFloor = 0x8200ED30;
constexpr uint32_t kAngleScale = 0x8204596C;

}  // namespace

// Move: r3 = listener, r4 = new position (four words), r6 = smoothing switch (byte), f1 = the
// current time. The step is kept as the displacement; the velocity estimate runs when switched
// on; then the position takes the new one, fourth word included.
PPC_FUNC_IMPL(__imp__sub_8234C3F0) {
  const GuestRef<AudioListener> listener(ctx.r3.u32);
  const uint32_t position = ctx.r4.u32;
  const bool smooth = ctx.r6.u8 != 0;
  const double now = ctx.f1.f64;
  kDisplacement.Store(base, listener, LoadF32(base, position) - kPosition.x(base, listener),
                      LoadF32(base, position + 4) - kPosition.y(base, listener),
                      LoadF32(base, position + 8) - kPosition.z(base, listener));
  if (smooth) ppc::Call(ctx, base, sub_82348258, listener, position, static_cast<float>(now));
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, kPosition.at(listener) + i, LoadU32(base, position + i));
  }
}

// Cone test: r3 = listener, r4 = point, f1 = the cone's limit. r3 = 1 when the angle between the
// front direction and the point (scaled) is within the limit, or the point is at the position.
PPC_FUNC_IMPL(__imp__sub_8234C480) {
  const GuestRef<AudioListener> listener(ctx.r3.u32);
  const uint32_t point = ctx.r4.u32;
  const float limit = static_cast<float>(ctx.f1.f64);
  const float dx = LoadF32(base, point) - kPosition.x(base, listener);
  const float dy = LoadF32(base, point + 4) - kPosition.y(base, listener);
  const float dz = LoadF32(base, point + 8) - kPosition.z(base, listener);
  const float s = dx * dx + dy * dy + dz * dz;
  if (s < LoadF32(base, kNearLimit)) {
    ctx.r3.u64 = 1;
    return;
  }
  const float fx = kFront.x(base, listener), fy = kFront.y(base, listener),
              fz = kFront.z(base, listener);
  const float f = fx * fx + fy * fy + fz * fz;
  const double one = LoadF64(base, kDoubleOne), half = LoadF64(base, kDoubleHalf);
  const float rd = ppc::ReciprocalSqrt(s, 1, one, half);
  const float rf = ppc::ReciprocalSqrt(f, 1, one, half);
  double c = (dx * fx + dy * fy + dz * fz) * rd * rf;
  if (c - LoadF32(base, image::kOneFloat) >= 0) c = one;
  if (c - LoadF32(base, kCosineFloor) < 0) c = LoadF64(base, kDoubleCosineFloor);
  const double angle = ppc::Call(ctx, base, sub_8259C108, c).f64();
  const float k = static_cast<float>(angle) * LoadF32(base, kAngleScale);
  ctx.r3.u64 = std::fabs(k) < limit ? 1 : 0;
}
