// Effects of world objects: the particles a moving object sheds behind it at a rate that grows
// with its speed, and the effect instances a world entry keeps while the viewpoint is near.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// Moving object.
constexpr uint32_t kObjectKind = 0x270;
constexpr uint8_t kSheddingKind = 1;
constexpr uint32_t kPlayerRecordWord = 0x1B00, kPlayerNoShedding = 0x3B73;
constexpr uint32_t kSpeed = 0xBC, kVelocity = 0xB0;
constexpr uint32_t kFrameWord = 0xA64, kFrameBody = 0x80;
constexpr uint32_t kHeightRecordWord = 0xA68, kHeight = 0xA6C;
constexpr uint32_t kBodyPoint = 0x1D30;  // float e at +0, the local point at +0x10
constexpr uint32_t kBodyLift = 0x10;
// Its constants.
constexpr uint32_t kSpeedLow = 0x8200FD50, kSpeedHigh = 0x8200FD4C;
constexpr uint32_t kRateSlope = 0x8200FD48, kRateBase = 0x8200FD44, kRateFull = 0x8200FD40;
constexpr uint32_t kDepthScale = 0x8200F980, kSegmentScale = 0x8200FD3C;
constexpr uint32_t kStepScale = 0x82002C04, kHalf = 0x820063D4;
constexpr uint32_t kLiftScale = 0x8200FD38, kUpward = 0x8200F9B0, kCarryScale = 0x8200DA98;
// World entry.
constexpr uint32_t kEntryObject = 0, kEntryOwner = 8, kEntryType = 0xC;
constexpr uint32_t kOwnerRelease = 0x257;
constexpr uint32_t kModelAttached = 0xC0, kModelPointsWord = 0x80;
constexpr uint32_t kPointsArrayWord = 0x2198, kPointCount = 0x21DD, kPointSize = 48;
constexpr uint32_t kSceneHolderWord = 0x82923DF4, kSceneObject = 0x68;
constexpr uint32_t kRangeThreshold = 0x8200F984;
constexpr int8_t kTwoPointType = 2;

using Vec = rex::Vec3f;

}  // namespace

// Sheds the frame's particles behind a moving object into trail record 0.
// r3 = render state, r4 = object.
PPC_FUNC_IMPL(__imp__sub_820B1488) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  if (LoadU8(base, object + kObjectKind) != kSheddingKind) return;
  if (LoadU8(base, LoadU32(base, object + kPlayerRecordWord) + kPlayerNoShedding) != 0) return;
  const float s = LoadF32(base, object + kSpeed);
  const float low = LoadF32(base, kSpeedLow);
  if (s < low) return;
  const float factor = s < LoadF32(base, kSpeedHigh)
                           ? std::fmaf(s - low, LoadF32(base, kRateSlope), LoadF32(base, kRateBase))
                           : LoadF32(base, kRateFull);
  const float nf = factor * kContactTrailRateScale.Load(base, state);
  int32_t n = ppc::TruncToS32(nf);
  if (n <= 0) return;

  const uint32_t frame_object = LoadU32(base, object + kFrameWord);
  const Vec l0 = rex::LoadVec3(base, frame_object), l1 = rex::LoadVec3(base, frame_object + 16);
  const Vec l2 = rex::LoadVec3(base, frame_object + 32),
            l3 = rex::LoadVec3(base, frame_object + 48);
  const uint32_t body = LoadU32(base, frame_object + kFrameBody);
  const float e = LoadF32(base, body + kBodyPoint);
  const Vec local = rex::LoadVec3(base, body + kBodyPoint + 0x10);
  const float t = local.z * LoadF32(base, kDepthScale);
  const Vec p = {((l3.x + local.x * l0.x) + local.y * l1.x) + t * l2.x,
                 ((l3.y + local.x * l0.y) + local.y * l1.y) + t * l2.y,
                 ((l3.z + local.x * l0.z) + local.y * l1.z) + t * l2.z};
  const float d = e - local.x;
  const Vec dv = {d * l0.x, d * l0.y, d * l0.z};
  const float ke = LoadF32(base, kSegmentScale);
  const float half = LoadF32(base, kHalf);
  Vec q = {p.x + ke * dv.x, p.y + ke * dv.y, p.z + ke * dv.z};
  q.y = q.y - half * LoadF32(base, body + kBodyLift);
  float height = (l3.y + LoadF32(base, LoadU32(base, object + kHeightRecordWord) + kHeight)) - q.y;
  const float r = LoadF32(base, image::kOneFloat) / nf;
  const float ks = LoadF32(base, kStepScale);
  const Vec step = {r * (ks * dv.x), r * (ks * dv.y), r * (ks * dv.z)};

  const auto random = kEffectRandom.In(state);
  const float u0 = world_random::UnitValue(base, world_random::StepRandom(base, random));
  Vec at = {q.x + u0 * step.x, q.y + u0 * step.y, q.z + u0 * step.z};
  const float lift = LoadF32(base, kLiftScale) * s;
  const Vec v = rex::LoadVec3(base, object + kVelocity);
  const float scale = LoadF32(base, world_random::kDrawScale);
  const float km = LoadF32(base, kCarryScale), up = LoadF32(base, kUpward);

  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t position = frame.local(0), velocity = frame.local(16);
  const auto trail = TrailRecordAt(state, 0);
  for (; n > 0; --n) {
    const uint32_t d1 = world_random::StepRandom(base, random);
    const uint32_t d2 = world_random::StepRandom(base, random);
    const uint32_t d3 = world_random::StepRandom(base, random);
    const uint32_t d4 = world_random::StepRandom(base, random);
    const float m = std::fmaf(km, world_random::UnitValue(base, d4), ks);
    rex::StoreVec3(base, position, at);
    rex::StoreVec3(base, velocity,
                   {std::fmaf(static_cast<float>(d3), scale, -half) + m * v.x,
                    m * v.y + ((up + world_random::UnitValue(base, d2)) + lift),
                    m * v.z + (world_random::UnitValue(base, d1) - half)});
    ppc::Call(ctx, base, sub_8214DF38, trail, position, velocity,
              double{kEffectTime.Load(base, state)}, double{height}, 0u);
    at = {at.x + step.x, at.y + step.y, at.z + step.z};
    height = height + step.y;
  }
}

// Keeps a world entry's effect instances while the viewpoint is within range, and releases
// them when it leaves or when the entry's owner asks. r3 = render state, r4 = entry,
// r5 = handed to each start.
PPC_FUNC_IMPL(__imp__sub_820B1950) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t entry = ctx.r4.u32;
  const uint32_t passed = ctx.r5.u32;
  const uint32_t pool = state + kEffectPool;
  const uint32_t model = ppc::Call(ctx, base, sub_82231D28, entry).u32();
  const int8_t type = static_cast<int8_t>(LoadU8(base, entry + kEntryType));
  const uint32_t object = LoadU32(base, entry + kEntryObject);
  auto attached = [&] { return LoadU8(base, model + kModelAttached) != 0; };

  const bool releasable = type == 0 || type == 1 || type == 2 || type == 4 || type == 5;
  if (releasable && LoadU8(base, LoadU32(base, entry + kEntryOwner) + kOwnerRelease) != 0 &&
      attached()) {
    ppc::Call(ctx, base, sub_82173F38, pool, entry);
    return;
  }
  const uint32_t scene = LoadU32(base, LoadU32(base, kSceneHolderWord) + kSceneObject);
  const Vec view = rex::LoadVec3(base, scene + 0x30), at = rex::LoadVec3(base, object + 0x30);
  const float dx = view.x - at.x, dy = view.y - at.y, dz = view.z - at.z;
  const float distance = std::sqrt(std::fmaf(dx, dx, std::fmaf(dz, dz, dy * dy)));
  if (distance > LoadF32(base, kRangeThreshold)) {
    if (attached()) ppc::Call(ctx, base, sub_82173F38, pool, entry);
    return;
  }
  if (attached()) return;
  const uint32_t points = LoadU32(base, model + kModelPointsWord);
  const uint32_t elements = LoadU32(base, points + kPointsArrayWord);
  const uint8_t count = LoadU8(base, points + kPointCount);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t point = frame.local(0);
  for (uint32_t i = 0; i < count; ++i) {
    rex::StoreVec3(base, point, rex::LoadVec3(base, elements + kPointSize * i));
    StoreU32(base, point + 12, LoadU32(base, object + 0x3C));
    ppc::Call(ctx, base, sub_82182350, pool, entry, object, point, 0u,
              type == kTwoPointType ? 1u : 0u, passed);
  }
}
