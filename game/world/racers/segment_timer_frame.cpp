// Per-frame update of a player's segment timer (the block at +13280 of its record): whether it
// runs, its remaining time falling, the four-step countdown with its messages on the player's
// HUD page, the end of the segment, and the timer's interface animation.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kWaitLimit = 0x8202C4F0;
constexpr uint32_t kDeadlineLength = 0x825E1F30;
constexpr uint32_t kGameHolder = 0x828BA538;
constexpr uint32_t kFlowMode = 0x828BA56F;
constexpr uint32_t kHudElements = 0x82A51300;
constexpr uint32_t kHudElementSize = 1104;
constexpr uint32_t kSessionByte = 0x82AA3381;
constexpr uint32_t kSessionMark = 0x8276FBE0;
constexpr uint32_t kCountdownSlot = 95;

// Timer fields not named with the meter's own.
constexpr uint32_t kWaitStamp = 124;   // float
constexpr uint32_t kStepStamp = 128;   // float: player time at the last countdown step
constexpr uint32_t kStep = 140;        // word: 0 to 3
constexpr uint32_t kSecondHold = 185;  // byte
constexpr uint32_t kEndMark = 191;     // byte
constexpr uint32_t kWaiting = 195;     // byte

struct Step {
  uint32_t multiplier, interval, next, message;
};
constexpr Step kSteps[4] = {{0x8200D6A4, 0x8200F9A4, 1, 87},
                            {0x8200D6A4, 0x8200D5F0, 2, 92},
                            {0x82010DDC, 0x8200D5F0, 3, 97},
                            {0x8200F99C, 0x8200FDC0, 3, 97}};

}  // namespace

// r3 = the segment timer.
PPC_FUNC_IMPL(__imp__sub_820DA9D8) {
  const GuestRef<MeterRecord> timer(ctx.r3.u32);
  const uint32_t t = timer.address();
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
  const uint32_t player = kMeterOwner.Load(base, timer).address();
  const PlayerRef p(player);
  const float clock = LoadF32(base, kWorldClock);
  const float pt = kRacerClock.Load(base, p);
  const bool held = kFillFlag.Load(base, timer) != 0 || LoadU8(base, t + kSecondHold) != 0;
  const bool running = kMeterActive.Load(base, timer) != 0;
  const bool waited = LoadU8(base, t + kWaiting) != 0 &&
                      clock - LoadF32(base, t + kWaitStamp) > LoadF32(base, kWaitLimit);

  if (!running && !waited) {
    if (held) kCharge.Store(base, timer, kMaxCharge.Load(base, timer));
  } else {
    if (held) {
      kCharge.Store(base, timer, kMaxCharge.Load(base, timer));
    } else {
      kCharge.Store(base, timer, kCharge.Load(base, timer) - kLevelRate.Load(base, timer) * dt);
    }
    const uint32_t step = LoadU32(base, t + kStep);
    if (running && kParticipantKind.Load(base, p) == 0 && LoadU8(base, kFlowMode) == 0 &&
        step <= 3) {
      const Step& s = kSteps[step];
      const float dt2 = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
      const uint32_t view = kViewIndex.Load(base, p);
      const uint32_t object = LoadU32(base, LoadU32(base, kGameHolder) + 4);
      ctx.r3.u64 = object;
      ctx.r4.u64 = view;
      ctx.r5.s64 = -1;
      ctx.r6.u64 = LoadU32(base, object);
      ctx.r7.u64 = 1;
      ctx.r8.u64 = 2;
      ctx.f1.f64 = static_cast<float>(dt2 * LoadF32(base, s.multiplier));
      ppc::CallIndirect(ctx, base, ppc::VirtualSlot(base, object, kCountdownSlot));
      if (pt - LoadF32(base, t + kStepStamp) >= LoadF32(base, s.interval)) {
        StoreF32(base, t + kStepStamp, pt);
        if (step < 3) StoreU32(base, t + kStep, s.next);
        ppc::Call(ctx, base, sub_8219C750, kHudElements + kHudElementSize * view, s.message, 0u, 1u,
                  0u, 0u, -1, 1u, 0u, 0u, LoadF32(base, image::kZeroFloat));
        if (step >= 2 && LoadU8(base, kSessionByte) != 0) StoreU8(base, kSessionMark, 1);
      }
    }
    if (kUnlimited.Load(base, timer) != 0) StoreU8(base, t + kEndMark, 1);
    const float zero = LoadF32(base, image::kZeroFloat);
    if (kEndRequest.Load(base, timer) != 0) {
      if (pt >= kActivationTime.Load(base, timer) + LoadF32(base, kDeadlineLength)) {
        if (kCharge.Load(base, timer) < zero) kCharge.Store(base, timer, zero);
        ppc::Call(ctx, base, sub_820C5A60, timer, pt);
      }
    } else if (kCharge.Load(base, timer) <= zero) {
      kCharge.Store(base, timer, zero);
      ppc::Call(ctx, base, sub_820C5A60, timer, pt);
    }
  }
  ppc::Call(ctx, base, sub_820C53B8, timer, player);
}
