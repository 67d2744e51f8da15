// The game step timer: how many fixed logic steps the race loop runs this frame. Real time from
// the performance counter is accumulated; time ahead of the steps already counted by more than
// the threshold earns catch-up steps, never more than the maximum per frame.
#include <cstdint>

#include "game/core/services/step_timer.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {
constexpr int32_t kModeBaseOnly = 0;
constexpr int32_t kModeKeepExcess = 2;

// 64-bit arithmetic that wraps as the guest's does.
int64_t Add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
}  // namespace

// Resets the running totals and the mode; the next step call only takes the time.
PPC_FUNC_IMPL(__imp__sub_82363E38) {
  using namespace step_timer;
  const rex::GuestRef<main_game::StepTimerRecord> timer(ctx.r3.u32);
  kMode.Store(base, timer, 0);
  kLastCounter.Store(base, timer, 0);
  kAccumulated.Store(base, timer, 0);
  kGrantedSteps.Store(base, timer, 0);
  kCountedSteps.Store(base, timer, 0);
  kExtraStepRequest.Store(base, timer, 0);
}

// r3 = timer, r4 = mode, r5 = paused flag (low byte).
PPC_FUNC_IMPL(__imp__sub_82363E58) {
  using namespace step_timer;
  const rex::GuestRef<main_game::StepTimerRecord> timer(ctx.r3.u32);
  kMode.Store(base, timer, ctx.r4.s32);
  kPaused.Store(base, timer, ctx.r5.u8);
}

// r3 = timer, r4 = base step count, r5 = maximum; answers the steps to run this frame.
PPC_FUNC_IMPL(__imp__sub_82363E68) {
  using namespace step_timer;
  const rex::GuestRef<main_game::StepTimerRecord> timer(ctx.r3.u32);
  const int32_t base_steps = ctx.r4.s32;
  const int32_t max_steps = ctx.r5.s32;

  int64_t now = 0;
  {
    rex::ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t counter = frame.local();
    rex::ppc::Call(ctx, base, sub_825B01B8, counter);
    now = static_cast<int64_t>(rex::LoadU64(base, counter));
  }

  const bool paused = kPaused.Load(base, timer) != 0;
  int64_t leftover = -1;
  if (!paused) {
    const int32_t total =
        static_cast<int32_t>(Add(kCountedSteps.Load(base, timer), kGrantedSteps.Load(base, timer)));
    kCountedSteps.Store(base, timer, total);
    if (total < 1) {
      kGrantedSteps.Store(base, timer, base_steps);
      kLastCounter.Store(base, timer, static_cast<uint64_t>(now));
      ctx.r3.s64 = base_steps;
      return;
    }
    const int64_t accumulated = Add(kAccumulated.Load(base, timer),
                                    Sub(now, static_cast<int64_t>(kLastCounter.Load(base, timer))));
    kAccumulated.Store(base, timer, accumulated);
    leftover = Sub(accumulated, Mul(kStepLength.Load(base, timer), total));
  }
  kLastCounter.Store(base, timer, static_cast<uint64_t>(now));

  const int64_t step = kStepLength.Load(base, timer);
  const int64_t threshold = kCatchUpThreshold.Load(base, timer);
  int32_t grant = base_steps;
  if (leftover > threshold) {
    const int64_t extra = rex::ppc::DivS64(Sub(Add(Sub(leftover, threshold), step), 1), step);
    grant = static_cast<int32_t>(static_cast<uint32_t>(base_steps) + static_cast<uint32_t>(extra));
  }
  const int32_t mode = kMode.Load(base, timer);
  if (grant > max_steps) {
    grant = max_steps;
    if (mode != kModeKeepExcess && !paused) {
      const int64_t kept = Sub(kAccumulated.Load(base, timer), leftover);
      const int32_t cut = static_cast<int32_t>(static_cast<uint32_t>(max_steps) -
                                               static_cast<uint32_t>(base_steps));
      kAccumulated.Store(base, timer, Add(kept, Mul(step, cut)));
    }
  }
  if (!paused) kGrantedSteps.Store(base, timer, grant);
  if (mode == kModeBaseOnly) grant = base_steps;

  const int32_t request = kExtraStepRequest.Load(base, timer);
  if (request >= 1 && grant == base_steps) {
    const int32_t room =
        static_cast<int32_t>(static_cast<uint32_t>(max_steps) - static_cast<uint32_t>(base_steps));
    const int32_t n = request < room ? request : room;
    grant = static_cast<int32_t>(static_cast<uint32_t>(grant) + static_cast<uint32_t>(n));
    kAccumulated.Store(base, timer, Add(kAccumulated.Load(base, timer), Mul(step, n)));
  }
  kExtraStepRequest.Store(base, timer, 0);
  ctx.r3.s64 = grant;
}
