// Hand-over of owned (kind-6) bodies to kind-4 bodies: the hand-over itself with what it carries
// over and its reaction roll, and the ways to it: a new group for the owner, the farthest body
// from a reference, the contact of two entries, and a radius query around a point.
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/effects/random_state.h"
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
constexpr uint32_t kHandOverTime = 0x8200F9B0;
constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kPlacementScale = 0x8200ED7C;
constexpr uint32_t kMassScale = 0x8203CF50;
constexpr uint32_t kReactionBase = 0x820063D4;
constexpr uint32_t kReactionScale = 0x825F9160;
constexpr uint32_t kFrontMargin = 0x8203C7F8;
constexpr uint32_t kShakeChance = 0x820117C0;
// Globals.
constexpr uint32_t kGroupRandom = 0x82AFE018 + 304;
constexpr uint32_t kGroupMembers = 0x82AFE018 + 220;
constexpr uint8_t kNoGroup = 15;

// Kind-6 body fields.
constexpr EntityField<float> kOwnedSteering{20256};
// Kind-4 body fields.
constexpr EntityField<uint8_t> kPlacementIndexByte{19641};
constexpr EntityField<float> kSteering{4372};
constexpr uint32_t kDamageState = 2664;
// Caller's random pair of the radius query.
constexpr uint32_t kQueryRandom = 1632;

float Draw(uint8_t* base, uint32_t pair) {
  const uint32_t draw =
      world_random::StepRandom(base, rex::GuestRef<world_random::RandomState>(pair));
  return static_cast<float>(draw) * LoadF32(base, kDrawScale);
}

uint8_t OpenGroup(PPCContext& ctx, uint8_t* base, int8_t owner_key) {
  ctx.r3.u64 = kRaceGroupState.address();
  ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(owner_key));
  ctx.r6.u64 = 0;
  ctx.f1.f64 = LoadF32(base, kHandOverTime);
  sub_82237D60(ctx, base);
  return ctx.r3.u8;
}

void ReleaseGroup(PPCContext& ctx, uint8_t* base, uint8_t group) {
  ppc::Call(ctx, base, sub_82237F68, kRaceGroupState, uint32_t{group});
}

bool HandOver(PPCContext& ctx, uint8_t* base, EntityRef owned, uint8_t group) {
  return ppc::Call(ctx, base, sub_822920D0, kRaceWorldState, owned, uint32_t{group}).boolean();
}

bool OwnerFinished(PPCContext& ctx, uint8_t* base, EntityRef owned) {
  const race_world::PlayerRef owner(
      ppc::Call(ctx, base, sub_8232DA90, kWorldData, int32_t{kOwnerSlot.Load(base, owned)}).u32());
  return race_world::kParticipantKind.Load(base, owner) == 2;
}

}  // namespace

// Hands the owned body X over to a new kind-4 body. r3 = RaceWorldState, r4 = X, r5 = group id
// (15: open one for X's owner). Answers the spawner's answer.
PPC_FUNC_IMPL(__imp__sub_822920D0) {
  const WorldRef world(ctx.r3.u32);
  const EntityRef owned(ctx.r4.u32);
  uint8_t group = ctx.r5.u8;
  const int8_t owner_key = kOwnerSlot.Load(base, owned);
  bool opened = false;
  if (group == kNoGroup) {
    group = OpenGroup(ctx, base, owner_key);
    opened = true;
  }
  const IdEntryRef entry(LoadU32(base, owned + kIdEntry));
  const uint32_t answer = ppc::Call(ctx, base, sub_8228FE98, world, entry, int32_t{owner_key},
                                    uint32_t{group}, 0, 0, 0, 0)
                              .u32();
  const bool spawned = (answer & 0xFF) != 0;
  EntityRef body;
  if (!spawned) {
    if (opened) ReleaseGroup(ctx, base, group);
  } else {
    body = kEntryObject.Load(base, entry);
    StoreU32(base, kSteering.at(body), LoadU32(base, kOwnedSteering.at(owned)));
    ppc::Call(ctx, base, sub_82265DD8, LoadU32(base, body + kDamageState) + 2048,
              LoadU32(base, owned + kDamageState));
    ppc::Call(ctx, base, sub_8225BC90, world, body, owned);
    kTagOwner.Store(base, body, owner_key);
    kTagTimer.Store(
        base, body,
        LoadF32(base, kHandOverTime) - (LoadF32(base, kRaceClock) - kSpawnClock.Load(base, owned)));
    kBodyFlags.Store(base, body, kBodyFlags.Load(base, body) | 0x01);
    ppc::Call(ctx, base, sub_8223BDF0, world, owned);
    kBodyFlags.Store(base, body, kBodyFlags.Load(base, body) | 0x20);
  }

  // The reaction roll: offline from the group generator, online from the placement index so that
  // every peer decides alike.
  const bool online = LoadU8(base, kOnline) != 0;
  float value = 0;
  if (!online) {
    value = Draw(base, kGroupRandom);
  } else if (spawned) {
    value =
        static_cast<float>(kPlacementIndexByte.Load(base, body)) * LoadF32(base, kPlacementScale);
  }
  if ((kReactionLatch.Load(base, world) == 0 || online) && spawned &&
      value < LoadF32(base, kZero)) {
    const float s = kMass.Load(base, body) * LoadF32(base, kMassScale);
    const double capped = ppc::SelectOnSign(static_cast<double>(s - LoadF32(base, kOne)),
                                            LoadF64(base, kOneDouble), static_cast<double>(s));
    ctx.r3.u64 = body.address();
    ctx.r5.u64 = 0;
    ctx.r6.u64 = 1;
    ctx.f1.f64 =
        LoadF32(base, kReactionBase) + static_cast<float>(LoadF32(base, kReactionScale) * capped);
    sub_82290CE8(ctx, base);
    kReactionLatch.Store(base, world, 1);
  } else {
    kReactionLatch.Store(base, world, 0);
  }
  ctx.r3.u64 = answer;
}

// The network session layer's entry to the hand-over: the same registers and answer.
PPC_FUNC_IMPL(__imp__sub_82292350) { sub_822920D0(ctx, base); }

// Hands an owned body over into a group opened for its owner and marks the new body.
// r3 = the owned body.
PPC_FUNC_IMPL(__imp__sub_822957A8) {
  const EntityRef owned(ctx.r3.u32);
  const uint8_t group = OpenGroup(ctx, base, kOwnerSlot.Load(base, owned));
  if (!HandOver(ctx, base, owned, group)) {
    ReleaseGroup(ctx, base, group);
    return;
  }
  ppc::Call(ctx, base, sub_82237B88, kRaceGroupState,
            kKind4ListCount.Load(base, kRaceWorldState) - 1, 0, 1);
}

// Hands over the owned body farthest from a reference transform, preferring one behind it.
// r3 = RaceWorldState, r4 = the reference. Answers 1 when a body was handed over.
PPC_FUNC_IMPL(__imp__sub_822924A8) {
  const WorldRef world(ctx.r3.u32);
  const uint32_t reference = ctx.r4.u32;
  const int32_t live = std::min<int32_t>(kKind6LiveCount.Load(base, world),
                                         static_cast<int32_t>(kKind6Bodies.count));
  if (live < 1) {
    ctx.r3.u64 = 0;
    return;
  }
  const float zero = LoadF32(base, kZero);
  float front = zero, rear = zero;
  int32_t front_choice = 0, rear_choice = 0;
  for (int32_t i = 0; i < live; ++i) {
    const EntityRef owned(LoadU32(base, world + kKind6Table + 4 * i));
    if (OwnerFinished(ctx, base, owned)) continue;
    const uint32_t position = kMatrix.Load(base, owned).address() + 48;
    float d[3], p = 0, q = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      d[k] = LoadF32(base, position + 4 * k) - LoadF32(base, reference + 48 + 4 * k);
    }
    p = d[0] * LoadF32(base, reference + 32) + d[1] * LoadF32(base, reference + 36) +
        d[2] * LoadF32(base, reference + 40);
    q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (p >= zero) {
      if (q > front) {
        front = q;
        front_choice = i;
      }
    } else if (q > rear) {
      rear = q;
      rear_choice = i;
    }
  }
  const int32_t choice = front <= rear + LoadF32(base, kFrontMargin) ? rear_choice : front_choice;
  const EntityRef owned(LoadU32(base, world + kKind6Table + 4 * choice));
  if (OwnerFinished(ctx, base, owned)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint8_t group = OpenGroup(ctx, base, kOwnerSlot.Load(base, owned));
  if (!HandOver(ctx, base, owned, group)) {
    ReleaseGroup(ctx, base, group);
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = 1;
}

// Two owned bodies in contact: each that may act on the other is handed over into one group.
// r3 = RaceWorldState, r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229E2A0) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef object_a = kEntryObject.Load(base, a);
  const EntityRef object_b = kEntryObject.Load(base, b);
  StoreU32(base, kPairValue.at(pair), LoadU32(base, kZero));
  {
    ppc::GuestStackFrame frame(ctx, base, 160);
    const uint8_t met =
        ppc::Call(ctx, base, sub_8228D9B0, frame.local(), object_a, object_b, 1).u8();
    kPairHit.Store(base, pair, met);
    if (met == 0) return;
  }
  const bool a_acts = ppc::Call(ctx, base, sub_82231AE0, a, b).boolean();
  const bool b_acts = ppc::Call(ctx, base, sub_82231AE0, b, a).boolean();
  uint8_t group = kNoGroup;
  if (a_acts || b_acts) group = OpenGroup(ctx, base, kOwnerSlot.Load(base, object_a));
  if (a_acts) HandOver(ctx, base, object_a, group);
  if (b_acts) HandOver(ctx, base, object_b, group);
  if (group != kNoGroup && LoadU8(base, kGroupMembers + group) == 0) {
    ReleaseGroup(ctx, base, group);
  }
  ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
}

// Everything within a radius of a point comes to life or is handed over, then shaken.
// r3 = the calling object (its random pair at +1632), r4 = the point, r6 = a player slot,
// r7 = a group id, f1 = the radius.
PPC_FUNC_IMPL(__imp__sub_82292ED8) {
  const uint32_t caller = ctx.r3.u32;
  const uint32_t point = ctx.r4.u32;
  const int32_t slot = ctx.r6.s32;
  const uint32_t group = ctx.r7.u32;
  const float radius = static_cast<float>(ctx.f1.f64);
  const uint32_t player = LoadU32(base, kRaceWorldState + kSlotTable + 4 * slot);
  const bool statics = LoadU8(base, player + 624) != 3;
  const IdTableRef ids = kIdTable.In(kRaceWorldState);
  const float x = LoadF32(base, point);

  ppc::GuestStackFrame frame(ctx, base, 16);
  ctx.r3.u64 = ids.address();
  ctx.r4.u64 = ids + 125648;
  ctx.r5.u64 = LoadU32(base, ids + 255012);
  ctx.f1.f64 = x - radius;
  ctx.f2.f64 = x + radius;
  ctx.r8.u64 = frame.local();
  sub_82232998(ctx, base);
  const uint32_t first = ctx.r3.u32;
  const int32_t count = static_cast<int32_t>(LoadU32(base, frame.local()));
  const float reach2 = radius * radius;

  for (int32_t n = 0; n < count; ++n) {
    const uint32_t item = first + 8 * static_cast<uint32_t>(n);
    if (LoadU16(base, item + 6) != 0) continue;
    const int16_t id = static_cast<int16_t>(LoadU16(base, item + 4));
    if (id < 0 || id >= static_cast<int16_t>(kIdCount) || !IdPresent(base, ids, id)) continue;
    const IdEntryRef entry = IdEntry(ids, id);
    const int8_t kind = kEntryKind.Load(base, entry);
    if (!(kind == 4 || ((kind == 3 || kind == 5) && statics))) continue;
    const uint32_t position = kEntryTransform.Load(base, entry).address() + 48;
    float q = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      const float d = LoadF32(base, position + 4 * k) - LoadF32(base, point + 4 * k);
      q = k == 0 ? d * d : q + d * d;
    }
    if (q >= reach2) continue;
    if (kind == 3 &&
        !ppc::Call(ctx, base, sub_8228FE98, kRaceWorldState, entry, slot, group, 0, 1, 1, 0)
             .boolean()) {
      continue;
    }
    if (kind == 5 &&
        !ppc::Call(ctx, base, sub_822920D0, kRaceWorldState, kEntryObject.Load(base, entry), group)
             .boolean()) {
      continue;
    }
    const float draw = Draw(base, caller + kQueryRandom);
    ppc::Call(ctx, base, sub_822461B8, kEntryObject.Load(base, entry),
              draw < LoadF32(base, kShakeChance) ? 1 : 0);
  }
}
