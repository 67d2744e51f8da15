// The segment timer's interface animation: seven values moved each frame by rates times the
// frame step, rising values capped and falling ones floored, and two blends that follow the
// player's speed-like value; the values then go to the timer's interface routine.
#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZ = 0x82000B30, kE = 0x82000B34, kH = 0x820063D4;
constexpr uint32_t kR1 = 0x82009594, kR2 = 0x8202C4F4, kR3 = 0x82010C54, kR4 = 0x8200F990;
constexpr uint32_t kKQ = 0x8200D550, kKH = 0x8202C4F8;
constexpr uint32_t kB2L = 0x8200D6A4, kB2H = 0x8200D880, kB2K = 0x82010C50;
constexpr uint32_t kT = 0x8200ED80, kFS = 0x825E1F48;
constexpr uint32_t kFloor = 0x8200F9C0, kCap = 0x8200ED18;  // doubles
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kFrameTime = 0x8284663C;

// Animation values of the timer.
constexpr uint32_t kBlendA = 4, kBlendB = 8, kGlow = 12, kPulse = 16, kFade = 20, kClock = 24;
constexpr uint32_t kShade = 32;
constexpr uint32_t kSimSpeed = 188, kSimScale = 6484, kSimBlock = 2664, kSimMode = 12943;

struct Anim {
  uint8_t* base;
  uint32_t t;
  float Get(uint32_t f) const { return LoadF32(base, t + f); }
  void Set(uint32_t f, float v) const { StoreF32(base, t + f, v); }
  float K(uint32_t a) const { return LoadF32(base, a); }
  // Falls by x; below zero it takes the floor value.
  void Fall(uint32_t f, float x) const {
    const float v = Get(f) - x;
    Set(f, v >= 0.0f ? v : static_cast<float>(LoadF64(base, kFloor)));
  }
  // Rises by x; at the top it takes the cap value.
  void Rise(uint32_t f, float x) const {
    const float v = Get(f) + x;
    Set(f, v - K(kE) >= 0.0f ? static_cast<float>(LoadF64(base, kCap)) : v);
  }
  // Steps the value: upward it stops at the target once past it, downward it does not go below.
  void Approach(uint32_t f, float target, float step, bool upward) const {
    if (upward) {
      const float w = Get(f) + step;
      Set(f, w - target >= 0.0f ? target : w);
    } else {
      const float y = Get(f) - step;
      Set(f, y - target >= 0.0f ? y : target);
    }
  }
};

}  // namespace

// r3 = segment timer, r4 = player record.
PPC_FUNC_IMPL(__imp__sub_820C53B8) {
  const uint32_t t = ctx.r3.u32, player = ctx.r4.u32;
  const Anim a{base, t};
  const uint32_t s =
      ppc::Call(
          ctx, base, sub_8223D0B0, kRaceWorldState,
          static_cast<int32_t>(race_world::kRacerSlot.Load(base, race_world::PlayerRef(player))))
          .u32();
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kFrameTime).f32();
  const float q = LoadF32(base, s + kSimSpeed) * a.K(kKQ);
  const float lo = LoadF32(base, s + kSimScale) * a.K(kZ);
  const float hi = LoadF32(base, s + kSimScale) * a.K(kKH);
  const uint8_t mode = LoadU8(base, LoadU32(base, s + kSimBlock) + kSimMode);
  if (mode != 0 && a.Get(kFade) == a.K(kZ)) ppc::Call(ctx, base, sub_820AB968, t, 0u);

  const race_world::MeterRef owner(LoadU32(base, t));
  const race_world::PlayerRef owner_player = race_world::kMeterOwner.Load(base, owner);
  const bool running =
      (race_world::kParticipantKind.Load(base, owner_player) == 2 ? race_world::kMeterActiveAlt
                                                                  : race_world::kMeterActive)
          .Load(base, owner) != 0;
  if (mode == 0 && !running) {
    a.Fall(kFade, a.K(kR1) * dt);
  } else {
    const float v = a.Get(kFade) - a.K(kR2) * dt;
    a.Set(kFade, v - a.K(kE) < 0.0f ? static_cast<float>(LoadF64(base, kCap)) : v);
  }

  const float ratio = race_world::kCharge.Load(base, owner) / a.K(kFS);
  if (running && ratio > a.K(kT)) {
    a.Rise(kPulse, a.K(kR3) * dt);
    if (a.Get(kPulse) > a.K(kH)) {
      a.Rise(kGlow, a.K(kH) * dt);
      a.Fall(kShade, a.K(kR1) * dt);
    } else {
      a.Rise(kShade, a.K(kR4) * dt);
    }
  } else {
    a.Set(kClock, a.Get(kClock) + dt);
    a.Fall(kPulse, dt);
    a.Fall(kGlow, a.K(kH) * dt);
    a.Fall(kShade, a.K(kR1) * dt);
  }

  const float target_a = q <= lo ? a.K(kZ) : (q >= hi ? a.K(kE) : (q - lo) / (hi - lo));
  const float e = a.K(kR1) * dt;
  a.Approach(kBlendA, target_a, e, target_a < a.Get(kBlendA));
  const float b2l = a.K(kB2L), b2h = a.K(kB2H);
  const float target_b = q <= b2l ? a.K(kZ) : (q >= b2h ? a.K(kE) : (q - b2l) * a.K(kB2K));
  a.Approach(kBlendB, target_b, e, target_b < a.Get(kBlendA));
  ppc::Call(ctx, base, sub_820AB790, t, player);
}
