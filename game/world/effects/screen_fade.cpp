// The screen fade: a full-screen overlay whose opacity ramps over a duration (a white flash, a
// fade into and out of colour A, a fade out of colour B), with the transition sound at the
// fade's quiet end.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

using FadeRef = GuestRef<ScreenFadeRecord>;

constexpr uint32_t kDefaultDuration = 0x82002C04;  // also the flash's opacity scale
constexpr uint32_t kFlashSplit = 0x820063D4;
constexpr uint32_t kSoundWindow = 0x820063D8;
constexpr uint32_t kGreen = 0x8200FDF4;
constexpr uint32_t kSlope = 0x82009594;  // also a colour component
constexpr uint32_t kTransitionSound = 0x826823C0;
constexpr uint32_t kGameFrameTime = 0x8284663C;
constexpr uint32_t kRenderContext = 0x82923170;
constexpr uint32_t kFadeDrawState = 1;

enum FadeMode : uint32_t { kIdle = 0, kFlash = 1, kOutOfA = 2, kIntoA = 3, kOutOfB = 4 };

// Puts a fade into an idle record and fires the transition sound; a running fade is kept.
// chain: the chain byte, or -1 to leave it.
void Start(PPCContext& ctx, uint8_t* base, FadeRef fade, uint32_t mode, float duration, int chain) {
  if (kFadeMode.Load(base, fade) != kIdle) return;
  kFadeMode.Store(base, fade, mode);
  kFadeElapsed.Store(base, fade, LoadF32(base, image::kZeroFloat));
  kFadeDuration.Store(base, fade, duration);
  if (chain >= 0) kFadeChain.Store(base, fade, static_cast<uint8_t>(chain));
  ppc::Call(ctx, base, sub_822CABE8, kTransitionSound);
}

float Cube(float x) { return (x * x) * x; }

}  // namespace

// A fade of the default duration: into colour A when r4 is set, else out of it.
// r3 = fade record, r4 = direction.
PPC_FUNC_IMPL(__imp__sub_820B4A68) {
  const FadeRef fade(ctx.r3.u32);
  const uint32_t mode = ctx.r4.u8 != 0 ? kIntoA : kOutOfA;
  Start(ctx, base, fade, mode, LoadF32(base, kDefaultDuration), 0);
}

// A fade of duration f1: into colour A when r5 is set, else out of it.
// r3 = fade record, r5 = direction, f1 = duration.
PPC_FUNC_IMPL(__imp__sub_820B4AD0) {
  const FadeRef fade(ctx.r3.u32);
  const uint32_t mode = ctx.r5.u8 != 0 ? kIntoA : kOutOfA;
  Start(ctx, base, fade, mode, static_cast<float>(ctx.f1.f64), 0);
}

// Into colour A and out again, each of duration f1. r3 = fade record, f1 = duration.
PPC_FUNC_IMPL(__imp__sub_820B4B30) {
  Start(ctx, base, FadeRef(ctx.r3.u32), kIntoA, static_cast<float>(ctx.f1.f64), 1);
}

// Out of colour B, of the default duration. r3 = fade record.
PPC_FUNC_IMPL(__imp__sub_820B4B78) {
  Start(ctx, base, FadeRef(ctx.r3.u32), kOutOfB, LoadF32(base, kDefaultDuration), -1);
}

// Empty entries between the starters.
PPC_FUNC_IMPL(__imp__sub_820B4ACC) {}
PPC_FUNC_IMPL(__imp__sub_820B4B2C) {}
PPC_FUNC_IMPL(__imp__sub_820B4B74) {}
PPC_FUNC_IMPL(__imp__sub_820B4BBC) {}

// Per frame: advances the fade, draws the overlay (at most once) and ends or chains the fade.
// r3 = fade record.
PPC_FUNC_IMPL(__imp__sub_820B4BC0) {
  const FadeRef fade(ctx.r3.u32);
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kGameFrameTime).f32();
  kFadeElapsed.Store(base, fade, kFadeElapsed.Load(base, fade) + dt);

  const float full = LoadF32(base, image::kOneFloat);
  const float ended = LoadF32(base, image::kZeroFloat);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t colour = frame.local(0);
  auto sound = [&] { ppc::Call(ctx, base, sub_822CABE8, kTransitionSound); };
  auto draw = [&](float red, float green, float blue, float alpha) {
    StoreF32(base, colour, red);
    StoreF32(base, colour + 4, green);
    StoreF32(base, colour + 8, blue);
    StoreF32(base, colour + 12, alpha);
    ppc::Call(ctx, base, sub_82142CD8, kRenderContext, colour, kFadeDrawState);
  };
  // Opacity of a fade out: full within the sound window at its start, then falling as a cube.
  auto fade_out = [&] {
    const float elapsed = kFadeElapsed.Load(base, fade);
    const float duration = kFadeDuration.Load(base, fade);
    if (elapsed < LoadF32(base, kSoundWindow)) {
      sound();
      return full;
    }
    return Cube((full / duration) * (duration - elapsed));
  };

  const uint32_t mode = kFadeMode.Load(base, fade);
  if (mode == kFlash) {
    const float elapsed = kFadeElapsed.Load(base, fade);
    const float duration = kFadeDuration.Load(base, fade);
    const float t = elapsed / duration;
    const float split = LoadF32(base, kFlashSplit);
    const float slope = LoadF32(base, kSlope);
    float alpha;
    if (t < split) {
      sound();
      alpha = t * slope;
    } else {
      alpha = std::fmaf(-(t - split), slope, full);
    }
    if (elapsed >= duration) {
      alpha = ended;
      kFadeMode.Store(base, fade, kIdle);
    }
    draw(full, full, full, alpha * LoadF32(base, kDefaultDuration));
  } else if (mode == kOutOfA) {
    float alpha = fade_out();
    if (kFadeElapsed.Load(base, fade) >= kFadeDuration.Load(base, fade)) {
      alpha = ended;
      kFadeMode.Store(base, fade, kIdle);
      kFadeChain.Store(base, fade, 0);
    }
    draw(full, LoadF32(base, kGreen), LoadF32(base, kSlope), alpha);
  }

  const uint32_t later = kFadeMode.Load(base, fade);
  if (later == kIntoA) {
    const float elapsed = kFadeElapsed.Load(base, fade);
    const float duration = kFadeDuration.Load(base, fade);
    float alpha;
    if (duration - LoadF32(base, kSoundWindow) <= elapsed) {
      sound();
      alpha = full;
    } else {
      alpha = Cube(elapsed / duration);
    }
    if (elapsed >= duration) {
      if (kFadeChain.Load(base, fade) == 0) {
        alpha = ended;
        kFadeMode.Store(base, fade, kIdle);
      } else {
        kFadeElapsed.Store(base, fade, ended);
        alpha = full;
        kFadeMode.Store(base, fade, kOutOfA);
      }
    }
    draw(full, LoadF32(base, kGreen), LoadF32(base, kSlope), alpha);
  } else if (later == kOutOfB) {
    float alpha = fade_out();
    if (kFadeElapsed.Load(base, fade) >= kFadeDuration.Load(base, fade)) {
      alpha = ended;
      kFadeMode.Store(base, fade, kIdle);
    }
    draw(LoadF32(base, kSlope), LoadF32(base, kGreen), full, alpha);
  }
}
