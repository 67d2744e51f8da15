// Per-player interface drawing steps: the lighting passes over the world's particle groups and
// the full-screen tint that fades with a timed phase of the player's view.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// Light direction: entry i (the word below) of 80-byte entries.
constexpr uint32_t kLightEntries = 0x8281E380;
constexpr uint32_t kLightIndexWord = 0x8281E3F0;
constexpr uint32_t kLightEntrySize = 80;
// Colours of the lighting passes.
constexpr uint32_t kGroupColour = 0x763B0;
constexpr uint32_t kSecondGroupColour = 0x763C0;
constexpr uint32_t kGlowColour = 0x825E6A00;
constexpr uint32_t kFurtherGroups = 0x78A00;  // two more particle groups
constexpr uint32_t kPlainPassGroups = 40;
constexpr uint32_t kFullPassGroups = 38;
constexpr uint32_t kGlowGroup = 36, kSecondColourGroup = 35;
// Tint.
constexpr rex::Field<WorldRenderState, uint32_t> kTintMode{0x76434};
constexpr uint32_t kTintFrom = 0x825E1F74;    // W0; with the base colour lanes, the start
constexpr uint32_t kTintColour = 0x825E1F78;  // four floats
constexpr uint32_t kTintLevel = 0x825E1F88;
constexpr uint32_t kBaseColour = 0x827A7D5C;  // three floats
constexpr uint32_t kLevelHolderWord = 0x82923DF8, kLevel = 0x250;
constexpr uint32_t kViewMachines = 0x82873940, kViewMachineSize = 11920;
constexpr uint32_t kViewFlags = 0x2E50, kPhaseObjectWord = 0xBAC;
constexpr uint64_t kPhaseFlag = 0x800000;
constexpr uint32_t kFadeAtEnd = 0x8200ED18;      // f64
constexpr uint32_t kFadeBelowZero = 0x8200F9C0;  // f64
constexpr uint32_t kTintSound = 0x826823C0;
constexpr uint32_t kInterfaceContext = 0x82923170;

// Sets a group's shading from a colour and the negated light direction, and queues it.
void LightGroup(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t colour,
                uint32_t direction) {
  const uint32_t light = kLightEntries + kLightEntrySize * LoadU32(base, kLightIndexWord);
  for (uint32_t k = 0; k < 12; k += 4) StoreF32(base, direction + k, -LoadF32(base, light + k));
  ppc::Call(ctx, base, sub_8214D4E0, group, colour, direction);
  ppc::Call(ctx, base, sub_8214D878, group);
}

}  // namespace

// Plain lighting pass over groups 0 to 39. r3 = render state, r4 = shader-bind flag.
PPC_FUNC_IMPL(__imp__sub_820B13D0) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t flag = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t direction = frame.local(0);
  ppc::Call(ctx, base, sub_821631F0, 0u, flag);
  for (uint32_t i = 0; i < kPlainPassGroups; ++i) {
    LightGroup(ctx, base, ParticleGroupAt(state, i).address(), state + kGroupColour, direction);
  }
  ppc::Call(ctx, base, sub_821749D8);
}

// Full lighting pass: groups 0 to 37 (35 and 36 in colours of their own), then the two further
// groups in a pass of their own. r3 = render state, r4 = shader-bind flag.
PPC_FUNC_IMPL(__imp__sub_820B11F0) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t flag = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t direction = frame.local(0);
  ppc::Call(ctx, base, sub_821631F0, 1u, flag);
  for (uint32_t i = 0; i < kFullPassGroups; ++i) {
    const uint32_t colour = i == kGlowGroup           ? kGlowColour
                            : i == kSecondColourGroup ? state + kSecondGroupColour
                                                      : state + kGroupColour;
    LightGroup(ctx, base, ParticleGroupAt(state, i).address(), colour, direction);
  }
  ppc::Call(ctx, base, sub_821749D8);
  ppc::Call(ctx, base, sub_821631F0, 1u, flag);
  for (uint32_t j = 0; j < 2; ++j) {
    LightGroup(ctx, base, state + kFurtherGroups + kParticleGroupSize * j, state + kGroupColour,
               direction);
  }
  ppc::Call(ctx, base, sub_821749D8);
}

// Full-screen tint of player p, fading with the progress of the view's timed phase.
// r3 = render state, r4 = player slot.
PPC_FUNC_IMPL(__imp__sub_820B0F48) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32;
  const uint32_t mode = kTintMode.Load(base, state);
  if (mode == 0) return;

  float colour[4];
  for (uint32_t k = 0; k < 4; ++k) colour[k] = LoadF32(base, kTintColour + 4 * k);
  const float target = LoadF32(base, kTintLevel);
  const uint32_t level_at = LoadU32(base, kLevelHolderWord) + kLevel;
  float level = target;
  const uint32_t machine = kViewMachines + kViewMachineSize * player;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t fill = frame.local(0);
  if ((mode == 1 || mode == 2) && (LoadU64(base, machine + kViewFlags) & kPhaseFlag) != 0) {
    const float g =
        ppc::Call(ctx, base, sub_822E2F48, LoadU32(base, machine + kPhaseObjectWord)).f32();
    const float c1 = LoadF32(base, image::kOneFloat);
    double t1;
    if (mode == 1) {
      t1 = g - c1 >= 0.0f ? LoadF64(base, kFadeAtEnd) : g;
    } else {
      const float u = c1 - g;
      t1 = u - c1 >= 0.0f ? LoadF64(base, kFadeAtEnd) : u;
    }
    const double t = t1 >= 0.0 ? t1 : LoadF64(base, kFadeBelowZero);
    const float from[4] = {LoadF32(base, kTintFrom), LoadF32(base, kBaseColour),
                           LoadF32(base, kBaseColour + 4), LoadF32(base, kBaseColour + 8)};
    for (uint32_t k = 0; k < 4; ++k) {
      const float span = colour[k] - from[k];
      const float scaled = static_cast<float>(span * t);
      colour[k] = from[k] + scaled;
    }
    const float current = LoadF32(base, level_at);
    level = static_cast<float>(std::fma(static_cast<double>(target - current), t, current));
    if (mode == 1) ppc::Call(ctx, base, sub_822CABE8, kTintSound);
  }
  for (uint32_t k = 0; k < 4; ++k) StoreF32(base, fill + 4 * k, colour[k]);
  ppc::Call(ctx, base, sub_82142CD8, kInterfaceContext, fill, 0u);
  StoreF32(base, LoadU32(base, kLevelHolderWord) + kLevel, level);
}
