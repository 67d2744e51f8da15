// One-shot event bits of a simulation object consumed during the world draw: the element effect,
// the flagged effects, the hit event with its colour blend, sound and vibration, the whole-object
// burst and the pending sub-events; then the two per-object effect routines.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kObjectVelocity = 176, kObjectShape = 464, kObjectSub = 516, kObjectMode = 624,
                   kObjectInstance = 2660, kObjectEvents = 2664, kObjectBlend = 4516,
                   kObjectColour = 6916, kObjectPlayer = 14720, kObjectKind = 19632,
                   kObjectLastEvent = 24228;
constexpr uint32_t kEventBits = 12893, kElementBits = 12894, kPending = 12895;
constexpr uint32_t kEventIntensity = 2668, kFinalValue = 12968;
constexpr uint32_t kSoundGate = 13640;

constexpr uint32_t kBaseColour = 0x825E6A10, kColourTable = 0x825E6A20;
constexpr uint32_t kEffectRecord = 0x8281E420;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRecentWindow = 0x8200ED80;
constexpr uint32_t kFlowMode = 0x828BA56F;
constexpr uint32_t kAudioManager = 0x8267E5F0;
constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kRequestClass = 0x8200FD6C, kRequestText = 0x8200ED6C;
constexpr uint32_t kSoundRequestSize = 112;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

uint32_t SoundFor(int8_t mode, uint32_t kind) {
  if (mode >= 1 && mode <= 3) return 27;
  if (kind == 3 || kind == 4 || kind == 5 || kind == 11) return 29;
  return kind == 2 ? 28 : 27;
}

}  // namespace

// r3 = effects set, r4 = simulation object, r5 = weight pair.
PPC_FUNC_IMPL(__imp__sub_820DFDA8) {
  const uint32_t set = ctx.r3.u32, object = ctx.r4.u32, weights = ctx.r5.u32;
  const uint32_t events = LoadU32(base, object + kObjectEvents);
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);

  const uint8_t elements = LoadU8(base, events + kElementBits);
  if (elements != 0 && (elements & 0x0F) != 0) {
    const float d = F(base, 0x8200DB74) - F(base, LoadU32(base, object + kObjectInstance) + 148);
    if (d > F(base, 0x8200F9D8)) {
      const float x = c1 - d * F(base, 0x82010F20);
      ppc::Call(ctx, base, sub_820C9AE8, set, object, weights, weights, c1 - x * x);
    }
  }

  const uint32_t bits_at = events + kEventBits;
  if (LoadU8(base, bits_at) != 0) {
    if (LoadU8(base, bits_at) & 0x06) {
      ppc::Call(ctx, base, sub_820CB148, set, object, LoadU64(base, weights));
    }
    if (LoadU8(base, bits_at) & 0x08) {
      const int8_t mode = static_cast<int8_t>(LoadU8(base, object + kObjectMode));
      bool recent = false;
      uint32_t colour = 0;
      if (mode == 1) {
        recent = F(base, kWorldClock) - F(base, object + kObjectLastEvent) < F(base, kRecentWindow);
        colour = LoadU32(base, object + kObjectColour);
      }
      ppc::GuestStackFrame frame(ctx, base, 48 + kSoundRequestSize + 16);
      const uint32_t shape = frame.local(0), motion = frame.local(32);
      for (uint32_t k = 0; k < 32; k += 4) {
        StoreU32(base, shape + k, LoadU32(base, object + kObjectShape + k));
      }
      const Vec3f v = LoadVec3(base, object + kObjectVelocity);
      StoreVec3(base, motion, {v.x, c0, v.z});
      const float blend = F(base, object + kObjectBlend);
      ppc::Call(ctx, base, sub_820CDD50, kEffectRecord, LoadU32(base, object + kObjectSub), shape,
                motion, 0u, 0u, recent ? 1u : 0u, object, F(base, events + kEventIntensity), blend);
      if (recent) {
        for (uint32_t k = 0; k < 16; k += 4) {
          const float b = F(base, kBaseColour + k);
          const float c = F(base, kColourTable + 16 * colour + k);
          StoreF32(base, set + world_render::kBlendColour + k, b + (c - b) * blend);
        }
      }
      StoreU8(base, bits_at, LoadU8(base, bits_at) & ~0x08);
      const PlayerRef player(LoadU32(base, object + kObjectPlayer));
      const bool muted = LoadU8(base, kFlowMode) != 0 && mode == 1 &&
                         !(F(base, player.address() + kSoundGate) > c0);
      if (!muted && !recent) {
        const uint32_t request = frame.local(48), id = frame.local(48 + kSoundRequestSize);
        StoreU32(base, request, kRequestClass);
        StoreU32(base, request + 0x20, kRequestText);
        StoreU8(base, request + 0x2C, 0);
        StoreU32(base, request + 0x30, kRequestText);
        StoreU8(base, request + 0x3C, 0);
        if (mode >= 1 && mode <= 6) {
          StoreU32(base, id, SoundFor(mode, LoadU32(base, object + kObjectKind)));
          ppc::Call(ctx, base, sub_822BC1D0, request, id, object, blend);
        }
        ppc::Call(ctx, base, sub_822C8720, kAudioManager, request);
      }
      if (mode == 1) {
        const int8_t view = static_cast<int8_t>(kViewIndex.Load(base, player) & 0xFF);
        ppc::Call(ctx, base, sub_8210F560, kControllers, 1u, view, 0u, 0u, 0u, 0u, 0xFFFFu,
                  F(base, 0x825E7F94), c0, F(base, 0x825E7F98), F(base, 0x825E7F9C));
        ppc::Call(ctx, base, sub_8210F560, kControllers, 0u, view, 0u, 0u, 0u, 0u, 0xFFFFu,
                  F(base, 0x825E7FA0), c0, F(base, 0x825E7FA4), F(base, 0x82825DAC));
      }
    }
    if (LoadU8(base, bits_at) & 0x01) {
      StoreU8(base, bits_at, LoadU8(base, bits_at) & ~0x01);
      ppc::Call(ctx, base, sub_820DF810, set, object, weights);
    }
  }
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t pending = events + kPending + k;
    if ((LoadU8(base, pending) & 1) == 0) continue;
    StoreU8(base, pending, LoadU8(base, pending) & ~1);
    ppc::Call(ctx, base, sub_820C9710, set, object, k);
  }
  ppc::Call(ctx, base, sub_820B3C98, set, object, weights);
  ppc::Call(ctx, base, sub_820C9CC0, set, object, 0u, weights, c1, F(base, events + kFinalValue));
}
