// Pseudo-random draws of the simulation: a scaled random value stored in an object from the shared
// simulation generator, and the random choice of an object's flag bit 0x02 from the generator of
// another object after the object's method has run.
#include <cmath>

#include "game/core/platform/containers.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Image constants.
constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kDrawOffset = 0x82000B34;
constexpr uint32_t kFirstFactor = 0x820063D4;
constexpr uint32_t kSecondFactor = 0x8202C4D4;
constexpr uint32_t kZero = 0x82000B30;
// The shared simulation generator.
constexpr uint32_t kSimulationRandom = 0x82CDFFD0;

// Object fields.
constexpr uint32_t kRandomValue = 1240;
constexpr uint32_t kOwnRandom = 304;
constexpr uint32_t kRestTime = 19652;
constexpr uint32_t kObjectFlags = 19664;

uint32_t Draw(uint8_t* base, uint32_t pair) {
  return containers::StepRandom(*GuestRef<containers::RandomWordPair>(pair).get(base));
}

}  // namespace

// r3 = object: stores (draw·scale + offset)·factor·factor at its +1240.
PPC_FUNC_IMPL(__imp__sub_82233A28) {
  const uint32_t object = ctx.r3.u32;
  const float x = static_cast<float>(Draw(base, kSimulationRandom));
  // A fused multiply-add: one rounding.
  float v = std::fmaf(x, LoadF32(base, kDrawScale), LoadF32(base, kDrawOffset));
  v = v * LoadF32(base, kFirstFactor);
  v = v * LoadF32(base, kSecondFactor);
  StoreF32(base, object + kRandomValue, v);
}

// r3 = owner of the generator (+304), r4 = object Q, r5 = argument for Q's method at +32.
PPC_FUNC_IMPL(__imp__sub_82237AA0) {
  const uint32_t owner = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t argument = ctx.r5.u32;
  ppc::CallVirtualOffset(ctx, base, object, 32, argument, 0u, 0u);
  StoreU32(base, object + kRestTime, LoadU32(base, kZero));
  uint32_t flags = LoadU32(base, object + kObjectFlags) | 0x04 | 0x08;
  const float u = static_cast<float>(Draw(base, owner + kOwnRandom)) * LoadF32(base, kDrawScale);
  flags = (u <= LoadF32(base, kFirstFactor)) ? (flags & ~0x02u) : (flags | 0x02u);
  StoreU32(base, object + kObjectFlags, flags);
}
