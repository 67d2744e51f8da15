// Player events: opening a player's event where something happened to an object credited to the
// player (position, strength, code, ground height, the object's reaction and first mark), and
// answering each entry the event reaches (spawn, hand-over, activation, notice, then the event's
// push, velocity correction, impulse and impact on the object).
#include <cmath>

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
constexpr uint32_t kPlacementStrength = 0x820117C0;
constexpr uint32_t kEventLift = 0x8203C544;
constexpr uint32_t kGroundFallback = 0x8200F9B8;  // also the near-push distance
constexpr uint32_t kPushRateScale = 0x8202C4E4;
constexpr uint32_t kPushScale = 0x825F9160;
constexpr uint32_t kPushBase = 0x820063D4;
constexpr uint32_t kMassScale = 0x8203CF50;
constexpr uint32_t kLeastHorizontal = 0x8203BE64;
constexpr uint32_t kShare = 0x8203C3F8;
constexpr uint32_t kImpulseReach = 0x8200F9B0;
constexpr uint32_t kImpulseScale = 0x8203C754;
constexpr uint32_t kImpulseCap = 0x8203C780;
constexpr uint32_t kImpulseCapValue = 0x8203F230;  // double
constexpr uint32_t kImpactScale = 0x8203CF08;
constexpr uint32_t kLoadVector = 0x8268E620;
// Tables by event code.
constexpr uint32_t kPeriods = 0x82AA5258;
constexpr uint32_t kRates = 0x82AA5360;
constexpr uint32_t kImpulses = 0x82AA3418;
// Globals.
constexpr uint32_t kProbeRecords = 0x82CDED20;  // 704 bytes per player slot
constexpr uint32_t kProbeRecordSize = 704;
constexpr uint32_t kEventSlots = 6;
constexpr uint8_t kNoGroup = 15;

// `PlayerEventTable` fields (by slot k).
constexpr uint32_t kHandledSets = 0;
constexpr uint32_t kPosition = 0x600;
constexpr uint32_t kExtent = 0x60C;
constexpr uint32_t kTimer = 0x668;
constexpr uint32_t kGround = 0x680;
constexpr uint32_t kHeight = 0x698;
constexpr uint32_t kStrength = 0x6B0;
constexpr uint32_t kResponseShare = 0x6C8;
constexpr uint32_t kCode = 0x6D0;
constexpr uint32_t kImpulseShare = 0x6D8;
constexpr uint32_t kMassReference = 0x6DC;
constexpr uint32_t kMassShare = 0x6E0;

// Object fields.
constexpr EntityField<uint8_t> kPlacementIndexByte{19641};
constexpr EntityField<uint32_t> kEventCode{6916};
constexpr uint32_t kDamageState = 2664;
constexpr uint32_t kDamageFlags = 12893;

uint32_t PlayerObject(const uint8_t* base, int32_t slot) {
  return LoadU32(base, kRaceWorldState + kSlotTable + 4 * static_cast<uint32_t>(slot));
}

int8_t SlotOf(const uint8_t* base, uint32_t object) {
  return race_world::kRacerSlot.Load(
      base, race_world::PlayerRef(kParticipant.Load(base, EntityRef(object))));
}

float Capped(const uint8_t* base, float s) {
  return static_cast<float>(ppc::SelectOnSign(static_cast<double>(s - LoadF32(base, kOne)),
                                              LoadF64(base, kOneDouble), static_cast<double>(s)));
}

// The group dispatcher's notice with the 40-byte record of a neutral hit.
void GroupNotice(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t group) {
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, record + k, LoadU32(base, kZero));
  for (uint32_t k = 12; k < 36; k += 4) StoreU32(base, record + k, 0);
  StoreU8(base, record + 36, 1);
  StoreU8(base, record + 37, 0);
  StoreU8(base, record + 38, 0);
  ppc::Call(ctx, base, sub_8227FB28, kRaceGroupState, object, group, 0, 0, 0, record, 0);
}

// Pushes the object away from a point with a strength scaled by its rate.
void Push(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t point, double strength) {
  ctx.r3.u64 = object;
  ctx.r4.u64 = point;
  ctx.r6.u64 = 0;
  ctx.r7.u64 = 1;
  ctx.f1.f64 = strength;
  sub_8228EC50(ctx, base);
}

}  // namespace

// Opens an event for the player an object is credited to. r3 = RaceWorldState, r4 = the
// object, r7 = a flag, f1 = the strength.
PPC_FUNC_IMPL(__imp__sub_82292358) {
  const WorldRef world(ctx.r3.u32);
  const EntityRef object(ctx.r4.u32);
  const bool flag = ctx.r7.u8 != 0;
  const double strength = ctx.f1.f64;
  const uint32_t table = kPlayerEvents.In(world).address();

  if (kKind.Load(base, object) == 4) {
    // A placement opens its event once while it stays in the four-byte list.
    const uint8_t placement = kPlacementIndexByte.Load(base, object);
    for (uint32_t j = 0; j < 4; ++j) {
      const uint8_t held = LoadU8(base, world + kSlotMarkers + j);
      if (held == placement) return;
      if (held == 0xFF) {
        StoreU8(base, world + kSlotMarkers + j, placement);
        break;
      }
    }
    ppc::Call(ctx, base, sub_822909C0, table, PlayerObject(base, kOwnerKey.Load(base, object)),
              object, 1, static_cast<double>(LoadF32(base, kPlacementStrength)));
    return;
  }
  if (!flag) {
    ppc::Call(ctx, base, sub_822909C0, table, object, object, kEventCode.Load(base, object),
              strength);
    const uint8_t group = kGroupId.Load(base, object);
    if (LoadU8(base, kModeByte) == 0 && group != kNoGroup) {
      ppc::Call(ctx, base, sub_822583C8, kRaceGroupState, uint32_t{group},
                int32_t{SlotOf(base, object.address())});
    }
    return;
  }
  ppc::Call(ctx, base, sub_822909C0, table, object, object, 6,
            static_cast<double>(LoadF32(base, kOne)));
}

// Opens the event of player P at object O. r3 = PlayerEventTable, r4 = P, r5 = O, r6 = the
// event code, f1 = the strength. A player slot outside the six events opens nothing.
PPC_FUNC_IMPL(__imp__sub_822909C0) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t player = ctx.r4.u32;
  const EntityRef object(ctx.r5.u32);
  const uint8_t code = ctx.r6.u8;
  const float strength = static_cast<float>(ctx.f1.f64);
  const int8_t slot = SlotOf(base, player);
  if (slot < 0 || slot >= static_cast<int8_t>(kEventSlots)) return;
  const uint32_t k = static_cast<uint32_t>(slot);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t q = frame.local(0), probe = frame.local(16), ground = frame.local(32);
  const uint32_t body = kMatrix.Load(base, object).address();
  for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, q + w, LoadU32(base, body + 48 + w));
  const float qy = LoadF32(base, q + 4);

  StoreF32(base, table + kStrength + 4 * k, strength);
  StoreU32(base, table + kExtent + 16 * k, LoadU32(base, kZero));
  for (uint32_t w = 0; w < 256; w += 4) StoreU32(base, table + kHandledSets + 256 * k + w, 0);
  for (uint32_t w = 0; w < 12; w += 4) {
    StoreU32(base, table + kPosition + 16 * k + w, LoadU32(base, q + w));
  }
  StoreU8(base, table + kCode + k, code);
  StoreF32(base, table + kTimer + 4 * k, strength * LoadF32(base, kPeriods + 4 * code));
  StoreF32(base, table + kHeight + 4 * k, qy + LoadF32(base, kEventLift));

  // The ground under the event.
  for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, probe + w, LoadU32(base, q + w));
  StoreF32(base, probe + 4, qy - LoadF32(base, kRates + 4 * code) * strength);
  const uint32_t record = kProbeRecords + kProbeRecordSize * k;
  const uint32_t region = ppc::Call(ctx, base, sub_820C0170, record, q).u32();
  if (ppc::Call(ctx, base, sub_823374B8, record, region, probe, ground).u32() == 0) {
    StoreF32(base, table + kGround + 4 * k, qy - LoadF32(base, kGroundFallback));
  } else {
    StoreU32(base, table + kGround + 4 * k, LoadU32(base, ground + 4));
  }

  const int8_t kind = kKind.Load(base, object);
  if (kind == 1 || kind == 2) {
    GroupNotice(ctx, base, object.address(), 15);
  } else if (kind == 6) {
    if (!ppc::Call(ctx, base, sub_8228FE98, kRaceWorldState, LoadU32(base, object + kIdEntry),
                   int32_t{kOwnerSlot.Load(base, object)}, uint32_t{kGroupId.Load(base, object)}, 0,
                   1, 1, 0)
             .boolean()) {
      return;
    }
  } else {
    return;
  }

  const float s = Capped(base, LoadF32(base, kRates + 4 * code) * LoadF32(base, kPushRateScale));
  Push(ctx, base, object.address(), q,
       strength * (LoadF32(base, kPushBase) + LoadF32(base, kPushScale) * s));

  const uint32_t id =
      (LoadU32(base, object + kIdEntry) - kIdTable.In(kRaceWorldState).address()) / kIdEntrySize;
  if (id < 2048) {
    const uint32_t word = table + kHandledSets + 256 * k + 8 * (id / 64);
    StoreU64(base, word, LoadU64(base, word) | (uint64_t{1} << (id % 64)));
  }
}

// Answers one entry reached by player i's event. r3 = PlayerEventTable, r4 = i, r5 = the pair,
// r6 = the entry.
PPC_FUNC_IMPL(__imp__sub_82297F28) {
  const uint32_t table = ctx.r3.u32;
  const int32_t slot = ctx.r4.s32;
  const uint32_t pair = ctx.r5.u32;
  const IdEntryRef entry(ctx.r6.u32);
  const uint32_t player = PlayerObject(base, slot);
  const bool player_static = LoadU8(base, player + 624) == 3;
  const uint8_t group = LoadU8(base, player + 627);

  switch (kEntryKind.Load(base, entry)) {
    case 5:
      if (player_static) return;
      ppc::Call(ctx, base, sub_822920D0, kRaceWorldState, kEntryObject.Load(base, entry),
                uint32_t{group});
      break;
    case 3:
      if (player_static) return;
      ppc::Call(ctx, base, sub_8228FE98, kRaceWorldState, entry, slot, uint32_t{group}, 0, 1, 1, 0);
      break;
    case 6:
      ppc::Call(ctx, base, sub_82280E98, kRaceWorldState, entry, slot);
      break;
    case 0:
    case 1:
    case 2: {
      const EntityRef object = kEntryObject.Load(base, entry);
      if (kHeld.Load(base, object) != 0) break;
      if (kKind.Load(base, object) == 3) return;
      const uint32_t owner = kParticipant.Load(base, object);
      ppc::Call(ctx, base, sub_820BA400,
                kParticipant.Load(base, EntityRef(player)) + race_world::kPlayerEventRecord, owner,
                5);
      if (ppc::Call(ctx, base, sub_821041A8).u32() != 0 &&
          race_world::kParticipantKind.Load(base, race_world::PlayerRef(owner)) == 0) {
        StoreU8(base, owner + 18269, 0);
      }
      GroupNotice(ctx, base, object.address(), group);
      break;
    }
    default:
      break;
  }

  const int8_t kind = kEntryKind.Load(base, entry);
  if (kind == 3 || kind == 6) return;
  const bool body = kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5;
  ppc::Call(ctx, base, body ? sub_82293148 : sub_822792F0, table, slot, pair, entry);
}

// The event's response on the object of an entry it reached. r3 = PlayerEventTable, r4 = the
// player slot i, r5 = the pair, r6 = the entry.
PPC_FUNC_IMPL(__imp__sub_82293148) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t i = ctx.r4.u32;
  const uint32_t pair = ctx.r5.u32;
  const EntityRef object = kEntryObject.Load(base, IdEntryRef(ctx.r6.u32));
  const float zero = LoadF32(base, kZero);
  const float one = LoadF32(base, kOne);
  const uint32_t body = kMatrix.Load(base, object).address();
  ppc::GuestStackFrame frame(ctx, base, 128);

  kStepHold.Store(base, object, 0);
  bool near = false;
  if (LoadF32(base, table + kExtent + 16 * i) < LoadF32(base, kGroundFallback)) {
    const float s = Capped(base, kMass.Load(base, object) * LoadF32(base, kMassScale));
    const uint32_t position = frame.local(0);
    for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, position + w, LoadU32(base, body + 48 + w));
    Push(ctx, base, object.address(), position,
         LoadF32(base, kPushBase) + LoadF32(base, kPushScale) * s);
    near = true;
  }
  const float share = LoadF32(base, table + kResponseShare);
  const uint32_t state = LoadU32(base, object + kDamageState);
  if (share > LoadF32(base, kShare)) {
    StoreU8(base, state + kDamageFlags, LoadU8(base, state + kDamageFlags) | 0x06);
  }

  const float nx = LoadF32(base, pair + 16), nz = LoadF32(base, pair + 24);
  const float h = nx * nx + nz * nz;
  if (h < LoadF32(base, kLeastHorizontal)) return;
  const float r = ppc::ReciprocalSqrt(h, 2, LoadF64(base, kOneDouble), LoadF64(base, kHalfDouble));
  const float u[3] = {nx * r, zero * r, nz * r};

  float v[3];
  for (uint32_t c = 0; c < 3; ++c) v[c] = LoadF32(base, object + 176 + 4 * c);
  const float d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  if (d < zero) {
    const float along = share * d;
    const uint32_t corrected = frame.local(16);
    for (uint32_t c = 0; c < 3; ++c) {
      StoreF32(base, corrected + 4 * c, (v[c] - along * u[c]) * LoadF32(base, kShare));
    }
    ppc::Call(ctx, base, sub_820FC020, object, corrected, static_cast<double>(share));
  }

  const float k = LoadF32(base, kImpulses + 4 * uint32_t{LoadU8(base, table + kCode + i)});
  const float a = LoadF32(base, table + kImpulseShare);
  float x = ((one - a) + a * share) * k * LoadF32(base, kImpulseScale);
  x = static_cast<float>(ppc::SelectOnSign(static_cast<double>(x - LoadF32(base, kImpulseCap)),
                                           LoadF64(base, kImpulseCapValue),
                                           static_cast<double>(x)));
  const float e = LoadF32(base, table + kMassShare);
  const float m =
      ((one - e) + e * (kMass.Load(base, object) / LoadF32(base, table + kMassReference))) * x;
  const uint32_t point = frame.local(32), impulse = frame.local(48);
  const float reach = LoadF32(base, kImpulseReach);
  for (uint32_t c = 0; c < 3; ++c) {
    StoreF32(
        base, point + 4 * c,
        LoadF32(base, body + 48 + 4 * c) + reach * (u[c] + LoadF32(base, kLoadVector + 4 * c)));
    StoreF32(base, impulse + 4 * c, m * u[c]);
  }
  StoreU32(base, point + 12, LoadU32(base, body + 60));
  StoreU32(base, impulse + 12, LoadU32(base, kZero));
  ppc::Call(ctx, base, sub_8226AD58, object, point, impulse, 7);

  const uint32_t event_position = table + kPosition + 16 * i;
  if (!near) {
    ppc::Call(ctx, base, sub_82287B70, object + kContactEvents, event_position, event_position,
              static_cast<double>(x));
  }

  const uint32_t record = frame.local(64);
  const float mu[3] = {m * u[0], m * u[1], m * u[2]};
  const float f =
      LoadF32(base, kImpactScale) * std::sqrt(mu[0] * mu[0] + mu[1] * mu[1] + mu[2] * mu[2]);
  for (uint32_t c = 0; c < 3; ++c) {
    StoreF32(base, record + 4 * c, LoadF32(base, body + 48 + 4 * c) + u[c]);
    StoreF32(base, record + 16 + 4 * c, u[c]);
  }
  StoreU32(base, record + 12, LoadU32(base, body + 60));
  StoreU32(base, record + 28, LoadU32(base, kZero));
  StoreF32(base, record + 32, f);
  StoreF32(base, record + 36, f);
  StoreU8(base, record + 44, 1);
  ppc::Call(ctx, base, sub_82290E58, state + 2048, record);
}
