// A player's gaps to the others along the course, wrapped by the lap length into a window around
// zero, with the closing-in notice and the lead measure; the finish record of a player's run;
// and the level step of a player's segment timer.
#include <algorithm>
#include <cmath>

#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/rules/segment_levels.h"
#include "game/world/stream/player_progress.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using progress_rules::LapLength;
using progress_rules::Notice;
using progress_rules::Zero;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kRankCount = 0x82CDFFF0;
constexpr uint32_t kWindowFactor = 0x820063D4;
constexpr uint32_t kGapFactor = 0x8200FE14;
constexpr uint32_t kClosingRange = 0x82010DF8;
constexpr uint32_t kLeadLimit = 0x8200D5F0;
constexpr uint32_t kClosingInSlot = 120;

// Player record fields of the gaps: the lead measure, the rank-like index of the others and the
// raw and wrapped gap per list entry (six each).
constexpr uint32_t kLeadMeasure = 13396;
constexpr uint32_t kRankIndex = 13680;
constexpr uint32_t kRawGaps = 15068;
constexpr uint32_t kWrappedGaps = 15092;
constexpr uint32_t kGapEntries = 6;
constexpr int32_t kStateRacing = 2, kStateRanked = 1;

// Player record fields of the finish.
constexpr uint32_t kFinishCopyFrom = 15200;  // u16
constexpr uint32_t kFinishCopy = 15208;
constexpr uint32_t kSimulationByteCopy = 15212;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kSimulationByte = 625;
constexpr uint32_t kResultRecords = 0x8276FB10;
constexpr uint32_t kHudRecords = 0x826B2160;
constexpr int8_t kResultPlayers = 6;
constexpr uint32_t kSpecialFinish = 21;
constexpr uint32_t kSpecialCode = 9;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;

float Progress(PPCContext& ctx, uint8_t* base, race_world::PlayerRef p) {
  return ppc::Call(ctx, base, sub_820D0018, p.address() + race_world::kProgressRecord.offset).f32();
}

}  // namespace

// r3 = player record: its gaps to every other player, the closing-in notice and the lead measure.
PPC_FUNC_IMPL(__imp__sub_820D3AC0) {
  const race_world::PlayerRef p(ctx.r3.u32);
  const uint32_t pa = p.address();
  const float own = Progress(ctx, base, p);
  const int32_t last = static_cast<int32_t>(LoadU32(base, kRankCount)) - 1;
  const float lap = LapLength(base);
  const float half = lap * LoadF32(base, kWindowFactor);
  const float zero = Zero(base);
  float lead = zero;
  // The gap arrays hold six entries, whatever the player count says.
  const int32_t count = std::min(static_cast<int32_t>(LoadU32(base, kPlayerCount)),
                                 static_cast<int32_t>(kGapEntries));
  const int8_t self = race_world::kRacerSlot.Load(base, p);
  const bool p_racing_free = race_world::kParticipantKind.Load(base, p) == 0;
  for (int32_t j = 0; j < count; ++j) {
    if (j == self) continue;
    const race_world::PlayerRef q(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, j).u32());
    const float d = Progress(ctx, base, q) - own;
    StoreF32(base, pa + kRawGaps + 4 * j, d);
    const int32_t k = ppc::TruncToS32(d / lap);
    float w = d - static_cast<float>(k) * lap;
    if (w < zero && std::fabs(w) > half)
      w = w + lap;
    else if (w >= zero && w > half)
      w = w - lap;
    const int32_t q_state = race_world::kParticipantKind.Load(base, q);
    const float previous = LoadF32(base, pa + kWrappedGaps + 4 * j);
    if (p_racing_free && q_state == kStateRacing && previous < w && w < zero &&
        w > LoadF32(base, kClosingRange))
      Notice(ctx, base, kClosingInSlot, q, p);
    StoreF32(base, pa + kWrappedGaps + 4 * j, w);
    const float g = LoadF32(base, kGapFactor) * d;
    if (q_state == kStateRacing && d > zero) lead = std::max(lead, g);
    if (static_cast<int16_t>(LoadU16(base, q.address() + kRankIndex)) == last &&
        q_state == kStateRanked)
      lead = std::max(lead, g);
  }
  const float limit = LoadF32(base, kLeadLimit);
  StoreF32(base, pa + kLeadMeasure, lead <= limit ? lead : limit);
}

// r3 = player record, r4 = finish code: ends the player's run and enters the code, once, into
// its result and interface records.
PPC_FUNC_IMPL(__imp__sub_820D39C8) {
  const race_world::PlayerRef p(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  StoreU32(base, p.address() + kFinishCopy, LoadU16(base, p.address() + kFinishCopyFrom));
  const int8_t b = race_world::kRacerSlot.Load(base, p);
  const uint32_t entry =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, static_cast<int32_t>(b)).u32();
  StoreU32(base, p.address() + kSimulationByteCopy,
           static_cast<uint32_t>(
               static_cast<int32_t>(static_cast<int8_t>(LoadU8(base, entry + kSimulationByte)))));
  // Only the six player slots have result and interface records.
  const bool has_records = b >= 0 && b < kResultPlayers;
  const uint32_t result_at = kResultRecords + 4 * static_cast<uint32_t>(b);
  if (code == kSpecialCode) {
    if (has_records && LoadU32(base, LoadU32(base, result_at)) == 0)
      StoreU8(base, LoadU32(base, result_at) + kSpecialFinish, 1);
  } else {
    ppc::Call(ctx, base, sub_820D0820, p.address() + race_world::kProgressRecord.offset, code);
  }
  if (LoadU8(base, kPlaybackByte) != 0 || !has_records) return;
  if (LoadU32(base, LoadU32(base, result_at)) == 0) StoreU32(base, LoadU32(base, result_at), code);
  const uint32_t hud_at = kHudRecords + 4 * static_cast<uint32_t>(b);
  if (LoadU32(base, LoadU32(base, hud_at)) == 0) StoreU32(base, LoadU32(base, hud_at), code);
}

// r3 = segment timer: one level up, at most to 3, with the new level's values.
PPC_FUNC_IMPL(__imp__sub_820C5988) {
  const race_world::MeterRef t(ctx.r3.u32);
  const int32_t level = race_world::kTopLevel.Load(base, t);
  if (level > segment_levels::kTopLevel - 1) return;
  segment_levels::LoadLevel(base, t, static_cast<uint32_t>(level + 1));
}
