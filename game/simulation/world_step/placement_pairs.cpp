// Pairs with a kind-3 entry (a placement) on the B side: the contact query and its recording in
// the pair, the push-back of a movable object out of a placement, the hit event that brings the
// placement to life as a body, the tagging hit, and the geometric answer of a non-movable
// object.
#include <cmath>

#include "game/simulation/contact_query.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kHeightOffset = 0x8200ED80;
constexpr uint32_t kHeightScale = 0x82009594;
constexpr uint32_t kSpeedScale = 0x8203BE20;
constexpr uint32_t kValueScale = 0x820117C8;
constexpr uint32_t kHardModeScale = 0x8203C540;
constexpr uint32_t kHardScale = 0x8203C594;
constexpr uint32_t kMassLimit = 0x8203C4E0;
constexpr uint32_t kMassCap = 0x8203EFF0;  // double
constexpr uint32_t kImpulseScale = 0x82013430;
constexpr uint32_t kStrongTagTime = 0x8200F9B0;
constexpr uint32_t kTagTime = 0x8202C4D4;
// Globals.
constexpr uint32_t kGameModeHitSlot = 34;
constexpr uint32_t kFirstPlayerKey = 0x82CE3CA8;  // the first PlayerRecord's slot byte
constexpr uint32_t kGroupOwnerKeys = 0x82AFE018 + 24;
constexpr uint32_t kRaceEventCrash = 15;
constexpr uint8_t kNoGroup = 15;

// Object fields.
constexpr EntityField<float> kRadius{464};
constexpr EntityField<float> kRearExtent{472};
constexpr EntityField<float> kFrontExtent{488};
constexpr EntityField<float> kImpactThreshold{6888};
constexpr uint32_t kPositionCorrection = 304;
constexpr uint32_t kShapeRecord = 592;
// Placement record fields.
constexpr uint32_t kPlacementDirection = 144;
constexpr uint32_t kPlacementShapeBase = 240;
constexpr uint32_t kPlacementShapeOffset = 7760;
constexpr uint32_t kPlacementSpeed = 260;
constexpr uint32_t kPlacementFlags = 492;  // 0x04: a tagging target

bool IsRacer(int8_t kind) { return kind >= 0 && kind <= 2; }

void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}
void Copy64(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 64; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

// Brings the placement of entry B to life; on success the new body is touched and answered by
// the object-to-object handler.
bool SpawnAndAnswer(PPCContext& ctx, uint8_t* base, WorldRef world, PairRef pair, IdEntryRef b,
                    int8_t owner_key, uint8_t group) {
  if (!ppc::Call(ctx, base, sub_8228FE98, world, b, int32_t{owner_key}, uint32_t{group}, 1, 1, 1, 0)
           .boolean()) {
    return false;
  }
  kTouched.Store(base, kEntryObject.Load(base, b), 1);
  ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
  return true;
}

}  // namespace

// A movable entry (kinds 0, 1, 2, 4, 5) against a kind-3 entry. r3 = RaceWorldState, r4 = the
// pair.
PPC_FUNC_IMPL(__imp__sub_8229F340) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef object = kEntryObject.Load(base, a);
  ppc::GuestStackFrame frame(ctx, base, kContactQuerySize);
  const uint32_t query = frame.local();

  StoreU32(base, kPairValue.at(pair), LoadU32(base, kZero));
  ppc::Call(ctx, base, sub_822563D0, query, object, b, 1);
  const uint32_t state = LoadU32(base, object + 2664);
  const uint8_t hit = LoadU8(base, state + 12915) == 0
                          ? ppc::Call(ctx, base, sub_8227EDB0, query).u8()
                          : ppc::Call(ctx, base, sub_8228A848, query, 1).u8();
  kPairHit.Store(base, pair, hit);
  if (hit == 0) return;

  Copy16(base, pair + kPairResultA, query + kQueryPosition);
  Copy16(base, pair + kPairResultB, query + kQueryNormal);
  // The normal lies flat; the height is the object's own, re-based.
  StoreU32(base, pair + kPairResultB + 4, LoadU32(base, kZero));
  const float height = LoadF32(base, kMatrix.Load(base, object) + 52) * LoadF32(base, kHeightScale);
  StoreF32(base, pair + kPairResultA + 4,
           std::fmaf(height, LoadF32(base, kHalf), LoadF32(base, kHeightOffset)));

  const uint8_t kind = static_cast<uint8_t>(kEntryKind.Load(base, a));
  if (kind >= 3) {
    ppc::Call(ctx, base, kind == 5 ? sub_8229DEB0 : sub_8229D698, world, pair, query);
    return;
  }
  if (kEntryKind.Load(base, b) != 3 || (kResponseFlags.Load(base, object) & 0x02) != 0) return;
  const uint8_t held_hit =
      ppc::Call(ctx, base, sub_822926D8, world, pair, object, kEntryObject.Load(base, b)).u8();
  if (held_hit != 0) {
    ppc::Call(ctx, base, sub_8229C0F0, world, pair, query, uint32_t{held_hit});
  } else {
    ppc::Call(ctx, base, sub_8229D698, world, pair, query, 0);
  }
}

// A movable object (A) touching a placement (B): push-back, hit event or tagging hit.
// r3 = RaceWorldState, r4 = the pair, r5 = the caller's contact query.
PPC_FUNC_IMPL(__imp__sub_8229D698) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const uint32_t query = ctx.r5.u32;
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef object = kEntryObject.Load(base, a);
  const uint32_t placement = kEntryObject.Load(base, b).address();
  const bool racer = IsRacer(kEntryKind.Load(base, a));
  const bool always_pushed = kKind.Load(base, object) == 3;
  const float zero = LoadF32(base, kZero);
  ppc::GuestStackFrame frame(ctx, base, 128);

  auto tagging_hit = [&] {
    const race_world::PlayerRef player(kParticipant.Load(base, object));
    ppc::Call(ctx, base, sub_820BA3C0, player + race_world::kPlayerEventRecord, placement);
    const int8_t key = race_world::kRacerSlot.Load(base, player);
    if (!ppc::Call(ctx, base, sub_8228FE98, world, b, int32_t{key}, uint32_t{kNoGroup}, 0, 1, 1, 0)
             .boolean()) {
      return;
    }
    const EntityRef body = kEntryObject.Load(base, b);
    const bool answered =
        ppc::Call(ctx, base, sub_82295E60, world, object, body, pair, query, 1).u8() != 0;
    const bool strong =
        answered && (static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts)) > 1 ||
                     static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts + 8)) > 0);
    StoreU32(base, kTagTimer.at(body), LoadU32(base, strong ? kStrongTagTime : kTagTime));
    kTagOwner.Store(base, body, key);
    kBodyFlags.Store(base, body, kBodyFlags.Load(base, body) | 1);
  };

  if (racer) {
    if ((kResponseFlags.Load(base, object) & 0x02) != 0) return;
    if ((LoadU8(base, placement + kPlacementFlags) & 0x04) != 0 &&
        ppc::Call(ctx, base, sub_82120AC0, placement).u32() == 0 && LoadU8(base, kModeByte) == 0 &&
        !always_pushed) {
      tagging_hit();
      return;
    }
  }

  bool push = kHeld.Load(base, object) == 0 || always_pushed;
  bool allowed =
      kPairHit.Load(base, pair) != 0 && ppc::Call(ctx, base, sub_82231AE0, b, a).boolean();

  if (push) {
    // The two long axes in the ground plane, as segments.
    const uint32_t body = kMatrix.Load(base, object).address();
    const uint32_t transform = kEntryTransform.Load(base, b).address();
    const uint32_t extent = kEntryBox.Load(base, b).address();
    const float radius = kRadius.Load(base, object);
    const float extent_radius = LoadF32(base, extent);
    const uint32_t points = frame.local();  // A1, A2, B1, B2, out A, out B: 8 bytes each
    auto place = [&](uint32_t at, uint32_t frame_address, float t) {
      StoreF32(base, at, LoadF32(base, frame_address + 48) + t * LoadF32(base, frame_address + 32));
      StoreF32(base, at + 4,
               LoadF32(base, frame_address + 56) + t * LoadF32(base, frame_address + 40));
    };
    place(points, body, radius + kFrontExtent.Load(base, object));
    place(points + 8, body, kRearExtent.Load(base, object) - radius);
    place(points + 16, transform, extent_radius + LoadF32(base, extent + 24));
    place(points + 24, transform, LoadF32(base, extent + 8) - extent_radius);
    ctx.r3.u64 = points;
    ctx.r4.u64 = points + 8;
    ctx.r5.u64 = points + 16;
    ctx.r6.u64 = points + 24;
    ctx.r7.u64 = points + 32;
    ctx.r8.u64 = points + 40;
    ctx.r9.u64 = frame.local(48);
    ctx.r10.u64 = frame.local(52);
    sub_8223B8E8(ctx, base);
    const float gap = static_cast<float>(ctx.f1.f64) - (radius + extent_radius);
    if (gap > zero) return;

    kPairHit.Store(base, pair, 1);
    const float dx = LoadF32(base, points + 32) - LoadF32(base, points + 40);
    const float dz = LoadF32(base, points + 36) - LoadF32(base, points + 44);
    const float scale = ppc::ReciprocalSqrt(dx * dx + dz * dz, 2, LoadF64(base, kOneDouble),
                                            LoadF64(base, kHalfDouble));
    const float nx = dx * scale, ny = zero * scale, nz = dz * scale;
    StoreF32(base, pair + kPairResultB, nx);
    StoreF32(base, pair + kPairResultB + 4, ny);
    StoreF32(base, pair + kPairResultB + 8, nz);
    StoreF32(base, pair + kPairResultB + 12, zero);

    if (allowed && ppc::Call(ctx, base, sub_82231818, object).u32() == 1) {
      const float speed = kSpeed.Load(base, object);
      const float speed_b = LoadF32(base, placement + kPlacementSpeed);
      float rel[3];
      for (uint32_t k = 0; k < 3; ++k) {
        rel[k] = speed_b * LoadF32(base, placement + kPlacementDirection + 4 * k) -
                 speed * LoadF32(base, body + 32 + 4 * k);
      }
      const float dot = nx * rel[0] + ny * rel[1] + nz * rel[2];
      const float along = std::fabs(dot * LoadF32(base, kSpeedScale));
      kPairValue.Store(base, pair,
                       LoadF32(base, kValueScale) * along *
                           (kMass.Load(base, object) * LoadF32(base, kHeightScale)));
      float measure, limit;
      if (LoadU8(base, kModeByte) != 0) {
        measure = LoadF32(base, kSpeedScale) *
                  std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]);
        limit = LoadF32(base, kHardModeScale) * kImpactThreshold.Load(base, object);
      } else {
        measure = along;
        limit = kImpactThreshold.Load(base, object) * LoadF32(base, kHardScale);
      }
      if (measure > limit) push = false;
    }
    if (kMarkRequest.Load(base, object) != 0 && !always_pushed) {
      push = false;
      allowed = true;
    }
    if (always_pushed) {
      push = true;
      allowed = false;
    }

    if (push) {
      const uint32_t correction = object + kPositionCorrection;
      StoreF32(base, correction, LoadF32(base, correction) + nx * -gap);
      StoreF32(base, correction + 4, LoadF32(base, correction + 4) + ny * -gap);
      StoreF32(base, correction + 8, LoadF32(base, correction + 8) + nz * -gap);
      const uint32_t point = frame.local(64), impulse = frame.local(80);
      StoreF32(base, point, LoadF32(base, points + 32) - nx * radius);
      StoreF32(base, point + 4, LoadF32(base, body + 52) + LoadF32(base, kHeightOffset));
      StoreF32(base, point + 8, LoadF32(base, points + 36) - nz * radius);
      StoreU32(base, point + 12, LoadU32(base, kZero));
      const float mass = kMass.Load(base, object);
      const double m = ppc::SelectOnSign(static_cast<double>(mass - LoadF32(base, kMassLimit)),
                                         LoadF64(base, kMassCap), static_cast<double>(mass));
      const float k = static_cast<float>(m * LoadF32(base, kImpulseScale));
      StoreF32(base, impulse, nx * k);
      StoreF32(base, impulse + 4, ny * k);
      StoreF32(base, impulse + 8, nz * k);
      ppc::Call(ctx, base, sub_82273858, object, point, impulse, 3);
      const uint32_t handler = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
      ppc::CallVirtualSlot(ctx, base, handler, kGameModeHitSlot, object, placement);
      Copy16(base, pair + kPairResultA, point);
      return;
    }
  }

  // The hit event.
  if (racer && (kResponseFlags.Load(base, object) & 0x10) != 0) allowed = false;
  if (!allowed) return;
  kPairHit.Store(base, pair, 1);
  kTouched.Store(base, object, 1);
  const uint32_t crash = frame.local(96);  // 40 bytes
  for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, crash + k, LoadU32(base, kZero));
  for (uint32_t k = 12; k < 40; k += 4) StoreU32(base, crash + k, 0);
  int8_t owner_key;
  if (racer && ppc::Call(ctx, base, sub_82231AE0, a, b).boolean()) {
    StoreU8(base, crash + 38, 1);
    StoreU32(base, crash + 28, placement);
    Copy16(base, crash, pair + kPairResultA);
    ppc::Call(ctx, base, sub_8227FB28, kRaceGroupState, object, kRaceEventCrash, a, b, pair, crash,
              0);
    owner_key =
        race_world::kRacerSlot.Load(base, race_world::PlayerRef(kParticipant.Load(base, object)));
  } else {
    ppc::Call(ctx, base, sub_82237AA0, kRaceGroupState, object,
              uint32_t{kGroupId.Load(base, object)});
    owner_key = kOwnerKey.Load(base, object);
  }
  SpawnAndAnswer(ctx, base, world, pair, b, owner_key, kGroupId.Load(base, object));
}

// A non-movable entry (A) against a kind-3 entry (B). r3 = RaceWorldState, r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229E478) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef object = kEntryObject.Load(base, a);
  const uint32_t placement = kEntryObject.Load(base, b).address();
  const uint32_t transform = kEntryTransform.Load(base, b).address();
  const uint32_t body = kMatrix.Load(base, object).address();
  ppc::GuestStackFrame frame(ctx, base, kContactQuerySize + 64);
  const uint32_t query = frame.local();
  const uint32_t side_b = query + kQuerySideB;

  Copy64(base, query + kSideTransform, body);
  Copy64(base, query + kSideInverse, object + kWorldToEntity);
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreU32(base, query + kSideVelocity + k, LoadU32(base, object + 176 + k));
  }
  Copy16(base, query + kSideSpin, object + 208);
  StoreU32(base, query + kSideShape, LoadU32(base, object + kShapeRecord));
  StoreU32(base, query + kSideProbe, 0);
  ppc::Call(ctx, base, sub_82235D50, query);

  // Side B: the placement's transform and its inverse (transposed axes, -(R^T p)).
  Copy64(base, side_b + kSideTransform, transform);
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      StoreU32(base, side_b + kSideInverse + 16 * i + 4 * j,
               LoadU32(base, transform + 16 * j + 4 * i));
    }
    StoreU32(base, side_b + kSideInverse + 16 * i + 12, LoadU32(base, transform + 16 * i + 12));
  }
  for (uint32_t j = 0; j < 3; ++j) {
    const uint32_t axis = transform + 16 * j;
    const float along = LoadF32(base, transform + 48) * LoadF32(base, axis) +
                        LoadF32(base, transform + 52) * LoadF32(base, axis + 4) +
                        LoadF32(base, transform + 56) * LoadF32(base, axis + 8);
    StoreF32(base, side_b + kSideInverse + 48 + 4 * j, -along);
  }
  StoreU32(base, side_b + kSideInverse + 60, LoadU32(base, transform + 60));
  uint32_t shape = 0;
  const int8_t kind_b = kEntryKind.Load(base, b);
  if (kind_b == 3) {
    const uint32_t shapes = LoadU32(base, placement + kPlacementShapeBase);
    shape = shapes != 0 ? shapes + kPlacementShapeOffset : 0;
  } else if (kind_b != 6) {
    shape = LoadU32(base, placement + kShapeRecord);
  }
  StoreU32(base, side_b + kSideShape, shape);
  const float speed_b = LoadF32(base, placement + kPlacementSpeed);
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreF32(base, side_b + kSideVelocity + k, LoadF32(base, transform + 32 + k) * speed_b);
    StoreU32(base, side_b + kSideSpin + k, LoadU32(base, kZero));
  }
  StoreU32(base, side_b + kSideProbe, 0);
  ppc::Call(ctx, base, sub_82235D50, side_b);

  StoreU32(base, query + kQueryMode, 1);
  const uint8_t hit = ppc::Call(ctx, base, sub_8227EDB0, query).u8();
  kPairHit.Store(base, pair, hit);
  if (hit == 0) return;
  kTouched.Store(base, object, 1);

  // A held object brings the placement to life, unless its owner is unknown.
  if (kHeld.Load(base, object) != 0) {
    const uint8_t group = kGroupId.Load(base, object);
    bool skip = false;
    uint8_t key = 0xFF;
    if (group == kNoGroup) {
      if (ppc::Call(ctx, base, sub_821041A8).u32() != 0) {
        skip = true;
      } else {
        key = LoadU8(base, kFirstPlayerKey);
      }
    } else {
      key = LoadU8(base, kGroupOwnerKeys + group);
    }
    if (!skip && key != 0xFF &&
        SpawnAndAnswer(ctx, base, world, pair, b, static_cast<int8_t>(key), group)) {
      return;
    }
  }

  Copy16(base, pair + kPairResultA, query + kQueryPosition);
  Copy16(base, pair + kPairResultB, query + kQueryNormal);
  if (LoadU32(base, query + kQueryContact) != 0) {
    const uint32_t correction = object + kPositionCorrection;
    for (uint32_t k = 0; k < 12; k += 4) {
      const float moved_a = LoadF32(base, query + kSidePosition + k) - LoadF32(base, body + 48 + k);
      const float moved_b =
          LoadF32(base, side_b + kSidePosition + k) - LoadF32(base, transform + 48 + k);
      StoreF32(base, correction + k, LoadF32(base, correction + k) + (moved_a - moved_b));
    }
  }
  const uint32_t velocity = frame.local(kContactQuerySize);
  const uint32_t relative = frame.local(kContactQuerySize + 16);
  const uint32_t impulse = frame.local(kContactQuerySize + 32);
  ppc::Call(ctx, base, sub_820A5CE0, velocity, object, pair);
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreF32(base, relative + k,
             LoadF32(base, transform + 32 + k) * speed_b - LoadF32(base, velocity + k));
  }
  ctx.r3.u64 = object.address();
  ctx.r4.u64 = placement;
  ctx.r5.u64 = pair.address();
  ctx.r6.u64 = relative;
  ctx.r7.u64 = pair + kPairResultB;
  ctx.r8.u64 = relative;
  ctx.r9.u64 = impulse;
  ctx.f1.f64 = LoadF32(base, kZero);
  sub_82234EA8(ctx, base);
  const float size = static_cast<float>(ctx.f1.f64);
  if (size > LoadF32(base, kZero)) {
    ppc::Call(ctx, base, sub_8224E158, object, pair, impulse, 20);
    kPairValue.Store(base, pair, size);
  } else {
    StoreU32(base, kPairValue.at(pair), LoadU32(base, kZero));
  }
}
