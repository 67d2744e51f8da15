// Restarting bodies (back to the start state, on the record's request, the kind-A restart with
// its parts, the step gate), and the event slots of the 15-slot table: handing an entity's event
// to the spawner with a slot, and the per-frame walk that runs the slot timers down.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/packed_start_word.h"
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
constexpr uint32_t kLow = 0x8200D098;
constexpr uint32_t kGroupStart = 0x8200F9B0;
constexpr uint32_t kEarlyEnd = 0x8203BE90;
// Globals.
constexpr uint32_t kStepMultiple = 0x82AB6F9C;
constexpr uint32_t kLocalPlayers = 236;  // 40-byte records in the game-mode object
constexpr uint32_t kLocalPlayerSize = 40;

// Slot table fields.
constexpr uint32_t kSlotParticipant = 24;
constexpr uint32_t kSlotTimer = 40;
constexpr uint32_t kSlotWord = 160;
constexpr uint32_t kUsedSlots = 235;
constexpr uint32_t kUsedCount = 250;

// Participant record fields.
constexpr uint32_t kRecordState = 13496;
constexpr uint32_t kRestartRequest = 15482;

EntityRef LocalBody(const uint8_t* base, int32_t i) {
  if (i >= kCreatedCount1.Load(base, kRaceWorldState) ||
      i >= static_cast<int32_t>(kKind1Bodies.count)) {
    return EntityRef();
  }
  return EntityRef(kKind1Bodies.At(kRaceWorldState, static_cast<uint32_t>(i)));
}

}  // namespace

// Brings a body back to its start state. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_82297D78) {
  const EntityRef body(ctx.r3.u32);
  ppc::Call(ctx, base, sub_82260A30, body + 6616);
  for (uint32_t k = 0; k < 32; k += 8) StoreU64(base, body + 6536 + k, 0);
  StoreU32(base, body + 6568, 0);
  StoreU32(base, body + 6568, PackedStartWord(ctx, base));
  ppc::Call(ctx, base, sub_82296958, body, 0, 0);
  ppc::Call(ctx, base, sub_82235968, body);
}

// Restarts a body when its record asks for it. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_82297B88) {
  const EntityRef body(ctx.r3.u32);
  auto record = [&] { return kParticipant.Load(base, body); };
  ppc::Call(ctx, base, sub_82277588, kRaceWorldState,
            int32_t{race_world::kRacerSlot.Load(base, race_world::PlayerRef(record()))});
  if (kHeld.Load(base, body) == 0 || LoadU8(base, record() + kRestartRequest) == 0) return;
  ppc::Call(ctx, base, sub_8228BEB8, body);
  ppc::CallVirtualSlot(ctx, base, record(), 4);
  bool restart = true;
  const int8_t kind = kKind.Load(base, body);
  if (kind == 3) {
    restart = false;
  } else if (kind == 2) {
    restart = ppc::Call(ctx, base, sub_820A7B38, record()).u8() != 0;
  }
  if (static_cast<int32_t>(LoadU32(base, record() + kRecordState)) == 5) restart = false;
  if (restart) ppc::Call(ctx, base, sub_82296958, body, 1, 0);
  StoreU8(base, body + 6920, 0);
  ppc::Call(ctx, base, sub_8225F820, body);
  StoreU8(base, body + 4928, 0);
  StoreU8(base, body + 4929, 0);
  StoreU32(base, body + 6880, LoadU32(base, kOne));
}

// The restart of a kind-A body with its parts. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_82299C38) {
  const EntityRef body(ctx.r3.u32);
  if (LoadU8(base, LoadU32(base, body + 14720) + kRestartRequest) == 0) return;
  ppc::Call(ctx, base, sub_82297B88, body);
  StoreU32(base, body + 24228, LoadU32(base, kLow));
  const uint32_t state = LoadU32(base, body + 2664);
  const uint32_t counts = LoadU32(base, LoadU32(base, body + 2660) + 128);
  for (int32_t i = 0; i < static_cast<int8_t>(LoadU8(base, counts + 8)); ++i) {
    if (LoadU8(base, state + 2690 + i) == 3) StoreU8(base, state + 2690 + i, 4);
  }
  ppc::Call(ctx, base, sub_822417E8, body);
  StoreU8(base, body + 37327, 0);
  if (LoadU8(base, kModeByte) == 0) StoreU8(base, body + 37285, 0);
}

// Runs the body's step unless its step lock is set. r3 = the body, further arguments passed on.
PPC_FUNC_IMPL(__imp__sub_822989D0) {
  if (LoadU8(base, ctx.r3.u32 + 14656) == 0) sub_822968B8(ctx, base);
}

// Hands the event of an entity and a body to the spawner. r3 = RaceWorldState, r4 = an object
// whose +496 is the entity, r5 = the body, r6 = also report it to the table. Answers the
// entity's object, or 0.
PPC_FUNC_IMPL(__imp__sub_82291D80) {
  const WorldRef world(ctx.r3.u32);
  const uint32_t holder = ctx.r4.u32;
  const EntityRef body(ctx.r5.u32);
  const bool report = ctx.r6.u8 != 0;
  const IdEntryRef entity(ppc::Call(ctx, base, sub_8232CC00, holder).u32());
  if (!entity ||
      !ppc::Call(ctx, base, sub_82231AE0, entity, LoadU32(base, body + kIdEntry)).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  const int8_t kind = kKind.Load(base, body);
  uint32_t slot;
  int32_t owner;
  bool taken = false;
  if (kind == 6) {
    ctx.r3.u64 = kRaceGroupState.address();
    ctx.r4.u64 = LoadU8(base, body + 20362);
    ctx.r6.u64 = 0;
    ctx.f1.f64 = LoadF32(base, kGroupStart);
    sub_82237D60(ctx, base);
    slot = ctx.r3.u32;
    owner = kOwnerSlot.Load(base, body);
    taken = true;
  } else {
    slot = kGroupId.Load(base, body);
    owner = kind == 4 ? kOwnerKey.Load(base, body)
                      : race_world::kRacerSlot.Load(
                            base, race_world::PlayerRef(kParticipant.Load(base, body)));
  }
  if (!ppc::Call(ctx, base, sub_8228FE98, world, entity, owner, slot, 0, 1, 1, body).boolean()) {
    if (taken) ppc::Call(ctx, base, sub_82237F68, kRaceGroupState, slot);
    ctx.r3.u64 = 0;
    return;
  }
  const EntityRef spawned = kEntryObject.Load(base, entity);
  if (report) {
    const int32_t back = kCoupledBody.Load(base, spawned) == 0 ? 1 : 2;
    ppc::Call(ctx, base, sub_82237B88, kRaceGroupState, kKind4ListCount.Load(base, world) - back,
              body, 0);
  }
  ctx.r3.u64 = spawned.address();
}

// The per-frame walk over the used event slots. r3 = the slot table, f1 = the frame time.
PPC_FUNC_IMPL(__imp__sub_8228F7A0) {
  const uint32_t table = ctx.r3.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const float zero = LoadF32(base, kZero);
  for (uint32_t k = 0; k < LoadU8(base, table + kUsedCount); ++k) {
    const uint8_t s = LoadU8(base, table + kUsedSlots + k);
    const int8_t p = static_cast<int8_t>(LoadU8(base, table + kSlotParticipant + s));
    const race_world::PlayerRef record(
        ppc::Call(ctx, base, sub_8232DA90, kWorldData, int32_t{p}).u32());
    const uint32_t timer = table + kSlotTimer + 4 * s;
    if (race_world::kParticipantKind.Load(base, record) == 0) {
      const uint32_t own =
          LoadU32(base, kRaceWorldState + kSlotTable + 4 * static_cast<uint32_t>(p));
      const int32_t n = static_cast<int32_t>(LoadU32(base, kStepMultiple));
      if (LoadF32(base, own + 37312) != zero && n != 1) {
        StoreF32(base, timer, std::fmaf(-static_cast<float>(n - 1), dt, LoadF32(base, timer)));
      }
    }
    StoreF32(base, timer, LoadF32(base, timer) - dt);
    if (LoadU8(base, kModeByte) != 0 || !(LoadF32(base, timer) <= zero)) continue;

    if (LoadU8(base, kOnline) != 0 || LoadF32(base, timer) < LoadF32(base, kEarlyEnd)) {
      ppc::Call(ctx, base, sub_8228ABB8, table, uint32_t{s}, 0, 0);
      return;
    }
    bool busy = false, all_in_slot = true;
    const int32_t players = static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts));
    const uint32_t game_mode = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
    for (int32_t i = 0; i < players; ++i) {
      const EntityRef body = LocalBody(base, i);
      if (!body || kGroupId.Load(base, body) == s) continue;
      all_in_slot = false;
      if (kHeld.Load(base, body) != 0) {
        busy = true;
      } else {
        // The local player's flag byte (+34 of its record).
        if (ppc::Call(ctx, base, sub_82124158, game_mode + kLocalPlayers + kLocalPlayerSize * i)
                .u8() != 0) {
          busy = true;
        }
      }
    }
    if (all_in_slot) {
      ppc::Call(ctx, base, sub_8228DB38, table);
      return;
    }
    if (ppc::Call(ctx, base, sub_821041A8).u32() != 0) {
      for (int32_t i = 0; i < players; ++i) {
        const EntityRef body = LocalBody(base, i);
        if (!body || kHeld.Load(base, body) == 0) continue;
        ppc::GuestStackFrame frame(ctx, base, 16);
        const uint32_t position = kMatrix.Load(base, body).address() + 48;
        for (uint32_t w = 0; w < 16; w += 4) {
          StoreU32(base, frame.local(w), LoadU32(base, position + w));
        }
        ppc::Call(ctx, base, sub_8227FC20, table, frame.local());
      }
      ppc::Call(ctx, base, sub_8228ABB8, table, uint32_t{s}, 1, 1);
    } else if (!busy && ppc::Call(ctx, base, sub_82258070, table,
                                  LoadU32(base, table + kSlotWord + 4 * s), uint32_t{s})
                                .u8() == 0) {
      ppc::Call(ctx, base, sub_8228ABB8, table, uint32_t{s}, 1, 0);
    }
  }
}
