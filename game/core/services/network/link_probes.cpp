// Link probes: a 16-byte state message of type 1 kept running with every remote player (two
// values after a short header), the set-up of its entries, its registration with the players,
// and the sample record of one designated player with its tolerance check.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

constexpr uint32_t kProbeEntrySize = 48;
constexpr uint32_t kProbeCopy = 16;
constexpr uint32_t kProbeManager = 32;
constexpr uint32_t kProbeType = 1;
constexpr uint32_t kProbeLength = 16;
constexpr uint32_t kStartValue = 0x82000B30;  // float: probe values and the sum start here
constexpr uint32_t kTooFewSamples = 0x82D2AE61;
constexpr uint32_t kOutsideTolerance = 0x82D2AE60;

// Sample record fields after its probe entry.
constexpr uint32_t kAccumulators = 48;  // u32 x 4
constexpr uint32_t kSamples = 64;       // f32 x 4
constexpr uint32_t kSamplesTaken = 80;  // s32
constexpr uint32_t kSampleByte84 = 84;
constexpr uint32_t kValidSamples = 85;  // u8
constexpr uint32_t kSampleWord86 = 86;  // u16
constexpr uint32_t kSampleByte88 = 88;
constexpr uint32_t kSampleByte89 = 89;
constexpr uint32_t kLargestFloat = 0x7F7FFFFF;

void EmptyShortHeader(uint8_t* base, uint32_t h) {
  rex::StoreU8(base, h, 0);
  rex::StoreU8(base, h + 1, 0xFF);
  rex::StoreU8(base, h + 2, 0);
  rex::StoreU8(base, h + 3, 0xFF);
  rex::StoreU16(base, h + 4, 0xFFFF);
}

bool HasType(const uint8_t* base, PlayerRef p, uint32_t type) {
  const int32_t count = kPlayerTypeCount.Load(base, p);
  for (int32_t k = 0; k < count && k < kMessageTypes; ++k) {
    if (rex::LoadU32(base, p + kSendTable + 24 * static_cast<uint32_t>(k)) == type) return true;
  }
  return false;
}

uint32_t DesignatedPlayer(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const ManagerRef m(rex::LoadU32(base, record + kProbeManager));
  return Call(ctx, base, sub_823656F8, m, kSampledPlayerId.Load(base, m)).u32();
}

}  // namespace

// r3 = probe entry, r4 = player: type 1 with the entry's buffers, unless the player has it.
// r3 = the registration's result, or the player.
PPC_FUNC_IMPL(__imp__sub_82365E18) {
  const uint32_t entry = ctx.r3.u32;
  const PlayerRef p(ctx.r4.u32);
  if (HasType(base, p, kProbeType)) {
    ctx.r3.u64 = p.address();
    return;
  }
  ctx.r3.u64 = Call(ctx, base, sub_82364AC0, p, kProbeType, kProbeLength, entry, entry + kProbeCopy,
                    0u, 0u, 0u)
                   .u32();
}

// r3 = probe entry, r4 = player or 0: removes type 1 from the player.
PPC_FUNC_IMPL(__imp__sub_82365E88) {
  const PlayerRef p(ctx.r4.u32);
  if (!p || !HasType(base, p, kProbeType)) return;
  Call(ctx, base, sub_82364C08, p, kProbeType);
}

// r3 = probe table, r4 = entries, r5 = their count, r6 = manager.
PPC_FUNC_IMPL(__imp__sub_823660B8) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t entries = ctx.r4.u32;
  const int32_t count = ctx.r5.s32;
  const uint32_t manager = ctx.r6.u32;
  rex::StoreU32(base, table, entries);
  rex::StoreU32(base, table + 4, manager);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = entries + kProbeEntrySize * static_cast<uint32_t>(i);
    EmptyShortHeader(base, e);
    EmptyShortHeader(base, e + kProbeCopy);
    const uint32_t start = rex::LoadU32(base, kStartValue);
    for (uint32_t off : {8u, 12u, 24u, 28u}) rex::StoreU32(base, e + off, start);
    rex::StoreU32(base, e + kProbeManager, manager);
  }
}

// r3 = probe table: type 1 with every remote player, entries in player-list order.
PPC_FUNC_IMPL(__imp__sub_823662A0) {
  const uint32_t table = ctx.r3.u32;
  const ManagerRef m(rex::LoadU32(base, table + 4));
  const uint32_t entries = rex::LoadU32(base, table);
  uint32_t k = 0;
  for (int32_t i = 0; i < kPlayerCount.Load(base, m) && i < kMaxPlayers; ++i) {
    const uint32_t player = rex::LoadU32(base, m + kPlayerSlots + 4 * static_cast<uint32_t>(i));
    if (player == 0) continue;
    Call(ctx, base, sub_82365E18, entries + kProbeEntrySize * k, player);
    ++k;
  }
}

// r3 = probe table: type 1 off every remote player that has it.
PPC_FUNC_IMPL(__imp__sub_82366308) {
  const uint32_t table = ctx.r3.u32;
  const ManagerRef m(rex::LoadU32(base, table + 4));
  for (int32_t i = 0; i < kPlayerCount.Load(base, m) && i < kMaxPlayers; ++i) {
    const PlayerRef p(rex::LoadU32(base, m + kPlayerSlots + 4 * static_cast<uint32_t>(i)));
    if (p && HasType(base, p, kProbeType)) Call(ctx, base, sub_82364C08, p, kProbeType);
  }
}

// r3 = sample record: probes the designated player and starts its samples afresh. Without a
// designated remote player nothing is registered (r3 = 0).
PPC_FUNC_IMPL(__imp__sub_82365F48) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t player = DesignatedPlayer(ctx, base, record);
  uint32_t result = 0;
  if (player != 0) result = Call(ctx, base, sub_82365E18, record, player).u32();
  rex::StoreU8(base, record + kSampleByte88, 0);
  rex::StoreU16(base, record + kSampleWord86, 0xFFFF);
  rex::StoreU32(base, record + kSamplesTaken, 0);
  rex::StoreU8(base, record + kSampleByte84, 0);
  rex::StoreU8(base, record + kSampleByte89, 0);
  rex::StoreU8(base, record + kValidSamples, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    rex::StoreU32(base, record + kAccumulators + 4 * i, 0);
    rex::StoreU32(base, record + kSamples + 4 * i, kLargestFloat);
  }
  ctx.r3.u64 = result;
}

// r3 = sample record, r4 = minimum number of samples, f2 = tolerance: 1 when enough samples
// were taken and their average lies within the closed band of +-tolerance.
PPC_FUNC_IMPL(__imp__sub_82366008) {
  const uint32_t record = ctx.r3.u32;
  const int32_t minimum = ctx.r4.s32;
  const float tolerance = static_cast<float>(ctx.f2.f64);
  if (static_cast<int32_t>(rex::LoadU32(base, record + kSamplesTaken)) < minimum) {
    rex::StoreU8(base, kTooFewSamples, 1);
    ctx.r3.u64 = 0;
    return;
  }
  rex::StoreU8(base, kTooFewSamples, 0);
  const uint32_t n = rex::LoadU8(base, record + kValidSamples);
  float sum = rex::LoadF32(base, kStartValue);
  for (uint32_t i = 0; i < n; ++i) sum = sum + rex::LoadF32(base, record + kSamples + 4 * i);
  const float average = sum / static_cast<float>(n);
  const bool outside = tolerance < average || -tolerance > average;
  rex::StoreU8(base, kOutsideTolerance, outside ? 1 : 0);
  ctx.r3.u64 = outside ? 0 : 1;
}
