// The composite emitter: one compound effect from four layers of the velocity emitter
// (effect types 13 to 16) and one segment layer, then the generator advanced by the effect's
// intensity.
#include "game/image_constants.h"
#include "game/world/effects/particle_emission.h"
#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kFirstLayersScale = 0x8200F9A4;
constexpr uint32_t kLastLayersScale = 0x8200F9B4;
constexpr uint32_t kSegmentLayerScale = 0x8200FDC0;
constexpr uint32_t kSegmentKind = 1;
// Generator steps of one intensity unit of the tail: two box draws of three lanes, one of
// four and two single steps.
constexpr uint32_t kTailSteps = 12;

}  // namespace

// r3 = render state, r4 = position, r5 = direction, r6 = velocity, r7 = normal, r8 = passed to
// the velocity layers, r10 = parameter pair, f1 = intensity, f2 = passed to the segment layer;
// ninth (a byte): the velocity layers' table-rate flag.
PPC_FUNC_IMPL(__imp__sub_820B3600) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t position = ctx.r4.u32, direction = ctx.r5.u32, velocity = ctx.r6.u32;
  const uint32_t normal = ctx.r7.u32;
  const uint64_t passed_r8 = ctx.r8.u64;
  const uint32_t pair = ctx.r10.u32;
  const float intensity = static_cast<float>(ctx.f1.f64);
  const double segment_f2 = ctx.f2.f64;
  const uint8_t table_rate = LoadU8(base, ctx.r1.u32 + 0x57);

  const double one = LoadF32(base, image::kOneFloat);
  struct Layer {
    uint32_t type, scale;
  };
  const Layer layers[] = {{13, kFirstLayersScale},
                          {14, kFirstLayersScale},
                          {15, kLastLayersScale},
                          {16, kLastLayersScale}};
  for (const Layer& layer : layers) {
    const float rate = intensity * LoadF32(base, layer.scale);
    // r8 and r10 travel unchanged in the registers the float arguments leave free.
    ctx.r8.u64 = passed_r8;
    ctx.r10.u64 = pair;
    ppc::Call(ctx, base, sub_820B1C70, state, position, direction, velocity, layer.type,
              double{rate}, pair, one, 0u, uint8_t{0}, table_rate);
  }
  const float segment_rate = intensity * LoadF32(base, kSegmentLayerScale);
  ppc::Call(ctx, base, sub_820B31D0, state, position, direction, velocity, 0u, normal, kSegmentKind,
            double{segment_rate}, segment_f2);

  const auto random = kEffectRandom.In(state);
  world_random::StepRandom(base, random);
  const int32_t n = ppc::TruncToS32(intensity);
  for (int32_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < kTailSteps; ++k) world_random::StepRandom(base, random);
    ppc::Call(ctx, base, sub_8212BB98);
  }
}
