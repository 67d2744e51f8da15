// The contact trail of one body: a trail along the edge of the body's box face nearest to its
// contact with the world, at a rate that follows the body's speed at the contact.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/box_faces.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// Body fields.
constexpr uint32_t kContactPoint = 0x160, kContactDirection = 0x170, kSurface = 0x191;
constexpr uint32_t kBoxMin = 0x1D0, kBoxMax = 0x1E0, kFrameWord = 0x204;
constexpr uint32_t kPassFlag = 0x257, kBodyKind = 0x270;
constexpr uint32_t kGroundRecordWord = 0xA64, kGroundHeight = 0x34;
constexpr uint32_t kEffectStateWord = 0xA68, kEffectStateHeight = 0xA6C;
constexpr int8_t kSoundingKind = 1;
constexpr int8_t kLastGroundedKind = 6;
// Game data.
constexpr uint32_t kSurfaceAllows = 0x8200E4B5;  // byte +0x0D of 16-byte surface entries
constexpr uint32_t kSurfaceSize = 16;
constexpr uint32_t kFaceLimit = 0x8200FA40;
constexpr uint32_t kCentrePull = 0x8202C4F0;
constexpr uint32_t kVelocityFactor = 0x825E6C58;
constexpr uint32_t kSoundSwitch = 0x828BA56F;
constexpr uint32_t kAudioObject = 0x8267E0A0;

using Vec = rex::Vec3f;
void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU64(base, to, LoadU64(base, from));
  StoreU64(base, to + 8, LoadU64(base, from + 8));
}

}  // namespace

// r3 = render state, r4 = body, r5 = speed table (s0, s1, value at s0, value at s1).
PPC_FUNC_IMPL(__imp__sub_820B43B8) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t body = ctx.r4.u32, table = ctx.r5.u32;

  ppc::GuestStackFrame frame(ctx, base, 192);
  const uint32_t centre = frame.local(0), point = frame.local(16);
  const uint32_t direction = frame.local(32), velocity = frame.local(48);
  const uint32_t local = frame.local(64), scratch = frame.local(80);
  const uint32_t start = frame.local(96), segment = frame.local(112);
  const uint32_t source = frame.local(128), moved = frame.local(144);
  const uint32_t world_a = frame.local(160), world_b = frame.local(176);

  Copy16(base, centre, LoadU32(base, body + kFrameWord) + 0x30);
  Copy16(base, point, body + kContactPoint);
  Copy16(base, direction, body + kContactDirection);
  ppc::Call(ctx, base, sub_820A5CE0, velocity, body, point);

  if (LoadU8(base, kSurfaceAllows + kSurfaceSize * LoadU8(base, body + kSurface)) == 0) return;
  const Vec v = rex::LoadVec3(base, velocity);
  const float speed = std::sqrt(std::fmaf(v.z, v.z, std::fmaf(v.x, v.x, v.y * v.y)));
  const float s0 = LoadF32(base, table), s1 = LoadF32(base, table + 4);
  if (speed <= s0) return;
  const float v0 = LoadF32(base, table + 8), v1 = LoadF32(base, table + 12);
  const float value = speed >= s1 ? v1 : std::fmaf((speed - s0) / (s1 - s0), v1 - v0, v0);
  const float rate = kContactTrailRateScale.Load(base, state) * value;
  const float c0 = LoadF32(base, image::kZeroFloat);
  if (rate <= c0) return;

  const float factor = LoadF32(base, kVelocityFactor);
  rex::StoreVec3(base, source, {v.x * factor, v.y * factor, v.z * factor});
  const int8_t kind = static_cast<int8_t>(LoadU8(base, body + kBodyKind));
  const Vec p = rex::LoadVec3(base, point);
  float height = c0;
  if (kind >= 1 && kind <= kLastGroundedKind) {
    height = (p.y - LoadF32(base, LoadU32(base, body + kGroundRecordWord) + kGroundHeight)) +
             LoadF32(base, LoadU32(base, body + kEffectStateWord) + kEffectStateHeight);
  }

  ppc::Call(ctx, base, sub_820A5A90, body, point, local);
  const Vec q = rex::LoadVec3(base, local);
  const Vec m = rex::LoadVec3(base, body + kBoxMin), big = rex::LoadVec3(base, body + kBoxMax);
  const FaceEdge edge = NearestFaceEdge(base, state, {q.x, q.y, q.z}, {m.x, m.y, m.z},
                                        {big.x, big.y, big.z}, LoadF32(base, kFaceLimit), c0);

  ppc::Call(ctx, base, sub_820A5C20, body, direction, scratch);
  const Vec n = rex::LoadVec3(base, scratch);
  const Vec face = rex::LoadVec3(base, state + kBoxFaceDirections + 16 * edge.face);
  const float a = (-(face.y * n.y) - n.z * face.z) - n.x * face.x;

  const Vec c = rex::LoadVec3(base, centre);
  const float pull = LoadF32(base, kCentrePull);
  auto to_world = [&](const BoxPoint& s, uint32_t out) {
    rex::StoreVec3(base, scratch, {s.x, s.y, s.z});
    ppc::Call(ctx, base, sub_820A5B58, body, scratch, out);
    const Vec x = rex::LoadVec3(base, out);
    return Vec{x.x + (c.x - x.x) * pull, x.y + (c.y - x.y) * pull, x.z + (c.z - x.z) * pull};
  };
  const Vec wa = to_world(edge.a, world_a);
  const Vec wb = to_world(edge.b, world_b);
  const float a4 = (a * a) * (a * a);
  const Vec d = {(wb.x - wa.x) * a4, (wb.y - wa.y) * a4, (wb.z - wa.z) * a4};
  const Vec w = rex::LoadVec3(base, direction);
  if ((d.y * w.y + d.z * w.z) + d.x * w.x > c0) {
    rex::StoreVec3(base, start, wa);
    rex::StoreVec3(base, segment, d);
  } else {
    rex::StoreVec3(base, start, wb);
    rex::StoreVec3(base, segment, {-d.x, -d.y, -d.z});
  }

  uint32_t from = start;
  if (kind == kSoundingKind) {
    if (LoadU8(base, kSoundSwitch) != 0) {
      ppc::Call(ctx, base, sub_822A93A0, kAudioObject, start, body);
    }
    ppc::Call(ctx, base, sub_820B0AE0, moved, start, body);
    from = moved;
  }
  ppc::Call(ctx, base, sub_820B2C88, state, from, segment, source, 0u, 0u,
            uint32_t{LoadU8(base, body + kPassFlag)}, double{rate}, double{height});
}
