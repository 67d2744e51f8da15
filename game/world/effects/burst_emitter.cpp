// The burst emitter: 100 particles around a source, their velocities spread around the linear
// rate of the source player's body, into the trail record the source's kind picks.
#include "game/world/effects/particle_emission.h"
#include "game/world/effects/world_render_state.h"
#include "game/world/graph/body_frame.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kBurstParticles = 100;
constexpr uint32_t kNoBurstKind = 8;
// Trail record of each source kind below 9; kinds from 9 on take record 6.
constexpr uint32_t kKindTrail[8] = {3, 2, 5, 3, 1, 6, 6, 2};
constexpr uint32_t kOtherKindsTrail = 6;
// Jitter boxes and the velocity scale range.
constexpr uint32_t kPositionLow = 0x8202C4E0;
constexpr uint32_t kPositionSpan = 0x82000B34;
constexpr uint32_t kVelocityLowXZ = 0x8200F978;
constexpr uint32_t kVelocityLowY = 0x82000B30;
constexpr uint32_t kVelocitySpanXZ = 0x8200F9A8;
constexpr uint32_t kVelocitySpanY = 0x8200D5D0;
constexpr uint32_t kScaleLow = 0x8200FDEC;
constexpr uint32_t kScaleHigh = 0x8202C4B4;

using Vec = rex::Vec3f;

}  // namespace

// r3 = render state, r4 = source record (+0 the record with the position and kind, +0x10 the
// player index).
PPC_FUNC_IMPL(__imp__sub_820B3D58) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t source = ctx.r4.u32;
  const uint32_t record = LoadU32(base, source);
  const int8_t player = static_cast<int8_t>(LoadU8(base, source + 0x10));

  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t origin = frame.local(0), position_box = frame.local(16);
  const uint32_t velocity_box = frame.local(48), jitter = frame.local(80);
  const uint32_t position = frame.local(96), velocity = frame.local(112);
  StoreU64(base, origin, LoadU64(base, record));
  StoreU64(base, origin + 8, LoadU64(base, record + 8));
  const body_frame::BodyRef body(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, int32_t{player}).u32());
  const Vec v = {body_frame::kLinearRate.x(base, body), body_frame::kLinearRate.y(base, body),
                 body_frame::kLinearRate.z(base, body)};
  const uint8_t kind = LoadU8(base, record + 0x10);
  if (kind == kNoBurstKind) return;
  const auto trail = TrailRecordAt(state, kind < 8 ? kKindTrail[kind] : kOtherKindsTrail);

  const float g = LoadF32(base, kPositionLow), h = LoadF32(base, kPositionSpan);
  rex::StoreVec3(base, position_box, {g, g, g});
  rex::StoreVec3(base, position_box + 16, {h, h, h});
  const float m = LoadF32(base, kVelocityLowXZ), mx = LoadF32(base, kVelocitySpanXZ);
  rex::StoreVec3(base, velocity_box, {m, LoadF32(base, kVelocityLowY), m});
  rex::StoreVec3(base, velocity_box + 16, {mx, LoadF32(base, kVelocitySpanY), mx});
  const float vl = LoadF32(base, kScaleLow), vh = LoadF32(base, kScaleHigh);
  const Vec low = {v.x * vl, v.y * vl, v.z * vl};
  const Vec span = {v.x * vh - low.x, v.y * vh - low.y, v.z * vh - low.z};

  const Vec p = rex::LoadVec3(base, origin);
  const auto random = kEffectRandom.In(state);
  for (uint32_t i = 0; i < kBurstParticles; ++i) {
    ppc::Call(ctx, base, sub_820B0758, jitter, position_box, random);
    Vec j = rex::LoadVec3(base, jitter);
    rex::StoreVec3(base, position, {p.x + j.x, p.y + j.y, p.z + j.z});
    const float u = UnitDraw(base, state);
    ppc::Call(ctx, base, sub_820B0758, jitter, velocity_box, random);
    j = rex::LoadVec3(base, jitter);
    rex::StoreVec3(
        base, velocity,
        {(low.x + span.x * u) + j.x, (low.y + span.y * u) + j.y, (low.z + span.z * u) + j.z});
    ppc::Call(ctx, base, sub_8214DE58, trail, position, velocity,
              double{kEffectTime.Load(base, state)}, 0u);
  }
}
