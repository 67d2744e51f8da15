// The step timer's lengths, the global tick counter, and tick timers: set-up, requested step
// size, whole rate and the update that turns counted ticks into time.
#include <cmath>
#include <cstdint>

#include "game/core/services/step_timer.h"
#include "game/core/services/tick_timer.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kZero = 0x82000B30;          // float
constexpr uint32_t kUnit = 0x82000B34;          // float
constexpr uint32_t kRounding = 0x820063D4;      // float, added with the sign of the quotient
constexpr uint32_t kLengthFactor = 0x8200FDBC;  // float

// One length in performance-counter ticks: length × frequency × factor in single precision.
int64_t CounterTicks(PPCContext& ctx, uint8_t* base, float length) {
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t frequency = frame.local();
  rex::ppc::Call(ctx, base, sub_825AF8E8, frequency);
  const double f = static_cast<double>(static_cast<int64_t>(rex::LoadU64(base, frequency)));
  const float scaled = static_cast<float>(static_cast<double>(length) * f);
  const float ticks = scaled * rex::LoadF32(base, kLengthFactor);
  return rex::ppc::TruncToS64(ticks);
}

}  // namespace

// Step timer lengths: r3 = `StepTimerRecord`, f1 = step length, f2 = second length.
PPC_FUNC_IMPL(__imp__sub_82363D80) {
  using namespace step_timer;
  const rex::GuestRef<main_game::StepTimerRecord> timer(ctx.r3.u32);
  const float step = static_cast<float>(ctx.f1.f64);
  const float second = static_cast<float>(ctx.f2.f64);
  kStepLength.Store(base, timer, CounterTicks(ctx, base, step));
  kCountedSteps.Store(base, timer, -1);
  kExtraStepRequest.Store(base, timer, 0);
  kCatchUpThreshold.Store(base, timer, CounterTicks(ctx, base, second));
}

// Advances the global tick counter by one fixed step.
PPC_FUNC_IMPL(__imp__sub_82363C10) {
  rex::StoreU32(base, kGlobalTickCounter, rex::LoadU32(base, kGlobalTickCounter) + 1);
}

// Sets up a tick timer (r3): stopped, one tick per step, counting from the current counter.
// r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82363C80) {
  TickTimer& t = *rex::GuestRef<TickTimer>(ctx.r3.u32).get(base);
  const float scale = rex::LoadF32(base, kDefaultTickScale);
  t.scale = scale;
  t.last_counter = 0;
  t.counted = 0;
  t.stopped_ticks = 0;
  t.steps = 0;
  t.partial_ticks = 0;
  t.base_counter = rex::LoadU32(base, kGlobalTickCounter);
  t.ticks_per_step = 1;
  t.second_scale = scale;
  t.result = rex::LoadF32(base, kZero);
  t.requested_ticks_per_step = 1;
  t.running = 0;
  ctx.r3.u64 = 1;
}

// Requests a step size (r4 ticks per step) for the tick timer r3; the next update applies it.
PPC_FUNC_IMPL(__imp__sub_82363CE0) {
  rex::GuestRef<TickTimer>(ctx.r3.u32).get(base)->requested_ticks_per_step = ctx.r4.s32;
}

// The whole rate of a tick timer (r3): unit / scale, rounded away from zero by the image's
// rounding constant, as a saturating 32-bit integer.
PPC_FUNC_IMPL(__imp__sub_82363BC0) {
  const TickTimer& t = *rex::GuestRef<TickTimer>(ctx.r3.u32).get(base);
  const float q = rex::LoadF32(base, kUnit) / static_cast<float>(t.scale);
  const float rounded = q + std::copysign(rex::LoadF32(base, kRounding), q);
  ctx.r3.u64 = static_cast<uint32_t>(rex::ppc::TruncToS32(rounded));
}

// Tick timer update: r3 = `TickTimer`. Counts the ticks since the last update as stopped ticks or
// as whole steps and a remainder, and answers (f1, also stored at +36) the running time.
PPC_FUNC_IMPL(__imp__sub_8236BE50) {
  const rex::GuestRef<TickTimer> timer(ctx.r3.u32);
  TickTimer& t = *timer.get(base);
  uint32_t counter = rex::LoadU32(base, kGlobalTickCounter);
  if (counter != t.last_counter) {
    if (t.requested_ticks_per_step != t.ticks_per_step) {
      rex::ppc::Call(ctx, base, sub_82363CE8, timer);
      counter = rex::LoadU32(base, kGlobalTickCounter);
    }
    const int32_t elapsed = static_cast<int32_t>(counter - t.base_counter);
    t.last_counter = counter;
    const int32_t fresh = elapsed - t.counted;
    if (fresh > 0) {
      const int32_t per_step = t.ticks_per_step;
      if (!t.running) {
        t.stopped_ticks = t.stopped_ticks + fresh;
      } else if (per_step == 1) {
        t.steps = t.steps + fresh;
      } else {
        const int32_t whole = rex::ppc::DivS32(fresh, per_step);
        t.steps = t.steps + whole;
        t.partial_ticks = t.partial_ticks + (fresh - whole * per_step);
        if (t.partial_ticks > per_step) {
          const int32_t carry = rex::ppc::DivS32(t.partial_ticks, per_step);
          t.steps = t.steps + carry;
          t.partial_ticks = t.partial_ticks - carry * per_step;
        }
      }
    }
    t.counted = elapsed;
  }
  const float scale = t.scale;
  const float per_tick = scale / static_cast<float>(static_cast<int32_t>(t.ticks_per_step));
  const float whole = static_cast<float>(static_cast<int32_t>(t.steps)) * scale;
  const float result =
      std::fmaf(static_cast<float>(static_cast<int32_t>(t.partial_ticks)), per_tick, whole);
  t.result = result;
  ctx.f1.f64 = result;
}
