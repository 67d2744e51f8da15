// Set-up and restart of a racer record: unset global words normalised to 0, the world generator
// seeded once per process, the record's links to its own blocks, and its sub-state word (1 after
// the set-up, 56 after a restart).
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/world/effects/random_state.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kUnset = 0xFFFFFFFF;
constexpr uint32_t kGeneratorSeeded = 0x827A7D54;  // byte
constexpr uint32_t kSeedLastDraw = 0x072946FD;
constexpr uint32_t kSeedRunningSum = 0xF8D6B902;

void ClearIfUnset(uint8_t* base, uint32_t word) {
  if (LoadU32(base, word) == kUnset) StoreU32(base, word, 0);
}

}  // namespace

// Normalises three unset global words and seeds the world generator on the first call only.
// r3 (not read).
PPC_FUNC_IMPL(__imp__sub_820D7008) {
  ClearIfUnset(base, 0x825E1ED8);
  ClearIfUnset(base, 0x825E1F18);
  if (LoadU8(base, kGeneratorSeeded) == 0) {
    world_random::kRunningSum.Store(base, world_random::kWorldRandomState, kSeedRunningSum);
    world_random::kLastDraw.Store(base, world_random::kWorldRandomState, kSeedLastDraw);
    StoreU8(base, kGeneratorSeeded, 1);
  }
  ClearIfUnset(base, 0x825E1F00);
}

// Racer record set-up. r3 = the record.
PPC_FUNC_IMPL(__imp__sub_820E6928) {
  const uint32_t record = ctx.r3.u32;
  const PlayerRef racer(record);
  for (uint32_t word : {0x825E1F04u, 0x825E1F10u, 0x825E1F08u, 0x825E1F0Cu}) {
    ClearIfUnset(base, word);
  }
  kSubState.Store(base, racer, 0);
  ClearIfUnset(base, 0x825E1F14);
  const uint32_t block = record + kRaceBlock.offset;
  ppc::Call(ctx, base, sub_820D7008, block);
  // The race block and its neighbours link to the block and to the record.
  const std::initializer_list<std::pair<uint32_t, uint32_t>> links = {
      {0x44A0, record}, {0x4460, record}, {0x4464, block},  {0x3CC0, block}, {0x3CC4, record},
      {0x3CC8, block},  {0x4450, block},  {0x4454, record}, {0x4458, block}};
  for (const auto& [offset, value] : links) StoreU32(base, record + offset, value);
  ppc::Call(ctx, base, sub_820D36A0, record);
  kParticipantKind.Store(base, racer, 1);
  kSubState.Store(base, racer, 1);
}

// Racer record restart. r3 = the record.
PPC_FUNC_IMPL(__imp__sub_820E6A08) {
  const uint32_t record = ctx.r3.u32;
  const PlayerRef racer(record);
  kBlockHandleFlags.Store(base, racer, kBlockHandleFlags.Load(base, racer) & ~1u);
  kRestartByte.Store(base, racer, 0xFF);
  ppc::Call(ctx, base, sub_820D3760, record);
  kSubState.Store(base, racer, 56);
}
