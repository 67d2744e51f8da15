// Particle trails behind things that move: a world object's stretch of motion over the frame,
// and the five loose pieces that fall under a constant acceleration while their timers run.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kRenderState = 0x827A7DD0;

// World object fields.
constexpr uint32_t kObjectVelocity = 176, kObjectBody = 516, kBodyPosition = 48;
constexpr uint32_t kObjectTrailSource = 800, kTrailSourceLive = 8;
constexpr uint32_t kObjectTrailValue = 804, kObjectCarry = 811, kObjectPair = 1244;
constexpr uint32_t kObjectTrailKind = 7;

// Loose pieces: five 48-byte entries of position, velocity and remaining time.
constexpr uint32_t kPieceCount = 5, kPieceSize = 48;
constexpr uint32_t kPieceVelocity = 16, kPieceTime = 32;
constexpr uint32_t kPieceCarry = 0x8281E5D0;
constexpr uint32_t kPieceAcceleration = 0x8281E5E0, kPieceStatics = 0x8281E5F0;
constexpr uint32_t kPieceKind = 0x825E6EE0;

constexpr uint32_t kTrailUpperBound = 0x8200F9B0, kTrailSlope = 0x82010C58;
constexpr uint32_t kHalf = 0x820063D4, kFullStrengthFlag = 0x828BA56F;
constexpr uint32_t kMotionThreshold = 0x8200FDBC;
constexpr uint32_t kStrengthBase = 0x8200FA08, kStrengthSpan = 0x8200F970;
constexpr uint32_t kFallAcceleration = 0x8200FBE4, kRampTime = 0x82009594;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

void Emit(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b, uint32_t velocity, uint32_t kind,
          float motion, float strength, uint32_t pair, float spawn_scale, uint32_t carry,
          uint8_t second_ring) {
  ppc::Call(ctx, base, sub_820CA1A0, kRenderState, a, b, velocity, kind, double{motion},
            double{strength}, pair, double{spawn_scale}, carry, uint8_t{0}, second_ring);
}

}  // namespace

// r3 = render state, r4 = world object.
PPC_FUNC_IMPL(__imp__sub_820CBA20) {
  const uint32_t state = ctx.r3.u32, object = ctx.r4.u32;
  const uint32_t source = LoadU32(base, object + kObjectTrailSource);
  if (source == 0 || LoadU32(base, source + kTrailSourceLive) == 0) return;
  const float g = F(base, object + kObjectTrailValue);
  if (!(g > F(base, image::kZeroFloat)) || g >= F(base, kTrailUpperBound)) return;
  float h = std::fmaf(-g, F(base, kTrailSlope), F(base, image::kOneFloat));
  if (LoadU8(base, kFullStrengthFlag) == 0) h = h * F(base, kHalf);

  const float dt =
      world_render::kContactTrailRateScale.Load(base, world_render::RenderStateRef(state));
  const Vec3f v = LoadVec3(base, object + kObjectVelocity);
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t a = frame.local(0), b = frame.local(16), c = frame.local(32);
  const uint32_t pair = frame.local(48);
  const uint32_t position = LoadU32(base, object + kObjectBody) + kBodyPosition;
  StoreU64(base, b, LoadU64(base, position));
  StoreU64(base, b + 8, LoadU64(base, position + 8));
  const Vec3f p = LoadVec3(base, b);
  const Vec3f step{dt * v.x, dt * v.y, dt * v.z};
  StoreVec3(base, a, {p.x - step.x, p.y - step.y, p.z - step.z});
  StoreVec3(base, c, v);
  StoreU64(base, pair, LoadU64(base, object + kObjectPair));

  const float d = std::sqrt(std::fmaf(step.x, step.x, std::fmaf(step.z, step.z, step.y * step.y)));
  if (!(d > F(base, kMotionThreshold))) return;
  Emit(ctx, base, a, b, c, kObjectTrailKind, d,
       std::fmaf(h, F(base, kStrengthSpan), F(base, kStrengthBase)), pair, h * F(base, kHalf),
       object + kObjectCarry, 0);
}

// r3 = loose-piece block, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_820CEE38) {
  const uint32_t block = ctx.r3.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const float k0 = F(base, image::kZeroFloat), k1 = F(base, image::kOneFloat);
  const uint32_t statics = LoadU32(base, kPieceStatics);
  if ((statics & 1) == 0) {
    StoreU32(base, kPieceStatics, statics | 1);
    StoreVec3(base, kPieceAcceleration, {k0, F(base, kFallAcceleration), k0});
  }
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t pair = frame.local(0), still = frame.local(16), moved = frame.local(32);
  StoreF32(base, pair, k0);
  StoreF32(base, pair + 4, k1);
  StoreVec3(base, still, {k0, k0, k0});
  for (uint32_t i = 0; i < kPieceCount; ++i) {
    const uint32_t piece = block + kPieceSize * i;
    const float time = F(base, piece + kPieceTime);
    if (!(time > k0)) continue;
    const Vec3f p = LoadVec3(base, piece);
    const Vec3f v = LoadVec3(base, piece + kPieceVelocity);
    const Vec3f q{p.x + dt * v.x, p.y + dt * v.y, p.z + dt * v.z};
    StoreVec3(base, moved, q);
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > F(base, kMotionThreshold)) {
      const float strength = time > F(base, kRampTime) ? k1 : time * F(base, kHalf);
      Emit(ctx, base, moved, piece, still, LoadU32(base, kPieceKind), d, strength, pair, k1,
           kPieceCarry, 1);
    }
    StoreVec3(base, piece, q);
    const Vec3f g = LoadVec3(base, kPieceAcceleration);
    StoreVec3(base, piece + kPieceVelocity, {v.x + dt * g.x, v.y + dt * g.y, v.z + dt * g.z});
    StoreF32(base, piece + kPieceTime, time - dt);
  }
}
