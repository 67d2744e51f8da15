// Random vectors inside a box: each lane is its base plus its span times a unit draw of the
// caller's seeded generator, the draws landing in the lanes last to first.
#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_random;

namespace {

float Lane(const uint8_t* base, uint32_t box, uint32_t lane, float unit) {
  const float scaled = LoadF32(base, box + kBoxSpan + 4 * lane) * unit;
  return LoadF32(base, box + kBoxBase + 4 * lane) + scaled;
}

}  // namespace

// x, y, z from three draws; w is left. r3 = output, r4 = box, r5 = state.
PPC_FUNC_IMPL(__imp__sub_820B0758) {
  const uint32_t out = ctx.r3.u32, box = ctx.r4.u32;
  const GuestRef<RandomState> state(ctx.r5.u32);
  float unit[3];
  for (float& u : unit) u = UnitValue(base, StepRandom(base, state));
  for (uint32_t lane = 0; lane < 3; ++lane) {
    StoreF32(base, out + 4 * lane, Lane(base, box, lane, unit[2 - lane]));
  }
}

// All four lanes from four draws. The unit values pass through the output before the box is
// read. r3 = output, r4 = box, r5 = state.
PPC_FUNC_IMPL(__imp__sub_820B08A0) {
  const uint32_t out = ctx.r3.u32, box = ctx.r4.u32;
  const GuestRef<RandomState> state(ctx.r5.u32);
  for (uint32_t i = 0; i < 4; ++i) {
    StoreF32(base, out + 4 * (3 - i), UnitValue(base, StepRandom(base, state)));
  }
  for (uint32_t lane = 0; lane < 4; ++lane) {
    StoreF32(base, out + 4 * lane, Lane(base, box, lane, LoadF32(base, out + 4 * lane)));
  }
}
