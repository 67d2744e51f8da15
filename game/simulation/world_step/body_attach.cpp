// Attaching a participant record to a body (its links, slot handle and reset event fields), the
// full attach with the per-slot resets, the release, and two small methods of the body classes.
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
constexpr uint32_t kLow = 0x8200D098;
constexpr uint32_t kHold = 0x8200F9F4;
// The slot manager and the per-slot table block.
constexpr uint32_t kSlotManager = 0x82AA4020;
constexpr uint32_t kSlotBlock = 0x82AA5164;
constexpr uint32_t kIdentifier = 15408;  // 64-bit, in the participant record

void StoreZero(uint8_t* base, uint32_t address) { StoreU32(base, address, LoadU32(base, kZero)); }
void StoreLow(uint8_t* base, uint32_t address) { StoreU32(base, address, LoadU32(base, kLow)); }

}  // namespace

// Attaches participant record P to a body. r3 = the body, r4 = P. Answers the parts set-up's
// answer.
PPC_FUNC_IMPL(__imp__sub_8228E408) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  StoreU32(base, body + 2664, record + 256);
  kParticipant.Store(base, body, record);
  StoreU32(base, body + 2660, record + 16);
  if (kSimSlot.Load(base, body) != 0) {
    ppc::Call(ctx, base, sub_8227D910, kSlotManager, kSimSlot.Load(base, body));
    kSimSlot.Store(base, body, 0);
  }
  ctx.r3.u64 = kSlotManager;
  ctx.r4.u64 = body.address();
  ctx.r5.u64 = LoadU64(base, record + kIdentifier);
  sub_8227D828(ctx, base);
  const uint32_t handle = ctx.r3.u32;
  const uint64_t answer = ppc::Call(ctx, base, sub_8228DBA8, body, LoadU32(base, body + 2660),
                                    LoadU32(base, body + 2664), handle)
                              .r3;
  StoreU8(base, body + 14652, 0);
  StoreZero(base, body + 14648);
  kGroupId.Store(base, body, 15);
  StoreLow(base, body + 14640);
  StoreLow(base, body + 14644);
  for (uint32_t offset : {14608u, 14612u, 14616u, 14624u, 14628u, 14632u}) {
    StoreZero(base, body + offset);
  }
  StoreU32(base, body + 6916, 10);
  StoreU8(base, body + 6920, 0);
  for (uint32_t offset : {6928u, 6932u, 6936u}) StoreZero(base, body + offset);
  StoreU8(base, body + 604, 0);
  StoreU8(base, body + 14654, 0);
  ppc::Call(ctx, base, sub_82246940, body + 6960, body);
  ppc::Call(ctx, base, sub_82263110, body + 6960);
  ctx.r3.u64 = answer;
}

// The full attach with the per-slot resets. r3 = the body, r4 = P (its slot 0 or more).
PPC_FUNC_IMPL(__imp__sub_8228F0D8) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  const uint64_t answer = ppc::Call(ctx, base, sub_8228E408, body, record).r3;
  StoreU32(base, body + kControlRecord, record);
  StoreU8(base, body + 14657, 1);
  StoreU8(base, body + 14658, 1);
  for (uint32_t offset : {14656u, 14659u, 14660u, 14661u}) StoreU8(base, body + offset, 0);
  StoreU32(base, body + 14668, 0);
  StoreZero(base, body + 14672);
  StoreU32(base, body + 14676, LoadU32(base, kHold));
  StoreU32(base, body + 14680, LoadU32(base, kHold));
  StoreZero(base, body + 14688);
  StoreZero(base, body + 14708);
  for (uint32_t offset : {14692u, 14696u, 14700u, 14704u}) StoreLow(base, body + offset);
  StoreU32(base, kSlotBlock + 648, kSlotBlockMarker);
  StoreU32(base, kSlotBlock + 644, ~kSlotBlockMarker);
  const int8_t slot = race_world::kRacerSlot.Load(base, race_world::PlayerRef(record));
  if (slot >= 0 && slot < static_cast<int8_t>(kSlotCount)) {
    const uint32_t s = static_cast<uint32_t>(slot);
    StoreZero(base, kSlotBlock + 28 + 28 * s + 4);
    StoreU8(base, kSlotBlock + 28 + 28 * s + 24, 0);
    StoreU32(base, kSlotBlock + 724 + 4 * s, 0);
    StoreU32(base, kSlotBlock + 220 + 4 * s, 0);
    StoreZero(base, kSlotBlock + 4 * s);
  }
  ctx.r3.u64 = answer;
}

// Releases a body. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_8228E390) {
  const EntityRef body(ctx.r3.u32);
  StoreU32(base, body + 6960, 0);
  ppc::Call(ctx, base, sub_8227D910, kSlotManager, kSimSlot.Load(base, body));
  kSimSlot.Store(base, body, 0);
  ppc::Call(ctx, base, sub_82284790, body);
  ppc::Call(ctx, base, sub_8212BB98, body + 14736);
  StoreU32(base, body + 37292, 0);
  StoreU32(base, body + 37304, 0);
  StoreU8(base, body + 37300, 1);
}

// The held body's own step. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_8228EC38) {
  if (kHeld.Load(base, EntityRef(ctx.r3.u32)) != 0) sub_8228BEB8(ctx, base);
}

// An empty method of the body classes.
PPC_FUNC_IMPL(__imp__sub_8228EC48) {}
