// Collision of one vehicle body with the world for one step: contacts with its triangle table,
// the zone meshes around it and its own triangle list are gathered into a contact query, then
// turned into one contact point and response direction, the velocity damping of a head-on hit,
// the contact impulse and the crash decision. A crash posts race event 15.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/triangle_table.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kC0 = image::kZeroFloat;
constexpr uint32_t kC1 = image::kOneFloat;
constexpr uint32_t kOwnListPush = 0x8200FE38;
constexpr uint32_t kFlatLimit = 0x8203BE64;
constexpr uint32_t kHeightShare = 0x8203C360;
constexpr uint32_t kDepthScale = 0x8203BF44;
constexpr uint32_t kHeadOnStart = 0x8203E548;
constexpr uint32_t kHeadOnScale = 0x8200ED80;
constexpr uint32_t kIndexedScale = 0x8200D098;
constexpr uint32_t kDefaultRetention = 0x8203C4FC;
constexpr uint32_t kModeImpulse = 0x8203C544;
constexpr uint32_t kModeHeadOn = 0x8203C4AC;
constexpr uint32_t kImpulseScale = 0x8203C4A0;
constexpr uint32_t kSpeedLimitFrom = 0x8203F10C;
constexpr uint32_t kSpeedLimit = 0x8203F110;  // f64
constexpr uint32_t kSpeedScale = 0x8203F118;
constexpr uint32_t kSideScale = 0x8203F11C;
constexpr uint32_t kSideLimitFrom = 0x8203BEE4;
constexpr uint32_t kSideLimit = 0x8203E538;  // f64
constexpr uint32_t kStrengthScale = 0x8203CF5C;

constexpr uint32_t kOverrideFlag = 0x828BA56F;
constexpr uint32_t kCrashTarget = 0x82AFE018;
constexpr uint32_t kCrashEvent = 15;
constexpr uint8_t kSpecialSurface = 38;
constexpr uint16_t kPlainSurface = 32;

// Object fields.
constexpr uint32_t kRotationRows = 112;  // 64 bytes
constexpr uint32_t kVelocity4 = 176;     // four floats
constexpr uint32_t kDrift = 192;
constexpr uint32_t kSpin = 208;
constexpr uint32_t kCorrected = 240;
constexpr uint32_t kPush = 272;
constexpr uint32_t kPenetration = 304;
constexpr uint32_t kReferencePoint = 336;
constexpr uint32_t kContactPoint = 352;
constexpr uint32_t kResponse = 368;
constexpr EntityField<uint16_t> kContactSurface{400};
constexpr EntityField<float> kImpactStrength{404};
constexpr EntityField<uint32_t> kContactResult{408};
constexpr uint32_t kFloorCopies = 416;
constexpr uint32_t kBox = 464;
constexpr EntityField<uint8_t> kCheckOthers{600};
constexpr EntityField<uint8_t> kSurfaceLatch{604};
constexpr EntityField<float> kRetention{6440};
constexpr EntityField<float> kPushThreshold{6548};
constexpr EntityField<float> kIndexedValue{6596};
constexpr EntityField<uint32_t> kIndexWord{6732};
constexpr EntityField<float> kCrashScale{6888};
constexpr EntityField<uint8_t> kKeepVelocity{6902};
constexpr uint32_t kOwnTriangles = 14784;
constexpr EntityField<int32_t> kOwnTriangleCount{24192};

// The bound player record's fields.
constexpr uint32_t kPlayerState = 15328;
constexpr uint32_t kPlayerTimers = 13696;
constexpr uint32_t kPlayerIndex = 15480;
constexpr uint32_t kOtherMarksA = 14514;
constexpr uint32_t kOtherMarksB = 14508;

// The contact query filled by the per-triangle test.
constexpr uint32_t kQuerySize = 224;
constexpr uint32_t kQWallPoints = 64;
constexpr uint32_t kQFloorPoints = 80;
constexpr uint32_t kQNormals = 96;
constexpr uint32_t kQNormalMin = 112;
constexpr uint32_t kQNormalMax = 128;
constexpr uint32_t kQBox = 176;
constexpr uint32_t kQWallCount = 208;
constexpr uint32_t kQFloorCount = 212;
constexpr uint32_t kQObject = 216;
constexpr uint32_t kQSurface = 220;

// The crash event record.
constexpr uint32_t kEventSize = 40;

// Zone mesh lists.
constexpr uint32_t kZoneEntrySize = 112;
constexpr uint32_t kZoneEntryMesh = 104;
constexpr uint32_t kMeshTriangleSize = 14;

float C(const uint8_t* base, uint32_t address) { return LoadF32(base, address); }

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  for (uint32_t k = 0; k < size; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

V3 Unit(V3 v) {
  const float s = ppc::ReciprocalSqrt(SquaredLength(v), 0, 1.0, 0.5);
  return Scale(s, v);
}

V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Local buffers on the guest stack.
struct Locals {
  static constexpr uint32_t kQuery = 0;
  static constexpr uint32_t kEvent = kQuery + kQuerySize;
  static constexpr uint32_t kTriangle = kEvent + kEventSize + 8;
  static constexpr uint32_t kPoint = kTriangle + 64;
  static constexpr uint32_t kWorldPoint = kPoint + 16;
  static constexpr uint32_t kVelocityAt = kWorldPoint + 16;
  static constexpr uint32_t kVelocityCopy = kVelocityAt + 16;
  static constexpr uint32_t kPushVector = kVelocityCopy + 16;
  static constexpr uint32_t kScratch = kPushVector + 16;
  static constexpr uint32_t kSize = kScratch + 16;
};

void TestTriangle(PPCContext& ctx, uint8_t* base, EntityRef v, uint32_t triangle, uint16_t code,
                  uint32_t query) {
  ppc::Call(ctx, base, sub_822380B8, v, triangle, static_cast<uint32_t>(code), query);
}

}  // namespace

// r3 = vehicle, r4 = address of the crash flag byte; r3 = the number of wall contacts.
PPC_FUNC_IMPL(__imp__sub_82282808) {
  const EntityRef v(ctx.r3.u32);
  const uint32_t crash_flag = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, Locals::kSize);
  const uint32_t q = frame.local(Locals::kQuery);
  const uint32_t event = frame.local(Locals::kEvent);
  const float c0 = C(base, kC0), c1 = C(base, kC1);

  StoreU8(base, crash_flag, 0);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, event + 4 * k, c0);
  for (uint32_t at = 20; at <= 32; at += 4) StoreU32(base, event + at, 0);
  for (uint32_t at = 36; at <= 38; ++at) StoreU8(base, event + at, 0);

  if ((kResponseFlags.Load(base, v) & 5) != 0) {
    kContactResult.Store(base, v, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t player = LoadU32(base, v + 6912);
  const bool own_list = LoadU32(base, player + kPlayerState) == 0;

  Copy(base, q, v + kRotationRows, 64);
  Copy(base, q + kQBox, v + kBox, 32);
  for (uint32_t slot = kQWallPoints; slot <= 160; slot += 16) Store3(base, q + slot, {c0, c0, c0});
  StoreU32(base, q + kQWallCount, 0);
  StoreU32(base, q + kQFloorCount, 0);
  StoreU32(base, q + kQObject, v.address());
  StoreU8(base, q + kQSurface + 1, 0);

  // Pass A: the object's triangle table.
  const TriangleTableRef table(kTriangleTable.Load(base, v));
  const int32_t count = kTriangleCount.Load(base, table);
  for (int32_t i = 0; i < count; ++i) {
    TestTriangle(ctx, base, v, kTriangleArray.Load(base, table) + 64 * i,
                 LoadU16(base, kSurfaceCodes.Load(base, table) + 2 * i), q);
  }
  if (LoadU8(base, q + kQSurface + 1) == kSpecialSurface && kSurfaceLatch.Load(base, v) == 0) {
    kSurfaceLatch.Store(base, v, 1);
    ctx.r3.u64 = 0;
    return;
  }

  // Pass B: the meshes of the object's zone.
  const uint32_t zones =
      ppc::Call(ctx, base, sub_82246080, v, static_cast<int32_t>(kRegionSet.Load(base, v))).u32();
  if (zones != 0) {
    const int16_t entries = static_cast<int16_t>(LoadU16(base, zones));
    const uint32_t triangle = frame.local(Locals::kTriangle);
    for (int32_t j = 0; j < entries; ++j) {
      const uint32_t mesh =
          LoadU32(base, LoadU32(base, zones + 4) + kZoneEntrySize * j + kZoneEntryMesh);
      if (mesh == 0) continue;
      const uint32_t vertices = LoadU32(base, mesh + 4);
      const uint32_t triangles = LoadU8(base, mesh + 13);
      for (uint32_t k = 0; k < triangles; ++k) {
        const uint32_t record = LoadU32(base, mesh) + kMeshTriangleSize * k;
        const V3 a = Load3(base, vertices + 12 * LoadU8(base, record));
        const V3 b = Load3(base, vertices + 12 * LoadU8(base, record + 1));
        const V3 c = Load3(base, vertices + 12 * LoadU8(base, record + 2));
        Store3(base, triangle, a);
        Store3(base, triangle + 16, b);
        Store3(base, triangle + 32, c);
        Store3(base, triangle + 48, Unit(Cross(Sub(b, a), Sub(c, a))));
        TestTriangle(ctx, base, v, triangle, kPlainSurface, q);
      }
    }
  }

  // Pass C: the object's own triangles, for a player in state 0.
  if (own_list) {
    const uint32_t before = LoadU32(base, q + kQWallCount);
    const int32_t own = kOwnTriangleCount.Load(base, v);
    for (int32_t k = 0; k < own; ++k) TestTriangle(ctx, base, v, v + kOwnTriangles + 64 * k, 32, q);
    if (LoadU32(base, q + kQWallCount) > before) {
      const float scale = kMass.Load(base, v) * C(base, kOwnListPush);
      const V3 drift = Load3(base, v + kDrift);
      Store3(base, v + kCorrected, Add(Load3(base, v + kCorrected), Scale(scale, drift)));
    }
  }

  kContactResult.Store(base, v, 0);
  const uint32_t walls = LoadU32(base, q + kQWallCount);
  const uint32_t matrix = kMatrix.Load(base, v).address();
  const V3 row0 = Load3(base, matrix), row1 = Load3(base, matrix + 16);
  const V3 row2 = Load3(base, matrix + 32), position = Load3(base, matrix + 48);

  if (walls == 0) {
    const uint32_t floors = LoadU32(base, q + kQFloorCount);
    if (floors == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    const float s = c1 / static_cast<float>(floors);
    const uint32_t point = frame.local(Locals::kPoint);
    Store3(base, point, Scale(s, Load3(base, q + kQFloorPoints)));
    kContactResult.Store(base, v, 2);
    ppc::Call(ctx, base, sub_820A5B58, v, point, v + kContactPoint);
    Copy(base, v + kFloorCopies, v + kContactPoint, 16);
    Copy(base, v + kFloorCopies + 16, v + kContactPoint, 16);
    Copy(base, v + kResponse, q + kQNormals, 16);
    Store3(base, v + kResponse, Unit(Load3(base, v + kResponse)));
    kContactSurface.Store(base, v, LoadU16(base, q + kQSurface));
    const V3 arm = Sub(Load3(base, v + kContactPoint), position);
    const uint32_t velocity = frame.local(Locals::kVelocityAt);
    Store3(base, velocity, Add(Load3(base, v + kVelocity4), Cross(Load3(base, v + kSpin), arm)));
    const float strength = ppc::Call(ctx, base, sub_822357D0, v, v + kContactPoint, velocity,
                                     v + kResponse, 0u, frame.local(Locals::kScratch), c0)
                               .f32();
    kImpactStrength.Store(base, v, strength);
    ctx.r3.u64 = 0;
    return;
  }

  // Wall contact: the direction, with a substitute when the sum is nearly vertical.
  V3 t = Load3(base, q + kQNormals);
  t.y = c0;
  if (t.x * t.x + t.z * t.z < C(base, kFlatLimit)) {
    const V3 high = Load3(base, q + kQNormalMax);
    t = Dot(high, row0) < c0 ? Load3(base, q + kQNormalMin) : high;
  }
  const float share = c1 / static_cast<float>(walls);
  const V3 a_point = Scale(share, Load3(base, q + kQWallPoints));
  Store3(base, q + kQWallPoints, a_point);
  Copy(base, v + kContactPoint, q + kQWallPoints, 16);
  const float low = LoadF32(base, v + kBox + 20), high = LoadF32(base, v + kBox + 4);
  StoreF32(base, v + kContactPoint + 4, low + (high - low) * C(base, kHeightShare));
  const V3 local = Load3(base, v + kContactPoint);
  const V3 world =
      Add(Add(Add(position, Scale(local.x, row0)), Scale(local.y, row1)), Scale(local.z, row2));
  Store3(base, v + kContactPoint, world);
  const V3 n = Unit(t);
  kImpactStrength.Store(base, v, c0);
  kContactResult.Store(base, v, 1);
  kContactSurface.Store(base, v, LoadU16(base, q + kQSurface));

  float depth = std::fabs(a_point.x - LoadF32(base, v + kBox));
  for (const float d : {std::fabs(a_point.x - LoadF32(base, v + kBox + 16)),
                        std::fabs(a_point.z - LoadF32(base, v + kBox + 8)),
                        std::fabs(a_point.z - LoadF32(base, v + kBox + 24))}) {
    if (d < depth) depth = d;
  }
  const V3 wall = Add(Scale(Dot(n, row0), row0), Scale(Dot(n, row2), row2));
  if (SquaredLength(wall) < C(base, kFlatLimit)) {
    ctx.r3.u64 = 0;
    return;
  }
  const float push_depth = C(base, kDepthScale) * depth;
  Store3(base, v + kPenetration, Add(Load3(base, v + kPenetration), Scale(push_depth, wall)));
  const float head_on = std::fabs(Dot(n, row2));
  const V3 wall_unit = Unit(wall);
  Store3(base, v + kResponse, wall_unit);
  const float side = std::fabs(Dot(Load3(base, v + kDrift), n));

  const auto scale_velocity = [&](float k) {
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t at = v + kVelocity4 + 4 * c;
      StoreF32(base, at, LoadF32(base, at) * k);
    }
  };
  if (head_on > C(base, kHeadOnStart)) {
    scale_velocity(c1 - (head_on - C(base, kHeadOnStart)) * C(base, kHeadOnScale));
  }
  if (own_list) {
    scale_velocity(kRetention.Load(base, v));
    if (kIndexWord.Load(base, v) == 0xFFFFFFFF) {
      kIndexedValue.Store(base, v, kIndexedValue.Load(base, v) * C(base, kIndexedScale));
    }
  } else if (kKeepVelocity.Load(base, v) == 0) {
    scale_velocity(C(base, kDefaultRetention));
  }

  // The impulse at the averaged contact point.
  const uint32_t point = frame.local(Locals::kPoint), w_slot = frame.local(Locals::kWorldPoint);
  Store3(base, point, a_point);
  ppc::Call(ctx, base, sub_820A5B58, v, point, w_slot);
  const uint32_t u_slot = frame.local(Locals::kVelocityAt);
  const uint32_t u_copy = frame.local(Locals::kVelocityCopy);
  ppc::Call(ctx, base, sub_820A5CE0, u_slot, v, w_slot);
  Copy(base, u_copy, u_slot, 16);
  const float j =
      ppc::Call(ctx, base, sub_822357D0, v, w_slot, u_copy, v + kResponse, 0u, u_slot, c0).f32();
  const float a = j / kMass.Load(base, v);

  const float g = kCrashScale.Load(base, v);
  bool crash = false;
  if ((kResponseFlags.Load(base, v) & 8) == 0) {
    if (LoadU8(base, kOverrideFlag) != 0) {
      crash = a > g * C(base, kModeImpulse) && head_on > g * C(base, kModeHeadOn);
    } else {
      crash = a > g * C(base, kImpulseScale) && head_on > g * C(base, kHeadOnStart);
      if (crash && LoadU8(base, v + 401) == kPlainSurface) {
        const bool excused =
            LoadU32(base, player + kPlayerState) == 1 &&
            ppc::Call(ctx, base, sub_820BA8F8, player + kPlayerTimers, c1).u32() != 0;
        if (!excused) crash = false;
      }
    }
  }
  if (LoadU32(base, player + kPlayerState) == 2) crash = false;

  const V3 w_point = Load3(base, w_slot);
  if (a > c0) {
    float speed = LoadF32(base, v + kVelocity4 + 12);
    if (!(speed < C(base, kSpeedLimitFrom))) speed = static_cast<float>(LoadF64(base, kSpeedLimit));
    float w = side * C(base, kSideScale);
    if (w > C(base, kSideLimitFrom)) w = static_cast<float>(LoadF64(base, kSideLimit));
    const float k = (c1 - speed * C(base, kSpeedScale)) * C(base, kSideLimitFrom) + (c1 - w);
    const float strength = C(base, kStrengthScale) * (k * kMass.Load(base, v) * a);
    kImpactStrength.Store(base, v, strength);
    if (!crash) {
      const V3 flat = Unit(Sub(wall_unit, Scale(Dot(wall_unit, row1), row1)));
      const V3 push = Scale(strength, flat);
      if (C(base, kHeadOnScale) > kPushThreshold.Load(base, v)) {
        Store3(base, v + kPush, Add(Load3(base, v + kPush), push));
      } else {
        const uint32_t push_slot = frame.local(Locals::kPushVector);
        Store3(base, push_slot, push);
        ppc::Call(ctx, base, sub_82258B68, v, w_slot, push_slot, 30u);
      }
    }
  }

  if (crash) {
    Copy(base, event, w_slot, 16);
    StoreU32(base, event + 16, LoadU8(base, v + 401));
    StoreU8(base, event + 37, 1);
    StoreU8(base, crash_flag, 1);
    ppc::Call(ctx, base, sub_8227FB28, kCrashTarget, v, kCrashEvent, 0u, 0u, 0u, event, 0u);
    ctx.r3.u64 = walls;
    return;
  }
  if (kCheckOthers.Load(base, v) == 1 &&
      Dot(Sub(Load3(base, v + kReferencePoint), w_point), Load3(base, v + kResponse)) >= c0) {
    const int8_t index = static_cast<int8_t>(LoadU8(base, player + kPlayerIndex));
    const uint32_t other = ppc::Call(ctx, base, sub_820BA8D8, player + kPlayerTimers).u32();
    if (other != 0 && (LoadU8(base, other + kOtherMarksA + index) != 0 ||
                       LoadU8(base, other + kOtherMarksB + index) != 0)) {
      ppc::Call(ctx, base, sub_820D2340, other, player);
    }
  }
  ctx.r3.u64 = walls;
}
