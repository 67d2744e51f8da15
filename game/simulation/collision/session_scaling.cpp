// The working value of a simulation object from its parameter record's base value, scaled by the
// game mode: in mode 3 by a ramp over the average per-slot value of the session's counted
// players, in mode 8 by a fixed factor unless the first local player is marked.
#include <cmath>

#include "game/simulation/sim_entity.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kRampLow = 0x8203E514;
constexpr uint32_t kRampHigh = 0x8200FA80;
constexpr uint32_t kRampFactor = 0x820063D4;
constexpr uint32_t kRampSlope = 0x8203E510;
constexpr uint32_t kFixedFactor = 0x8200F9B0;
// Globals.
constexpr uint32_t kModeHolder = 0x828BA538;
constexpr uint32_t kWorldData = 0x82AB6F80;
constexpr uint32_t kFirstLocalSlot = 0x82CE3CA8;  // s8
constexpr uint32_t kSlotValues = 0x82CE3B0C;      // f32 per slot
constexpr uint32_t kSession = 0x82A66880;
constexpr uint32_t kSessionPlayers = 24;
constexpr uint32_t kSessionPlayerCount = 56;
// Session player record fields.
constexpr uint32_t kSessionPlayerRecord = 1932;
constexpr uint32_t kSessionPlayerSkipped = 1354;
// Player record fields.
constexpr uint32_t kPlayerSlot = 15480;  // s8
constexpr uint32_t kPlayerMark = 15225;
// Mode record: array header X = (holder +8); mode of the current entry at X + 584·(X+8) + 316.
constexpr uint32_t kModeEntries = 8;
constexpr uint32_t kModeEntrySize = 584;
constexpr uint32_t kModeWord = 316;

// Object fields.
constexpr uint32_t kParameterRecord = 6532;
constexpr uint32_t kBaseValue = 332;
constexpr uint32_t kWorkingValue = 6368;

uint32_t PlayerOfSlot(PPCContext& ctx, uint8_t* base, int32_t slot) {
  return ppc::Call(ctx, base, sub_8232DA90, kWorldData, slot).u32();
}

}  // namespace

// r3 = object.
PPC_FUNC_IMPL(__imp__sub_82241B60) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t x_header = LoadU32(base, LoadU32(base, kModeHolder) + kModeEntries);
  const uint32_t index = LoadU32(base, x_header + 8);
  const uint32_t mode = LoadU32(base, x_header + kModeEntrySize * index + kModeWord);
  if (mode != 3 && mode != 8) return;
  const float b = LoadF32(base, LoadU32(base, object + kParameterRecord) + kBaseValue);
  const float fixed = LoadF32(base, kFixedFactor);
  if (mode == 8) {
    const int32_t slot = static_cast<int8_t>(LoadU8(base, kFirstLocalSlot));
    const uint32_t p = PlayerOfSlot(ctx, base, slot);
    if (LoadU8(base, p + kPlayerMark) == 0) StoreF32(base, object + kWorkingValue, b * fixed);
    return;
  }
  const float k0 = LoadF32(base, kZero);
  float s = k0;
  uint32_t n = 0;
  const uint32_t c = LoadU32(base, kSession + kSessionPlayerCount);
  for (uint32_t k = 0; k != LoadU32(base, kSession + kSessionPlayerCount); ++k) {
    const uint32_t e = ppc::Call(ctx, base, sub_82365758, kSession + kSessionPlayers, k).u32();
    if (e == 0) continue;
    const uint32_t record = LoadU32(base, e + kSessionPlayerRecord);
    if (record == 0 || LoadU8(base, e + kSessionPlayerSkipped) != 0) continue;
    ++n;
    const uint32_t q =
        PlayerOfSlot(ctx, base, static_cast<int8_t>(LoadU8(base, record + kPlayerSlot)));
    const int32_t slot = static_cast<int8_t>(LoadU8(base, q + kPlayerSlot));
    s = s + LoadF32(base, kSlotValues + 4 * static_cast<uint32_t>(slot));
  }
  if (c != 0 && s > k0) return;
  const float a = s / static_cast<float>(n);
  const float x = -a;
  const float low = LoadF32(base, kRampLow), high = LoadF32(base, kRampHigh);
  if (low <= x && x <= high) {
    const float ramp = std::fmaf(LoadF32(base, kRampFactor), (x - low) * LoadF32(base, kRampSlope),
                                 LoadF32(base, kOne));
    StoreF32(base, object + kWorkingValue, b * ramp);
  }
  if (x > high) StoreF32(base, object + kWorkingValue, b * fixed);
}
