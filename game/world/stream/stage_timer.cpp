// The stage timer's update: the new value, and the stage moved to the highest threshold reached
// unless the last stage was already reached.
#include "game/world/stream/stage_timer.h"

#include "rex/memory/field.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace stage_timer;

// r3 = timer, f1 = new value.
PPC_FUNC_IMPL(__imp__sub_820B8000) {
  StageTimer& t = *GuestRef<StageTimer>(ctx.r3.u32).get(base);
  const float value = static_cast<float>(ctx.f1.f64);
  const int32_t n = t.threshold_count;
  const int32_t stage = t.stage;
  t.previous_value.stored = t.value.stored;
  t.value = value;
  t.source_value = LoadF32(base, t.source + kSourceValueField);
  if (stage >= n - 1 || n == 0) return;
  const uint32_t table = t.thresholds;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (LoadF32(base, table + 4 * static_cast<uint32_t>(i)) <= value) {
      t.previous_stage = static_cast<int8_t>(stage);
      t.stage = static_cast<int8_t>(i);
      return;
    }
  }
}
