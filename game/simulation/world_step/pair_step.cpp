// The entity-pair step of a world step: the two entries of a pair are put in a fixed order by
// their kinds, the pair's results are reset and it goes to the handler its kinds select; a pair
// whose handler reports a hit is marked in the pair hit mask and handed to both objects. Also the
// handlers of a racer against a kind-5 entry, of kind 5 against kind 4 and of any entry against
// a kind-6 entry.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kResetValue = 0x82000B30;  // the reset value of a pair's results
constexpr uint32_t kRecentSpawnTime = 0x8200F9B0;
constexpr uint32_t kShapeLift = 0x820063D4;
// The race clock, the case taken by the last pair step, the owned-body class rows.
constexpr uint32_t kLastPairCase = 0x82AACAC4;
constexpr uint32_t kOwnedBodyClassRows = 0x82CCB1E4;
// Slot number of the participant of each of the 15 group entries.
constexpr uint32_t kGroupSlots = 0x82AFE018 + 24;

bool IsRacer(int8_t kind) { return kind == 0 || kind == 1 || kind == 2; }
bool IsStatic(int8_t kind) { return kind == 3 || kind == 6; }

int8_t KindOf(const uint8_t* base, IdEntryRef entry) { return kEntryKind.Load(base, entry); }
EntityRef ObjectOf(const uint8_t* base, IdEntryRef entry) { return kEntryObject.Load(base, entry); }

void SwapEntries(uint8_t* base, PairRef pair) {
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  kPairEntryA.Store(base, pair, kPairEntryB.Load(base, pair));
  kPairEntryB.Store(base, pair, a);
}

void ResetValue(uint8_t* base, uint32_t address) {
  StoreU32(base, address, LoadU32(base, kResetValue));
}

// Whether the entry's kind is 0, 1, 2, 4 or 5 (the entries whose object is a body).
bool HasBody(PPCContext& ctx, uint8_t* base, IdEntryRef entry) {
  return ppc::Call(ctx, base, sub_820A5EA8, entry).boolean();
}

bool MayAct(PPCContext& ctx, uint8_t* base, IdEntryRef actor, IdEntryRef target) {
  return ppc::Call(ctx, base, sub_82231AE0, actor, target).boolean();
}

int DispatchCase(PPCContext& ctx, uint8_t* base, WorldRef world, PairRef pair) {
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const int8_t ka = KindOf(base, a);
  const int8_t kb = KindOf(base, b);
  if (ka == 9 || kb == 9) {
    ppc::Call(ctx, base, sub_8223BE78, world, pair);
    return 1;
  }
  if (!IsStatic(ka) && kb == 3) {
    if (HasBody(ctx, base, a)) {
      ppc::Call(ctx, base, sub_8229F340, world, pair);
      return 2;
    }
    ppc::Call(ctx, base, sub_8229E478, world, pair);
    return 3;
  }
  if (ka == 5 && kb == 5) {
    ppc::Call(ctx, base, sub_8229E2A0, world, pair);
    return 4;
  }
  if (IsRacer(ka) && kb == 5) {
    ppc::Call(ctx, base, sub_8229DFE8, world, pair);
    return 5;
  }
  if (IsRacer(ka) && IsRacer(kb)) {
    if (kHeld.Load(base, ObjectOf(base, a)) == 0 && kHeld.Load(base, ObjectOf(base, b)) == 0) {
      ppc::Call(ctx, base, sub_8228DE30, world, pair);
      return 6;
    }
    // The held body goes second.
    if (kHeld.Load(base, ObjectOf(base, b)) == 0) SwapEntries(base, pair);
    ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
    return 7;
  }
  if (!IsStatic(ka) && kb == 6) {
    ppc::Call(ctx, base, sub_8229E9C0, world, pair);
    return 8;
  }
  if (ka == 5 && kb == 4) {
    ppc::Call(ctx, base, sub_8229E3E0, world, pair);
    return 9;
  }
  if (!IsStatic(ka) && !IsStatic(kb)) {
    ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
    return 10;
  }
  return 11;
}

// Sets the pair's bit in the hit mask. The bit code comes from the pair set-up; a pair outside
// the pool or a code naming a word outside the 16-word mask sets nothing.
void MarkHit(uint8_t* base, WorldRef world, PairRef pair) {
  const int32_t offset = static_cast<int32_t>(pair.address() - (world + kPairPool));
  const int32_t index = offset / static_cast<int32_t>(kPairSize);
  if (offset < 0 || index >= 2048) return;
  const int16_t code = static_cast<int16_t>(LoadU16(base, world + kPairBitCodes + 2 * index));
  const int32_t word = code >> 5;
  if (word < 0 || word >= 16) return;
  const uint32_t address = world + kPairHitMask + 4 * word;
  StoreU32(base, address, LoadU32(base, address) | (1u << (code & 31)));
}

}  // namespace

// One pair of the step. r3 = RaceWorldState, r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229F568) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  {
    const int8_t ka = KindOf(base, kPairEntryA.Load(base, pair));
    const int8_t kb = KindOf(base, kPairEntryB.Load(base, pair));
    if (ka == 10 || kb == 10) return;
    // Two kind-4 bodies are swapped when their objects ask for it.
    if (ka == 4 && kb == 4) {
      const uint32_t a_object = ObjectOf(base, kPairEntryA.Load(base, pair)).address();
      if (ppc::CallVirtualSlot(ctx, base, a_object, kPairOrderSlot).s32() == 11) {
        const uint32_t b_object = ObjectOf(base, kPairEntryB.Load(base, pair)).address();
        if (ppc::CallVirtualSlot(ctx, base, b_object, kPairOrderSlot).s32() == 4) {
          SwapEntries(base, pair);
        }
      }
    }
  }

  for (uint32_t offset : {0u, 4u, 8u, 16u, 20u, 24u, 32u}) ResetValue(base, pair + offset);
  kPairHit.Store(base, pair, 0);
  kPairByte45.Store(base, pair, 0);

  // A racer goes first; otherwise a kind-3 or kind-6 entry goes second, and kind 5 before 4.
  {
    const int8_t ka = KindOf(base, kPairEntryA.Load(base, pair));
    const int8_t kb = KindOf(base, kPairEntryB.Load(base, pair));
    if (!IsRacer(ka) && IsRacer(kb)) {
      SwapEntries(base, pair);
    } else if (!IsRacer(ka) && !IsRacer(kb)) {
      if ((!IsStatic(kb) && IsStatic(ka)) || (ka == 4 && kb == 5)) SwapEntries(base, pair);
    }
  }

  StoreU32(base, kLastPairCase, static_cast<uint32_t>(DispatchCase(ctx, base, world, pair)));

  if (kPairHit.Load(base, pair) == 0) return;
  MarkHit(base, world, pair);
  for (const auto& side : {kPairEntryA, kPairEntryB}) {
    const IdEntryRef entry = side.Load(base, pair);
    if (HasBody(ctx, base, entry)) {
      ppc::Call(ctx, base, sub_82287530, ObjectOf(base, entry) + kContactEvents, pair);
    }
  }
}

// A racer (entry kinds 0 to 2) against a kind-5 entry. r3 = RaceWorldState, r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229DFE8) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef body_a = ObjectOf(base, a);
  const EntityRef body_b = ObjectOf(base, b);
  const race_world::PlayerRef racer(kParticipant.Load(base, body_a));

  ppc::GuestStackFrame frame(ctx, base, 0x300);
  const uint32_t contact = frame.local(0);     // 144 bytes, filled by the body test
  const uint32_t second = frame.local(0x100);  // the second response
  const uint32_t scratch = frame.local(0x200);
  const uint32_t t0 = frame.local(0x2C0);
  const uint32_t t1 = frame.local(0x2C4);
  const uint32_t t2 = frame.local(0x2C8);
  const uint32_t t3 = frame.local(0x2CC);
  const uint32_t notice = frame.local(0x2D0);  // 40 bytes

  ResetValue(base, kPairValue.at(pair));
  const uint8_t hit = ppc::Call(ctx, base, sub_8228D9B0, contact, body_a, body_b, 1).u8();
  kPairHit.Store(base, pair, hit);
  if (hit == 0) return;
  ppc::Call(ctx, base, sub_8225B908, world, pair, contact, t1, t2);

  // A hit on a body the other participant spawned moments ago takes the special path.
  bool special = false;
  const int8_t owner_slot = kOwnerSlot.Load(base, body_b);
  if (race_world::kRacerSlot.Load(base, racer) != owner_slot && MayAct(ctx, base, a, b) &&
      LoadF32(base, kRaceClock) - kSpawnClock.Load(base, body_b) <
          LoadF32(base, kRecentSpawnTime)) {
    const race_world::PlayerRef owner(
        ppc::Call(ctx, base, sub_8232DA90, kWorldData, owner_slot).u32());
    if (race_world::kParticipantKind.Load(base, owner) == 0) {
      special = true;
    } else if (race_world::kParticipantKind.Load(base, racer) == 1 &&
               (kResponseFlags.Load(base, body_a) & 0x02) == 0) {
      special = true;
    }
  }

  if (!special) {
    const bool has_second =
        ppc::Call(ctx, base, sub_8223C2A8, world, pair, contact, second, t0, scratch, t3).boolean();
    if (has_second) ppc::Call(ctx, base, sub_8225BB68, world, pair, second);
    kPairValue.Store(base, pair, LoadF32(base, t3));
    ppc::Call(ctx, base, sub_822810F0, world, pair, t0, t1, t2);
    return;
  }

  uint32_t code = 15;
  if ((kResponseFlags.Load(base, body_a) & 0x10) == 0 &&
      kHitTimer.Load(base, body_a) < LoadF32(base, kResetValue)) {
    for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, notice + k, LoadU32(base, pair + k));
    StoreU32(base, notice + 16, 0);
    StoreU32(base, notice + 20, body_b.address());
    StoreU32(base, notice + 24, 0);
    StoreU32(base, notice + 28, 0);
    StoreU32(base, notice + 32, 0);
    StoreU8(base, notice + 36, 0);
    StoreU8(base, notice + 37, 0);
    StoreU8(base, notice + 38, 1);
    ppc::Call(ctx, base, sub_8227FB28, kRaceGroupState, body_a, 15, a, b, pair, notice, 0);
    code = kGroupId.Load(base, body_a);
  }
  if (MayAct(ctx, base, b, a)) ppc::Call(ctx, base, sub_822920D0, world, body_b, code);
  ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
}

// A kind-5 entry against a kind-4 entry. r3 = RaceWorldState, r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229E3E0) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef body_a = ObjectOf(base, a);
  const EntityRef body_b = ObjectOf(base, b);
  ppc::GuestStackFrame frame(ctx, base, 0x100);

  ResetValue(base, kPairValue.at(pair));
  const uint8_t hit = ppc::Call(ctx, base, sub_8228D9B0, frame.local(), body_a, body_b, 1).u8();
  kPairHit.Store(base, pair, hit);
  if (hit == 0) return;
  if (MayAct(ctx, base, a, b)) {
    ppc::Call(ctx, base, sub_822920D0, world, body_a, uint32_t{kGroupId.Load(base, body_b)});
  }
  ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
}

namespace {

// The participant slot a non-racer body acts for, by its class; false ends the handler.
bool SlotOfClass(const uint8_t* base, EntityRef body, int8_t cls, int32_t& slot) {
  if (cls == 6) {
    slot = kOwnerSlot.Load(base, body);
    return true;
  }
  const uint8_t group = kGroupId.Load(base, body);
  if (group != 15) {
    slot = static_cast<int8_t>(LoadU8(base, kGroupSlots + group));
    return true;
  }
  if (cls == 1 || cls == 2 || cls == 3) {
    slot = race_world::kRacerSlot.Load(base, race_world::PlayerRef(kParticipant.Load(base, body)));
    return true;
  }
  return false;
}

}  // namespace

// Any entry other than kinds 3 and 6 against a kind-6 entry (B). r3 = RaceWorldState, r4 = the
// pair. The hit flag is left to the shared response.
PPC_FUNC_IMPL(__imp__sub_8229E9C0) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef body_a = ObjectOf(base, a);
  const int8_t ka = KindOf(base, a);
  ppc::GuestStackFrame frame(ctx, base, 16);

  const uint32_t b_transform = kEntryTransform.Load(base, b).address();
  const uint32_t b_box = kEntryBox.Load(base, b).address();
  if (!ppc::Call(ctx, base, sub_822535E8, b_box, b_transform, kEntryBox.Load(base, a),
                 kEntryTransform.Load(base, a), body_a + kWorldToEntity)
           .boolean()) {
    return;
  }

  int32_t slot = -1;
  if (IsRacer(ka)) {
    const uint32_t point = frame.local();
    for (uint32_t k = 0; k < 16; k += 4)
      StoreU32(base, point + k, LoadU32(base, b_transform + 48 + k));
    StoreF32(base, point + 4,
             LoadF32(base, point + 4) + LoadF32(base, b_box + 4) * LoadF32(base, kShapeLift));
    const float vx = kVelocity.x(base, body_a);
    const float vy = kVelocity.y(base, body_a);
    const float vz = kVelocity.z(base, body_a);
    const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    const uint32_t racer = kParticipant.Load(base, body_a);
    const uint8_t row = LoadU8(base, ObjectOf(base, b).address() + 66);
    ppc::Call(ctx, base, sub_820BA2C8, racer + race_world::kPlayerEventRecord, 1,
              LoadU32(base, kOwnedBodyClassRows) + 192 * uint32_t{row}, b, point, speed);
    slot = race_world::kRacerSlot.Load(base, race_world::PlayerRef(racer));
  } else {
    const int8_t cls = kKind.Load(base, body_a);
    if (cls == 0) {
      slot = -1;
    } else if (cls == 7) {
      slot = kActiveSlot.Load(base, body_a);
    } else if (cls == 8) {
      const IdEntryRef entry(kAuxIdEntry.Load(base, body_a));
      if (!entry) return;
      const EntityRef target = ObjectOf(base, entry);
      if (!target) return;
      if (!SlotOfClass(base, target, kKind.Load(base, target), slot)) return;
    } else if (!SlotOfClass(base, body_a, cls, slot)) {
      return;
    }
  }

  if (!ppc::Call(ctx, base, sub_82280E98, world, b, slot).boolean()) return;
  if (ka <= 9 && kEntryExcluded.Load(base, a) == 0 && kEntryExcluded.Load(base, b) == 0) {
    ppc::Call(ctx, base, sub_8229C3D8, world, pair, 1);
  }
}
