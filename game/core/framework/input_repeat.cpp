// Input repeat: the per-frame step that turns an input's value into press and repeat events, the
// direction test over a stick axis and two digital inputs, and consuming a held input.
#include <cmath>

#include "game/core/framework/controller_manager.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;

namespace {

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

constexpr uint32_t kPressThreshold = 0x82013090;
constexpr uint32_t kReleaseThreshold = 0x8200F9D8;
constexpr uint32_t kFirstDelay = 0x82013098;
constexpr uint32_t kRepeatInterval = 0x8201309C;
constexpr uint32_t kAcceleratedLow = 0x820130A0;
constexpr uint32_t kAcceleratedHigh = 0x820130A4;
constexpr uint32_t kRateAbove = 0x820130A8;
constexpr uint32_t kRateSlope = 0x82009594;
constexpr uint32_t kExcessScale = 0x82013624;
constexpr uint32_t kDeadZone = 0x8201308C;
constexpr uint32_t kDeadZoneNegative = 0x82013628;
constexpr uint32_t kResponseScale = 0x8200F9A4;

// An entry's value, or the rest value when it did not fire this frame.
float FiredValue(const uint8_t* base, EntryRef e) {
  return kEvent.Load(base, e) != 0 ? kPrevious.Load(base, e) : F(base, kReleasedValue);
}

EntryRef CodeEntry(const uint8_t* base, ControlsRef controls, uint32_t code) {
  return Entry(controls, LoadU32(base, kInputCodeTable + 4 * code));
}

}  // namespace

// Repeat step: r3 = entry, f1 = value, f2 = time step, r6 = repeat enabled.
PPC_FUNC_IMPL(__imp__sub_82108770) {
  const EntryRef e(ctx.r3.u32);
  const float v = static_cast<float>(ctx.f1.f64);
  const float dt = static_cast<float>(ctx.f2.f64);
  const bool repeat = ctx.r6.u32 != 0;
  const float av = std::fabs(v);
  kEvent.Store(base, e, 0);
  if (kHeld.Load(base, e) == 0) {
    const float press = F(base, kPressThreshold);
    if (std::fabs(kPrevious.Load(base, e)) < press && av >= press) {
      kEvent.Store(base, e, 1);
      kHeld.Store(base, e, 1);
      kRepeatTimer.Store(base, e, F(base, kFirstDelay));
    }
  } else if (av <= F(base, kReleaseThreshold)) {
    kHeld.Store(base, e, 0);
  } else if (repeat) {
    float timer = kRepeatTimer.Load(base, e);
    const float low = F(base, kAcceleratedLow);
    if (av <= low) {
      timer = timer - dt;
    } else if (av < F(base, kAcceleratedHigh)) {
      const float excess = (av - low) * F(base, kExcessScale);
      const float rate = F(base, kFullyPressed) + F(base, kRateSlope) * excess;
      timer = timer - dt * rate;
    } else {
      timer = timer - dt * F(base, kRateAbove);
    }
    kRepeatTimer.Store(base, e, timer);
    const float zero = F(base, kReleasedValue);
    if (timer < zero) {
      kEvent.Store(base, e, 1);
      timer = timer + F(base, kRepeatInterval);
      if (timer < zero) timer = zero;
      kRepeatTimer.Store(base, e, timer);
    }
  }
  kPrevious.Store(base, e, v);
}

// Direction test: r3 = controls record, r4 = axis (0 first, else second), r5 = code 0..3.
PPC_FUNC_IMPL(__imp__sub_821088B8) {
  const ControlsRef controls(ctx.r3.u32);
  const bool first = ctx.r4.u32 == 0;
  const uint32_t code = ctx.r5.u32;
  const float rest = F(base, kReleasedValue);
  float a = FiredValue(base, Entry(controls, 24));
  float b = FiredValue(base, Entry(controls, 25));
  if (std::fabs(a) <= std::fabs(b)) {
    a = rest;
  } else {
    b = rest;
  }
  const float x = first ? a : b;
  const float positive = FiredValue(base, CodeEntry(base, controls, first ? 1 : 2));
  const float negative = FiredValue(base, CodeEntry(base, controls, first ? 0 : 3));
  float d = positive - negative;
  const float edge = F(base, kDeadZone);
  const float scale = F(base, kResponseScale);
  if (x < F(base, kDeadZoneNegative)) {
    const float s = (x + edge) * scale;
    d = d - s * s;
  } else if (x > edge) {
    const float s = (x - edge) * scale;
    d = d + s * s;
  }
  if (d > F(base, kFullyPressed)) {
    d = F(base, kFullyPressed);
  } else if (d < F(base, kLowerClamp)) {
    d = F(base, kLowerClamp);
  }
  const bool negative_direction = first ? code == 0 : code == 3;
  ctx.r3.u64 = (negative_direction ? d < rest : d > rest) ? 1 : 0;
}

// Consume: r3 = controls record, r4 = code. The held flag of the code's entry is cleared.
PPC_FUNC_IMPL(__imp__sub_82108A60) {
  kHeld.Store(base, CodeEntry(base, ControlsRef(ctx.r3.u32), ctx.r4.u32), 0);
}
