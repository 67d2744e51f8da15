// Reset handlers of a racer record, called each frame until the record is ready: the race block's
// reset before a preparation step, the reset of the fields that follow from the data block once
// the record is ready in a start state, and the tail reset with the start place's published value.
#include <algorithm>
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kC0 = 0x82000B30, kC2 = 0x8200D098;
constexpr uint32_t kRestRows[4] = {0x825E2410, 0x825E2420, 0x825E2430, 0x827A7D90};
constexpr uint32_t kPhase0Start = 0x8200F984, kPhase1Start = 0x8200F9D0, kHoldStart = 0x8200F9A8;
constexpr uint32_t kPackedTrackName = 0x82CDFFD8;
constexpr uint32_t kStartValues = 0x82CDF3A0;  // one word per viewport
constexpr uint32_t kDriveModeSlot = 86;

constexpr uint32_t kDataBlock = 144;
constexpr int32_t kStart = 1, kStartAlso = 56, kStarted = 28;

constexpr uint32_t kTail = 18304, kTailOwner = 560, kTailBody = 564, kTailByte = 282;
constexpr uint32_t kViewBlock = 19180;

void Rows(uint8_t* base, uint32_t to) {
  for (uint32_t i = 0; i < 4; ++i) std::copy_n(base + kRestRows[i], 16, base + to + 16 * i);
}
void Floats(uint8_t* base, uint32_t r, std::initializer_list<uint32_t> at, float v) {
  for (uint32_t o : at) StoreF32(base, r + o, v);
}
void Bytes(uint8_t* base, uint32_t r, std::initializer_list<uint32_t> at, uint8_t v) {
  for (uint32_t o : at) StoreU8(base, r + o, v);
}
void KeepTopBits(uint8_t* base, uint32_t at) { StoreU8(base, at, LoadU8(base, at) & 0xE0); }

}  // namespace

// r3 = the racer record: its race block reset, then one preparation step (its result).
PPC_FUNC_IMPL(__imp__sub_820F6C68) {
  const uint32_t r = ctx.r3.u32;
  const float c0 = LoadF32(base, kC0);
  Rows(base, r + kClearedVectorA);
  Floats(base, r, {15552, 15556, 15560, 15568, 15572, 15576}, c0);
  Bytes(base, r, {15584, 15585}, 0);
  KeepTopBits(base, r + 15586);
  Bytes(base, r, {15587, 15588}, 0);
  StoreU32(base, r + 15592, 3);
  Bytes(base, r, {15596, 15597}, 0);
  StoreU32(base, r + 15600, 0);
  Floats(base, r, {15616, 15620, 15624}, c0);
  StoreU8(base, r + 15632, 0);
  Rows(base, r + 15648);
  StoreU32(base, r + 15712, 0);
  Bytes(base, r, {15716, 15717}, 0);
  StoreU8(base, r + 15732, 1);
  ctx.r3.u64 = Call(ctx, base, sub_820F4620, r).u64();
}

// r3 = the racer record: one preparation step; once ready in a start state (1, 56 or 28, the
// first two moved to 28), the fields that follow from the data block are reset and the race
// block restarted. r3 = 1 when ready and not refused by the restart.
PPC_FUNC_IMPL(__imp__sub_820F6168) {
  const uint32_t r = ctx.r3.u32;
  const PlayerRef player(r);
  if (!Call(ctx, base, sub_820F4620, r).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  if (LoadU64(base, kPackedTrackName) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const int32_t sub_state = kSubState.Load(base, player);
  if (sub_state == kStart || sub_state == kStartAlso) {
    kSubState.Store(base, player, kStarted);
  } else if (sub_state != kStarted) {
    ctx.r3.u64 = 1;
    return;
  }
  const float c0 = LoadF32(base, kC0);
  const uint32_t data = LoadU32(base, r + kDataBlock);
  StoreU8(base, r + 18270, 0);
  StoreU8(base, r + 18269, 0);
  Floats(base, r, {15488, 15492, 15496, 15504, 15508, 15512}, c0);
  StoreU32(base, r + 18280, 0xFFFFFFFF);
  StoreU8(base, r + 18284, 0);
  kPulseScale.Store(base, player, LoadF32(base, data + 0x1D38) - LoadF32(base, data + 0x1D48));
  kNextSection.Store(base, player, -1);
  StoreF32(base, r + 18252, c0);
  kSampleWeightRow1.Store(base, player,
                          LoadF32(base, data + 0x1D30) - LoadF32(base, data + 0x1D40));
  kPreviousRouteNode.Store(base, player, 0xFFFF);
  kClockAtLastBoundary.Store(base, player, c0);
  StoreU16(base, r + 18266, 0xFFFF);
  StoreU32(base, r + 18272, 0);
  for (uint32_t i = 0; i < 8; ++i) StoreU32(base, r + kSectionTimes + 4 * i, 0);
  const uint32_t mode = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
  const uint32_t x = mode != 0 ? LoadU32(base, mode + 4) : 0;
  kDriveMode.Store(base, player,
                   x != 0 ? ppc::CallVirtualSlot(ctx, base, x, kDriveModeSlot).s32() : 0);
  if (!Call(ctx, base, sub_820F0CF8, r + kRaceBlock.offset).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  kPhase1Countdown.Store(base, player, c0);
  kCountdownPhase.Store(base, player, 0);
  StoreU32(base, r + 17468, LoadU32(base, kHoldStart));
  StoreU8(base, r + 16050, 1);
  StoreU32(base, r + kPhase0Countdown.offset, LoadU32(base, kPhase0Start));
  StoreU32(base, r + 16044, LoadU32(base, kPhase1Start));
  ctx.r3.u64 = 1;
}

// r3 = the racer record: its tail reset around a reset step, with the start place's value
// published for its viewport once the record is ready. r3 = the reset step's result.
PPC_FUNC_IMPL(__imp__sub_820F6DE0) {
  const uint32_t r = ctx.r3.u32;
  const PlayerRef player(r);
  Bytes(base, r, {18292, 18293}, 0);
  KeepTopBits(base, r + 18294);
  const uint64_t ready = Call(ctx, base, sub_820F6168, r).u64();
  if (uint8_t(ready) != 0) {
    const uint32_t entry = kPlacementRef.Load(base, player);
    const uint32_t object = entry != 0 ? LoadU32(base, entry) : 0;
    if (object != 0)
      StoreU32(base, kStartValues + 4 * kViewIndex.Load(base, player), LoadU32(base, object + 64));
  }
  Bytes(base, r, {19176, 19177, 19178, 19179}, 0);
  StoreU32(base, r + 19172, LoadU32(base, kC2));
  StoreU32(base, r + kTail + kTailOwner, r);
  StoreU32(base, r + kTail + kTailBody, 0);
  Call(ctx, base, sub_820ADAF8, r + kTail);
  StoreU8(base, r + kTail + kTailByte, 0);
  Call(ctx, base, sub_82143420, r + kViewBlock);
  ctx.r3.u64 = ready;
}
