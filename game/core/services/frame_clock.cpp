// Frame-rate globals and the frame clock: set-up from the chosen frame rate and the change of
// the number of subdivisions per frame.
#include <cstdint>

#include "game/core/services/tick_timer.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

namespace {
constexpr uint32_t kFrameMilliseconds = 0x82D2A9DC;  // s32
constexpr uint32_t kZero = 0x82000B30;               // float, first step per subdivision
constexpr uint32_t kUnit = 0x82000B34;               // float, numerator of the frame duration
}  // namespace

// r3 = frame rate: milliseconds per frame, frame duration, and a fresh tick counter. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82363B40) {
  const int32_t rate = ctx.r3.s32;
  rex::StoreU32(base, kGlobalTickCounter, 0);
  rex::StoreU32(base, kFrameMilliseconds, static_cast<uint32_t>(rex::ppc::DivS32(1000, rate)));
  rex::StoreF32(base, kDefaultTickScale, rex::LoadF32(base, kUnit) / static_cast<float>(rate));
  ctx.r3.u64 = 1;
}

// r3 = address of a float, r4 = count: stores the duration of one of count parts. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82363B90) {
  const uint32_t out = ctx.r3.u32;
  const int32_t count = ctx.r4.s32;
  rex::StoreF32(base, out, rex::LoadF32(base, kUnit) / static_cast<float>(count));
  ctx.r3.u64 = 1;
}

// Initialises a frame clock (r3) from the frame-rate globals: one subdivision, nothing counted,
// not paused. Answers the record.
PPC_FUNC_IMPL(__imp__sub_82363C28) {
  const uint32_t clock = ctx.r3.u32;
  TickTimer& t = *rex::GuestRef<TickTimer>(clock).get(base);
  t.scale = rex::LoadF32(base, kDefaultTickScale);
  t.last_counter = 0;
  t.counted = 0;
  t.stopped_ticks = 0;
  t.steps = 0;
  t.partial_ticks = 0;
  const float zero = rex::LoadF32(base, kZero);
  t.second_scale = zero;
  t.result = zero;
  t.ticks_per_step = 1;
  t.requested_ticks_per_step = 1;
  t.running = 0;
  t.base_counter = rex::LoadU32(base, kGlobalTickCounter);
  ctx.r3.u64 = clock;
}

// Switches a frame clock (r3) to its requested number of subdivisions: back to one rounds a
// frame more than half through up to a whole one; otherwise the count is rescaled, rounding up.
PPC_FUNC_IMPL(__imp__sub_82363CE8) {
  const uint32_t clock = ctx.r3.u32;
  TickTimer& t = *rex::GuestRef<TickTimer>(clock).get(base);
  const int32_t old_count = t.ticks_per_step;
  const int32_t new_count = t.requested_ticks_per_step;
  const int32_t partial = t.partial_ticks;
  if (new_count == 1) {
    if (partial > old_count / 2) t.steps = static_cast<int32_t>(static_cast<uint32_t>(t.steps) + 1);
    t.partial_ticks = 0;
  } else {
    const uint32_t scaled = static_cast<uint32_t>(partial) * static_cast<uint32_t>(new_count) +
                            static_cast<uint32_t>(old_count) - 1;
    t.partial_ticks = rex::ppc::DivS32(static_cast<int32_t>(scaled), old_count);
  }
  t.ticks_per_step = new_count;
  t.second_scale = static_cast<float>(t.scale) / static_cast<float>(new_count);
  ctx.r3.u64 = clock;
}
