// The tick service's waits, timed-callback registration, rate query and stop. The timer thread
// advances the tick counter and the callback clock; waits on the main thread keep the timed
// callbacks running while they yield.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kTimerRecord = 0x826A1C10;  // handle, -, due time (s64, 100 ns, negative)
constexpr uint32_t kTimerRecordSize = 16;
constexpr uint32_t kDueTime = 0x826A1C18;
constexpr uint32_t kTargetTick = 0x82D39654;
constexpr uint32_t kReferenceTick = 0x82D39658;
constexpr uint32_t kTickRate = 0x82D3967C;
constexpr uint32_t kTickCounter = 0x82D39680;
constexpr uint32_t kCallbackClock = 0x82D39684;
constexpr uint32_t kFreeEntrySkip = 0x82D39688;
constexpr uint32_t kTimedCallbacks = 0x82D39690;
constexpr uint32_t kTimedCallbackCount = 16;
constexpr uint32_t kTimedCallbackSize = 20;
constexpr uint32_t kEntryCallback = 0;
constexpr uint32_t kEntryArgument = 4;
constexpr uint32_t kEntryPeriod = 8;
constexpr uint32_t kEntryDue = 12;
constexpr uint32_t kEntryBusy = 16;

int32_t Counter(uint8_t* base) { return static_cast<int32_t>(rex::LoadU32(base, kTickCounter)); }

// Runs the timed callbacks and yields until the tick counter has passed the target (compared by
// signed difference, which survives the counter's wrap-around).
void PumpUntil(PPCContext& ctx, uint8_t* base, int32_t target) {
  while (static_cast<int32_t>(static_cast<uint32_t>(Counter(base)) -
                              static_cast<uint32_t>(target)) < 0) {
    rex::ppc::Call(ctx, base, sub_824245B8);
    rex::ppc::Call(ctx, base, sub_82423A90, 0u);
  }
}

}  // namespace

// Restarts the tick count at 0 and takes it as the reference and target tick.
PPC_FUNC_IMPL(__imp__sub_82424288) {
  rex::StoreU32(base, kTickCounter, 0);
  const uint32_t now = rex::LoadU32(base, kTickCounter);
  rex::StoreU32(base, kReferenceTick, now);
  rex::StoreU32(base, kTargetTick, now);
}

// Target tick = counter + r3.
PPC_FUNC_IMPL(__imp__sub_824242B0) {
  rex::StoreU32(base, kTargetTick, rex::LoadU32(base, kTickCounter) + ctx.r3.u32);
}

// Waits, running the timed callbacks, until the counter has reached the target tick.
PPC_FUNC_IMPL(__imp__sub_82424360) {
  while (Counter(base) < static_cast<int32_t>(rex::LoadU32(base, kTargetTick))) {
    rex::ppc::Call(ctx, base, sub_824245B8);
    rex::ppc::Call(ctx, base, sub_82423A90, 0u);
  }
}

// Waits r3 further ticks, running the timed callbacks.
PPC_FUNC_IMPL(__imp__sub_824242F0) {
  const uint32_t target = rex::LoadU32(base, kTickCounter) + ctx.r3.u32;
  rex::StoreU32(base, kTargetTick, target);
  PumpUntil(ctx, base, static_cast<int32_t>(target));
}

// The tick rate; 0 while the service is not running.
PPC_FUNC_IMPL(__imp__sub_82424350) { ctx.r3.u64 = rex::LoadU32(base, kTickRate); }

// Registers a timed callback: r3 = callback, r4 = period in ticks (-1: every pump, 0: every
// tick), r5 = delay in ticks, r6 = argument. A callback already registered is updated. With all
// entries holding other callbacks nothing is registered.
PPC_FUNC_IMPL(__imp__sub_824243B8) {
  const uint32_t callback = ctx.r3.u32;
  int32_t period = ctx.r4.s32;
  const uint32_t delay = ctx.r5.u32;
  const uint32_t argument = ctx.r6.u32;
  if (period == -1) {
    period = 0;
  } else if (period == 0) {
    period = 1;
  }
  uint32_t same = 0;
  uint32_t free_entry = 0;
  uint32_t skip = rex::LoadU32(base, kFreeEntrySkip);
  for (uint32_t i = 0; i < kTimedCallbackCount; ++i) {
    const uint32_t entry = kTimedCallbacks + kTimedCallbackSize * i;
    const uint32_t held = rex::LoadU32(base, entry + kEntryCallback);
    if (held == callback) {
      same = entry;
    } else if (held == 0 && free_entry == 0) {
      if (skip == 0) {
        free_entry = entry;
      } else {
        --skip;
      }
    }
  }
  const uint32_t entry = same != 0 ? same : free_entry;
  if (entry == 0) return;
  rex::StoreU32(base, entry + kEntryCallback, callback);
  rex::StoreU32(base, entry + kEntryArgument, argument);
  rex::StoreU32(base, entry + kEntryPeriod, static_cast<uint32_t>(period));
  rex::StoreU32(base, entry + kEntryDue, rex::LoadU32(base, kCallbackClock) + delay);
  rex::StoreU32(base, entry + kEntryBusy, 0);
}

// Stops the tick service: asks the timer thread to end, waits until it has, and closes the timer.
PPC_FUNC_IMPL(__imp__sub_824241D8) {
  rex::StoreU64(base, kDueTime, 0);
  while (rex::LoadU32(base, kTickRate) != 0) rex::ppc::Call(ctx, base, sub_82423A90, 1u);
  rex::ppc::Call(ctx, base, sub_825AED30, rex::LoadU32(base, kTimerRecord));
  for (uint32_t o = 0; o < kTimerRecordSize; o += 4) rex::StoreU32(base, kTimerRecord + o, 0);
  rex::StoreU32(base, kTimerRecord, 0xFFFFFFFF);
}
