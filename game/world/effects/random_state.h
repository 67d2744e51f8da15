// The world's seeded random generator: an 8-byte state owned by each caller, and the box of
// base values and spans that random vectors are drawn in.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace world_random {

struct RandomState;  // s0 (the last draw), s1 (the running sum)
struct RandomBox;    // base x, y, z, w at +0, spans at +16

constexpr rex::Field<RandomState, uint32_t> kLastDraw{0};
constexpr rex::Field<RandomState, uint32_t> kRunningSum{4};
constexpr uint32_t kBoxBase = 0;
constexpr uint32_t kBoxSpan = 16;

// The race world's own generator state.
constexpr rex::GuestRef<RandomState> kWorldRandomState{0x8276F8D8};

// Scale that turns a 32-bit draw into the unit value multiplying a span.
constexpr uint32_t kDrawScale = 0x8200D594;

// One step: s0 rotated by 16 bits (less 0x10000 when its top bit is set) plus s1 becomes the
// draw, and s1 adds it; both words are written back, s0 first.
inline uint32_t StepRandom(uint8_t* base, rex::GuestRef<RandomState> state) {
  const uint32_t s0 = kLastDraw.Load(base, state);
  const uint32_t s1 = kRunningSum.Load(base, state);
  const uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(s0 >> 16)));
  const uint32_t draw = ((s0 & 0xFFFF) << 16) + high + s1;
  kLastDraw.Store(base, state, draw);
  kRunningSum.Store(base, state, draw + s1);
  return draw;
}

// A draw as a unit value: the draw rounded to float, times the image's scale.
inline float UnitValue(const uint8_t* base, uint32_t draw) {
  return static_cast<float>(draw) * rex::LoadF32(base, kDrawScale);
}

}  // namespace world_random
