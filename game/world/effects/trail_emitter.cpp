// The trail emitter: ground-aware particles at even steps along a segment, their velocities
// from the source's velocity and a jitter scaled by its speed; every odd draw adds a streak
// particle at the same place. An optional second pass repeats the trail at the plain rate.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/particle_emission.h"
#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kCarriedFraction = 0x825E6C50;  // shared by every call
constexpr uint32_t kQuarter = 0x8200F970;          // c2
constexpr uint32_t kSpeedSquaredLimit = 0x8200FDA4;
constexpr uint32_t kSpeedScale = 0x8202C4E4;
constexpr uint32_t kFirstPassRateScale = 0x8200F990;
// Jitter box bounds.
constexpr uint32_t kMainLowXZ = 0x8202C4EC, kMainHighXZ = 0x8200D6E8, kMainHighY = 0x8200FD98;
constexpr uint32_t kOddLowXZ = 0x8200FDA0, kOddHighXZ = 0x8200D5F0, kOddHighY = 0x8200FD94;
constexpr uint32_t kPositionJitterBase = 0x8200FD9C;

using Vec = rex::Vec3f;

}  // namespace

// r3 = render state, r4 = start, r5 = segment vector, r6 = source velocity, r9 = pass flag,
// f1 = particles per call, f2 = ground height at the start.
PPC_FUNC_IMPL(__imp__sub_820B2C88) {
  const RenderStateRef state(ctx.r3.u32);
  const Vec start = rex::LoadVec3(base, ctx.r4.u32);
  const Vec segment = rex::LoadVec3(base, ctx.r5.u32);
  const Vec v = rex::LoadVec3(base, ctx.r6.u32);
  const uint32_t pass_flag = ctx.r9.u32;
  const float rate = static_cast<float>(ctx.f1.f64);
  const float ground = static_cast<float>(ctx.f2.f64);

  const float c1 = LoadF32(base, kHalfFloat), c2 = LoadF32(base, kQuarter);
  const float cap = LoadF32(base, image::kOneFloat);
  const float q = std::fmaf(v.x, v.x, std::fmaf(v.z, v.z, v.y * v.y));
  const float s =
      q > LoadF32(base, kSpeedSquaredLimit) ? cap : std::sqrt(q) * LoadF32(base, kSpeedScale);
  const Vec low = {v.x * c2, v.y * c2, v.z * c2};
  const Vec span = {v.x * c1 - low.x, v.y * c1 - low.y, v.z * c1 - low.z};

  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t main_box = frame.local(0), odd_box = frame.local(32);
  const uint32_t position_box = frame.local(64), jitter = frame.local(96);
  const uint32_t position = frame.local(112), velocity = frame.local(128);
  const uint32_t odd_velocity = frame.local(144);
  const float a = s * LoadF32(base, kMainLowXZ), sc1 = s * c1;
  rex::StoreVec3(base, main_box, {a, sc1, a});
  const float b = s * LoadF32(base, kMainHighXZ);
  rex::StoreVec3(base, main_box + 16, {b - a, s * LoadF32(base, kMainHighY) - sc1, b - a});
  const float d = s * LoadF32(base, kOddLowXZ), sc2 = s * c2;
  rex::StoreVec3(base, odd_box, {d, sc2, d});
  const float e = s * LoadF32(base, kOddHighXZ);
  rex::StoreVec3(base, odd_box + 16, {e - d, s * LoadF32(base, kOddHighY) - sc2, e - d});
  const float p = LoadF32(base, kPositionJitterBase);
  rex::StoreVec3(base, position_box, {p, p, p});
  rex::StoreVec3(base, position_box + 16, {c1, c1, c1});

  const auto trail = TrailRecordAt(state, 0);
  const auto streaks = StreakGroupAt(state, 0);
  const auto random = kEffectRandom.In(state);
  auto pass = [&](uint32_t flag) {
    const float carried = LoadF32(base, kCarriedFraction);
    const float x = (flag & 0xFF) != 0
                        ? std::fmaf(rate, LoadF32(base, kFirstPassRateScale), carried)
                        : carried + rate;
    const int32_t n = ppc::TruncToS32(x);
    StoreF32(base, kCarriedFraction, x - static_cast<float>(n));
    if (n < 1) return;
    const float step = cap / static_cast<float>(n);
    const Vec advance = {segment.x * step, segment.y * step, segment.z * step};
    Vec at = start;
    float height = ground;
    for (int32_t i = 0; i < n; ++i) {
      const float u = UnitDraw(base, state);
      ppc::Call(ctx, base, sub_820B0758, jitter, main_box, random);
      Vec j = rex::LoadVec3(base, jitter);
      rex::StoreVec3(
          base, velocity,
          {(low.x + span.x * u) + j.x, (low.y + span.y * u) + j.y, (low.z + span.z * u) + j.z});
      ppc::Call(ctx, base, sub_820B0758, jitter, position_box, random);
      j = rex::LoadVec3(base, jitter);
      rex::StoreVec3(base, position, {at.x + j.x, at.y + j.y, at.z + j.z});
      const double time = kEffectTime.Load(base, state);
      ppc::Call(ctx, base, sub_8214DF38, trail, position, velocity, time, double{height}, flag);
      if ((world_random::StepRandom(base, random) & 1) != 0) {
        const float u2 = UnitDraw(base, state);
        ppc::Call(ctx, base, sub_820B0758, jitter, odd_box, random);
        j = rex::LoadVec3(base, jitter);
        rex::StoreVec3(base, odd_velocity,
                       {(low.x + span.x * u2) + j.x, (low.y + span.y * u2) + j.y,
                        (low.z + span.z * u2) + j.z});
        ppc::Call(ctx, base, sub_8214F6E8, streaks, position, odd_velocity,
                  double{kEffectTime.Load(base, state)}, double{height});
      }
      at = {at.x + advance.x, at.y + advance.y, at.z + advance.z};
      height = height + advance.y;
    }
  };
  pass(pass_flag);
  if ((pass_flag & 0xFF) != 0) pass(0);
}
