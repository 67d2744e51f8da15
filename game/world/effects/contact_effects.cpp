// Contact effects of two bodies: a trail along the edge of body B's box face nearest to the
// contact, a composite burst and a spray at the contact point, the contact mark of the view
// code and the contact sound at the contact's strength.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/box_faces.h"
#include "game/world/effects/particle_emission.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// Contact record and shapes.
constexpr uint32_t kContactPoint = 0x00, kContactNormal = 0x10, kContactStrength = 0x20;
constexpr uint32_t kContactShapeA = 0x24, kContactShapeB = 0x28;
constexpr uint32_t kShapeType = 0x0C;
constexpr uint8_t kLoudShapeType = 2;
// Body fields.
constexpr uint32_t kBoxMin = 0x1D0, kBoxMax = 0x1E0, kFrameWord = 0x204;
constexpr uint32_t kGroundRecordWord = 0xA64, kGroundHeight = 0x34;
constexpr uint32_t kEffectStateWord = 0xA68, kEffectStateHeight = 0xA6C;
constexpr uint32_t kSoundValue = 0xBC;
// Constants.
constexpr uint32_t kHeightLimit = 0x8200FA40;  // also the initial face distance
constexpr uint32_t kCentrePull = 0x8202C4F0;
constexpr uint32_t kTrailRate = 0x8200F994;
constexpr uint32_t kCompositeRate = 0x8200DB58;
constexpr uint32_t kSprayRate = 0x8200F990;
constexpr uint32_t kEmissionOffset = 0x825E6970;
constexpr uint32_t kCompositeNormal = 0x8268E5F0;
constexpr uint32_t kSprayEffectType = 19;
constexpr uint32_t kLoudLevels = 0x8267E160;  // two floats, by the two-view flag
constexpr uint32_t kTwoViewFlag = 0x828465E0 + 0x73F8F;
// Sound request.
constexpr uint32_t kSoundRequestSize = 112;
constexpr uint32_t kContactSoundKind = 0x8200FDD8;
constexpr uint32_t kRequestText = 0x8200ED6C;
constexpr uint32_t kLoudSoundId = 5, kSoundId = 8;
constexpr uint32_t kAudioManager = 0x8267E5F0;

using Vec = rex::Vec3f;
Vec Add(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Scale(const Vec& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec& a, const Vec& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU64(base, to, LoadU64(base, from));
  StoreU64(base, to + 8, LoadU64(base, from + 8));
}

// Height of the contact above a body's ground.
float HeightOver(const uint8_t* base, uint32_t body, float y) {
  const float raised =
      y + LoadF32(base, LoadU32(base, body + kEffectStateWord) + kEffectStateHeight);
  return raised - LoadF32(base, LoadU32(base, body + kGroundRecordWord) + kGroundHeight);
}

}  // namespace

// r3 = render state, r4 = body A, r5 = body B, r6 = contact record.
PPC_FUNC_IMPL(__imp__sub_820B4E78) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t body_a = ctx.r4.u32, body_b = ctx.r5.u32, contact = ctx.r6.u32;

  ppc::GuestStackFrame frame(ctx, base, 320);
  const uint32_t point = frame.local(0), normal = frame.local(16), centre = frame.local(32);
  const uint32_t rate_b = frame.local(48), rate_a = frame.local(64), local = frame.local(80);
  const uint32_t start = frame.local(96), segment = frame.local(112);
  const uint32_t emission = frame.local(128), pair = frame.local(144);
  const uint32_t sound_id = frame.local(152), request = frame.local(160);

  const uint32_t frame_b = LoadU32(base, body_b + kFrameWord);
  Copy16(base, point, contact + kContactPoint);
  Copy16(base, normal, contact + kContactNormal);
  Copy16(base, centre, frame_b + 0x30);

  ppc::Call(ctx, base, sub_820A5CE0, rate_b, body_b, point);
  ppc::Call(ctx, base, sub_820A5CE0, rate_a, body_a, point);

  const Vec p = rex::LoadVec3(base, point);
  const float limit = LoadF32(base, kHeightLimit);
  const float half = LoadF32(base, kHalfFloat);
  const float height_b = HeightOver(base, body_b, p.y);
  const float height_a = HeightOver(base, body_a, p.y);
  float height;
  if (height_a > limit) {
    height = height_b;
  } else if (height_b > limit) {
    height = height_a;
  } else {
    height = half * (height_b + height_a);
  }

  ppc::Call(ctx, base, sub_820A5A90, body_b, point, local);
  const Vec q = rex::LoadVec3(base, local);
  const Vec m = rex::LoadVec3(base, body_b + kBoxMin), big = rex::LoadVec3(base, body_b + kBoxMax);

  // The edge of the face of B's box nearest to the contact.
  const float c0 = LoadF32(base, image::kZeroFloat);
  const FaceEdge edge = NearestFaceEdge(base, state, {q.x, q.y, q.z}, {m.x, m.y, m.z},
                                        {big.x, big.y, big.z}, limit, c0);
  const Vec s0 = {edge.a.x, edge.a.y, edge.a.z}, s1 = {edge.b.x, edge.b.y, edge.b.z};
  const Vec row0 = rex::LoadVec3(base, frame_b), row1 = rex::LoadVec3(base, frame_b + 16);
  const Vec row2 = rex::LoadVec3(base, frame_b + 32), position = rex::LoadVec3(base, frame_b + 48);
  const Vec c = rex::LoadVec3(base, centre);
  const float pull = LoadF32(base, kCentrePull);
  auto to_world = [&](const Vec& s) {
    const Vec w = Add(Add(Add(position, Scale(row0, s.x)), Scale(row1, s.y)), Scale(row2, s.z));
    return Add(w, Scale(Sub(c, w), pull));
  };
  const Vec w0 = to_world(s0), w1 = to_world(s1);
  const Vec d = Sub(w1, w0);
  if (Dot(d, rex::LoadVec3(base, normal)) > c0) {
    rex::StoreVec3(base, start, w0);
    rex::StoreVec3(base, segment, d);
  } else {
    rex::StoreVec3(base, start, w1);
    rex::StoreVec3(base, segment, {-d.x, -d.y, -d.z});
  }
  ppc::Call(ctx, base, sub_820B2C88, state, start, segment, rate_a, 0u, 0u, 0u,
            double{LoadF32(base, kTrailRate)}, double{height});

  rex::StoreVec3(base, emission, Add(p, rex::LoadVec3(base, kEmissionOffset)));
  StoreF32(base, pair, half);
  StoreF32(base, pair + 4, half);
  ppc::Call(ctx, base, sub_820B3600, state, emission, rate_a, rate_b, kCompositeNormal, 0u,
            double{LoadF32(base, kCompositeRate)}, pair, uint8_t{0}, double{height});
  ppc::Call(ctx, base, sub_820B1C70, state, emission, rate_a, rate_b, kSprayEffectType,
            double{LoadF32(base, kSprayRate)}, pair, double{LoadF32(base, image::kOneFloat)}, 0u,
            uint8_t{0}, uint8_t{0});
  ppc::Call(ctx, base, sub_8215FAC8, state + kContactMarks, body_a, body_b, contact,
            double{kEffectTime.Load(base, state)});

  StoreU32(base, request, kContactSoundKind);
  StoreU32(base, request + 0x20, kRequestText);
  StoreU8(base, request + 0x2C, 0);
  StoreU32(base, request + 0x30, kRequestText);
  StoreU8(base, request + 0x3C, 0);
  const uint32_t flag = LoadU8(base, kTwoViewFlag) != 0 ? 1 : 0;
  float level = LoadF32(base, contact + kContactStrength);
  const uint8_t type_a = LoadU8(base, LoadU32(base, contact + kContactShapeA) + kShapeType);
  const uint8_t type_b = LoadU8(base, LoadU32(base, contact + kContactShapeB) + kShapeType);
  if (type_a == kLoudShapeType || type_b == kLoudShapeType) {
    StoreU32(base, sound_id, kLoudSoundId);
    level = level * LoadF32(base, kLoudLevels + 4 * flag);
  } else {
    StoreU32(base, sound_id, kSoundId);
  }
  ppc::Call(ctx, base, sub_822BB310, request, sound_id, emission, 0u, 0u, 0u,
            double{LoadF32(base, body_a + kSoundValue)}, double{level});
  ppc::Call(ctx, base, sub_822CE270, kAudioManager, request);
  static_assert(kSoundRequestSize <= 320 - 160);
}
