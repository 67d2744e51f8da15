// A new target point ahead of a world object once its old one has fallen behind: along the
// object's forward axis when a racer is close behind, else alternately left and right at a random
// or fixed forward distance, with a notice to the race-event handler. Multiply-adds are fused.
#include <cmath>

#include "game/world/effects/random_state.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kTarget = 32, kLeftOut = 48, kSide = 53, kAlternate = 54;
constexpr uint32_t kForwardScale = 188, kFrame = 516;
constexpr uint32_t kRacerDistance = 164;
constexpr uint32_t kSideOffset = 0x825F8D94;
constexpr uint32_t kNearForward = 0x825F8D9C, kFarForward = 0x825F8DA0;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kNetworkByte = 0x82AA3381;
constexpr rex::GuestRef<world_random::RandomState> kTargetRandom{0x82AFE148};
constexpr uint32_t kNewTargetSlot = 11;

}  // namespace

// r3 = target record, r4 = object.
PPC_FUNC_IMPL(__imp__sub_820C6FB8) {
  const uint32_t r = ctx.r3.u32, o = ctx.r4.u32;
  const uint32_t f = LoadU32(base, o + kFrame);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t racer =
      ppc::Call(ctx, base, sub_820AD948, 0u, f, LoadU32(base, r + kLeftOut), frame.local()).u32();
  if (racer != 0) {
    const float e = LoadF32(base, racer + kRacerDistance);
    for (uint32_t c = 0; c < 3; ++c)
      StoreF32(base, r + kTarget + 4 * c,
               std::fmaf(e, LoadF32(base, f + 32 + 4 * c), LoadF32(base, f + 48 + 4 * c)));
    return;
  }
  if (LoadU8(base, r + kAlternate) == 0) return;
  const float k = LoadF32(base, kSideOffset);
  const bool side = LoadU8(base, r + kSide) != 0;
  StoreU8(base, r + kSide, side ? 0 : 1);
  const float near = LoadF32(base, kNearForward), far = LoadF32(base, kFarForward);
  float forward;
  if (LoadU8(base, kNetworkByte) != 0) {
    forward = (far + near) * LoadF32(base, kHalf);
  } else {
    const float u = world_random::UnitValue(base, world_random::StepRandom(base, kTargetRandom));
    forward = std::fmaf(far - near, u, near);
  }
  const float scale = LoadF32(base, o + kForwardScale);
  for (uint32_t c = 0; c < 3; ++c) {
    const float v = side ? k * LoadF32(base, f + 4 * c) : -k * LoadF32(base, f + 4 * c);
    const float base_point = LoadF32(base, f + 48 + 4 * c) + v;
    StoreF32(base, r + kTarget + 4 * c,
             std::fmaf(forward, scale * LoadF32(base, f + 32 + 4 * c), base_point));
  }
  ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kNewTargetSlot, o);
}
