// Per-step control of a player object: the handling values from its parameter entry, the travel
// direction, the exchange of the two triggers while no direction is chosen, the rate limit of the
// steering, the handling routines, and this step's controls kept as the previous ones.
#include <utility>

#include "game/image_constants.h"
#include "game/simulation/control_frame.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

constexpr uint32_t kC0 = image::kZeroFloat;
constexpr uint32_t kSteerSide = 0x825F8D80;
constexpr uint32_t kSpeedLimitScale = 0x8203BE24;
constexpr uint32_t kSpeedScale = 0x8203EA44;

// Handling values copied from the parameter entry: (object field, entry field).
constexpr std::pair<uint32_t, uint32_t> kEntryValues[] = {{6396, 360}, {6404, 368}, {6464, 428}};

constexpr EntityField<float> kSteeringStep{6408};
constexpr EntityField<float> kSpeedLimit{6484};
constexpr EntityField<float> kDirectedTrigger{6572};
constexpr EntityField<float> kPreviousTriggerB{6576};
constexpr EntityField<float> kPreviousSteering{6580};
constexpr EntityField<float> kPreviousWord6592{6592};
constexpr EntityField<float> kWord6608{6608};
constexpr EntityField<uint8_t> kForcedAction{6612};
constexpr EntityField<uint8_t> kStepByte6717{6717};
constexpr EntityField<float> kSteeringSide{4372};
constexpr EntityField<float> kSpeedHeldValue{6816};

}  // namespace

// r3 = the player object.
PPC_FUNC_IMPL(__imp__sub_8227E9B8) {
  const EntityRef e(ctx.r3.u32);
  const float c0 = LoadF32(base, kC0);
  const float s = kSpeed.Load(base, e);
  const float s2 = s * LoadF32(base, kSpeedScale);
  const uint32_t entry = kSimSlot.Load(base, e);
  for (const auto& [field, from] : kEntryValues)
    StoreU32(base, e + field, LoadU32(base, entry + from));

  ppc::Call(ctx, base, sub_822392C0, e);
  ControlFrame* frame = kControlFrame.In(e).get(base);
  if (kControlIndex.Load(base, e) < 0) {
    const float effective = frame->trigger_effective;
    frame->trigger_effective = static_cast<float>(frame->trigger_b);
    frame->trigger_b = effective;
  }

  float a = frame->steering;
  const float p = kPreviousSteering.Load(base, e), limit = kSteeringStep.Load(base, e);
  if (a > p) {
    if (a - p > limit) a = p + limit;
  } else if (a - p < -limit) {
    a = p - limit;
  }
  frame->steering = a;
  const float side = LoadF32(base, kSteerSide);
  kSteeringSide.Store(base, e, a > c0 ? -side : side);

  ppc::Call(ctx, base, sub_8226DDA8, e);
  kForcedAction.Store(base, e, ppc::Call(ctx, base, sub_82239C08, e).boolean() ? 1 : 0);
  if (s > kSpeedLimit.Load(base, e) * LoadF32(base, kSpeedLimitScale)) {
    kSpeedHeldValue.Store(base, e, c0);
  }
  kStepByte6717.Store(base, e, 0);
  ppc::Call(ctx, base, sub_82258CA8, e, s, s2, 0u);

  frame = kControlFrame.In(e).get(base);
  kDirectedTrigger.Store(
      base, e,
      kControlIndex.Load(base, e) != 0 ? static_cast<float>(frame->trigger_effective) : c0);
  kPreviousTriggerB.Store(base, e, frame->trigger_b);
  kPreviousSteering.Store(base, e, frame->steering);
  kPreviousWord6592.Store(base, e, kWord6608.Load(base, e));
}
