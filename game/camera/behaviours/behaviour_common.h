// Pieces the behaviour methods share: the default frame rows, the seeded random pair, the leave
// of the timed view shake written out in place and the binding to a player's tuning set.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"

namespace camera {

// Rows of the default `ViewFrame` (the last one is a global of the game's data).
constexpr uint32_t kDefaultFrameRows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};

// A behaviour's `RandomPair` (the layout of `containers::RandomWordPair`) starts from one seed;
// its second word is the complement of the first.
constexpr uint32_t kRandomPairSeed = 0xFD462907;
inline void SeedRandomPair(uint8_t* base, uint32_t pair) {
  rex::StoreU32(base, pair, kRandomPairSeed);
  rex::StoreU32(base, pair + 4, ~kRandomPairSeed);
}

// Leaves state 32 (the timed view shake) of the machine: its leave runs whether or not it is
// active, then its bit is cleared.
constexpr uint32_t kShakeState = 32;
inline void LeaveShakeState(PPCContext& ctx, uint8_t* base, MachineRef machine) {
  const uint32_t shake = rex::LoadU32(base, machine + kBehaviourTable + 4 * kShakeState);
  rex::ppc::CallVirtualSlot(ctx, base, shake, kStateLeaveSlot, 0u);
  kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) & ~(uint64_t{1} << kShakeState));
}

// The followed player's 64-bit key (its record's +15408), stored at `key_at`, and the address of
// the part of that key's tuning set the behaviours use (+96).
constexpr uint32_t kPlayerKey = 15408;
constexpr uint32_t kTuningValues = 96;
inline uint32_t BindTuningSet(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t key_at) {
  const uint32_t record =
      rex::ppc::Call(ctx, base, sub_8232DA90, main_game::kRaceWorldBlock, player).u32();
  const uint64_t key = rex::LoadU64(base, record + kPlayerKey);
  rex::StoreU64(base, key_at, key);
  return rex::ppc::Call(ctx, base, sub_822EF408, key).u32() + kTuningValues;
}

// The angle of a 2-D direction (x, y) in the heading unit: the arc cosine of its y (clamped to
// the image's range, a NaN taking the low value), negative when the direction points to -x.
constexpr uint32_t kDirectionClampLow = 0x8200ED30;  // double
constexpr uint32_t kDirectionLowBound = 0x8200D098;  // also the factor that turns the sign
constexpr uint32_t kAngleFromRadians = 0x820443A4;
inline float DirectionAngle(PPCContext& ctx, uint8_t* base, float dx, float dy) {
  const float zero = rex::LoadF32(base, kCameraZero), one = rex::LoadF32(base, kCameraOne);
  const float low = rex::LoadF32(base, kDirectionLowBound);
  float y = dx * zero + dy;
  if (y - one >= 0) y = static_cast<float>(rex::LoadF64(base, kNormaliseOne));
  if (y - low < 0 || std::isnan(y)) y = static_cast<float>(rex::LoadF64(base, kDirectionClampLow));
  float angle = rex::ppc::Call(ctx, base, sub_8259C108, static_cast<double>(y)).f32() *
                rex::LoadF32(base, kAngleFromRadians);
  if (dy * zero + low * dx < zero) angle = low * angle;
  return angle;
}

}  // namespace camera
