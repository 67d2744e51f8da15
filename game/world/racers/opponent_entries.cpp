// Per-opponent event entries of a racer's race-event record: every live entry that has expired
// or carries a code settled at once (3, 4, 5) marks the other player, may send a network event
// between a local player and a racer, and is cleared.
#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/stream/player_event_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kNetSession = 0x82A66880;
constexpr uint32_t kWindow = 0x825E2214;
constexpr uint32_t kClearedStamp = 0x8200D098;
constexpr uint32_t kFreeBelow = 0x82000B30;
// The record holds six entries: a longer list has no entry for the rest.
constexpr int32_t kEntries = 6;
constexpr int32_t kClearedCode = 9;

bool SettledAtOnce(int32_t code) { return code == 3 || code == 5 || code == 4; }

}  // namespace

// r3 = race-event record, f1 = the player's clock.
PPC_FUNC_IMPL(__imp__sub_820E28B8) {
  const uint32_t record = ctx.r3.u32;
  const float clock = static_cast<float>(ctx.f1.f64);
  const PlayerRef own(LoadU32(base, record + player_events::kEventOwner.offset));
  for (int32_t i = 0; i < kEntries && i < static_cast<int32_t>(LoadU32(base, kRacerListCount));
       ++i) {
    const uint32_t other = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
    const uint32_t stamp_at = record + player_events::kCodeTimes + 4 * static_cast<uint32_t>(i);
    const uint32_t code_at = record + player_events::kCodes + 4 * static_cast<uint32_t>(i);
    const float stamp = LoadF32(base, stamp_at);
    const int32_t code = static_cast<int32_t>(LoadU32(base, code_at));
    if (!(stamp >= LoadF32(base, kFreeBelow))) continue;
    const bool due = clock >= stamp + LoadF32(base, kWindow) || SettledAtOnce(code);
    if (!due) continue;
    const bool out_of_play = kStampsSuppressed.Load(base, own) != 0 && !SettledAtOnce(code);
    if (!out_of_play && ppc::Call(ctx, base, sub_820D26F8, record, other).u32() != 0) {
      const int32_t p = kParticipantKind.Load(base, PlayerRef(other));
      const int32_t o = kParticipantKind.Load(base, own);
      const float marker = LoadF32(base, kClearedStamp);
      if (p == 0 && o == 2) {
        ppc::Call(ctx, base, sub_820A5F88, kNetSession, 7u, kRacerSlot.Load(base, own), marker);
      } else if (p == 2 && o == 0) {
        ppc::Call(ctx, base, sub_820A5F88, kNetSession, 8u, kRacerSlot.Load(base, PlayerRef(other)),
                  marker);
      }
    }
    StoreF32(base, stamp_at, LoadF32(base, kClearedStamp));
    StoreU32(base, code_at, static_cast<uint32_t>(kClearedCode));
  }
}
