// The path test of the state 37 event view: 64 points laid along the race track from the target
// vehicle's place, accepted only when the path starts with a real segment in the direction the
// target moves, the target moves fast enough, and no later segment is empty or bends too sharply.
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kPathPoints = 112;
constexpr uint32_t kPathPointCount = 64;
constexpr uint32_t kPathTarget = 1152;
constexpr uint32_t kPathVariant = 1188;
constexpr uint32_t kVariantTable = 0x82694ED0;
constexpr uint32_t kVariantSize = 44;
constexpr uint32_t kVariantStart = 36;  // the start distance
constexpr uint32_t kPathStep = 0x82694EB4;
constexpr uint32_t kLeastBend = 0x82694EC0;
constexpr uint32_t kLeastSpeed = 0x82694EC4;
constexpr uint32_t kLeastAlignment = 0x82694EC8;
constexpr uint32_t kShortestSegment = 0x820443D8;  // squared length
}  // namespace

// r3 = the state 37 path block. Answers one when the path is usable, else zero (float result).
PPC_FUNC_IMPL(__imp__sub_822FF898) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t target =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, LoadU32(base, block + kPathTarget)).u32();
  const uint32_t variant = kVariantTable + kVariantSize * LoadU32(base, block + kPathVariant);
  const int32_t start = static_cast<int32_t>(LoadU32(base, variant + kVariantStart));
  const int32_t step = static_cast<int32_t>(LoadU32(base, kPathStep));
  const float shortest = LoadF32(base, kShortestSegment);
  auto point = [&](uint32_t j, int32_t distance) {
    ppc::Call(ctx, base, sub_822EA028, block, j, distance);
    return LoadVec3(base, block + kPathPoints + 16 * j);
  };
  auto answer = [&](uint32_t constant) { ctx.f1.f64 = LoadF32(base, constant); };

  const Vec3f p0 = point(0, start);
  Vec3f previous = point(1, start + step);
  Vec3f segment = Sub(previous, p0);
  const Vec3f velocity = LoadVec3(base, target + kTargetVelocity);
  if (Dot(segment, segment) < shortest ||
      std::sqrt(Dot(velocity, velocity)) < LoadF32(base, kLeastSpeed) ||
      Dot(Normalise(base, segment), Normalise(base, velocity)) < LoadF32(base, kLeastAlignment)) {
    return answer(kCameraZero);
  }
  for (uint32_t j = 2; j < kPathPointCount; ++j) {
    const Vec3f p = point(j, static_cast<int32_t>(j) * step + start);
    const Vec3f g = Sub(p, previous);
    if (Dot(g, g) < shortest ||
        Dot(Normalise(base, g), Normalise(base, segment)) < LoadF32(base, kLeastBend)) {
      return answer(kCameraZero);
    }
    segment = g;
    previous = p;
  }
  answer(kCameraOne);
}
