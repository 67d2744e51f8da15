// Initialisers and small methods of further behaviour classes: the look-at class's channel
// defaults, the player-bound behaviours of players 0 and 1, set-ups that zero their own fields
// (one claiming the followed object's tuning set), an enter that resets its blend values, and
// leaves, one of which also stops the timed view shake.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct Behaviour;
constexpr rex::Field<Behaviour, MachineRef> kOwner{4};
constexpr rex::Field<Behaviour, uint8_t> kFlag9{9};
constexpr uint32_t kBehaviourSlot8 = 8;

// Look-at class defaults.
constexpr uint32_t kDefaultFieldOfView = 0x8200D098;
constexpr uint32_t kChannelScale = 0x8200ED80;
constexpr uint32_t kTargetChannelBase[3] = {0x8200F9B0, 0x8203F11C, 0x82009594};  // B0, B1, B2
constexpr uint32_t kSecondChannelA0 = 0x8204481C;
constexpr uint32_t kSecondChannelA2 = 0x8200FA08;
constexpr uint32_t kTargetChannels = 20;   // nine 12-byte channels
constexpr uint32_t kSecondChannels = 128;  // nine more
constexpr uint32_t kChannelSize = 12;

// Player table entries: two words and a byte.
constexpr uint32_t kPlayer0Entry = 0x8203527C;
constexpr uint32_t kOtherPlayerEntry = 0x82035270;

void FillChannel(uint8_t* base, uint32_t channel, float v) {
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, channel + 4 * i, v);
}
}  // namespace

// Look-at class initialiser: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F8080) {
  const uint32_t b = ctx.r3.u32;
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  const float zero = LoadF32(base, kCameraZero);
  StoreF32(base, b + 404, LoadF32(base, kDefaultFieldOfView));
  StoreF32(base, b + 408, zero);
  StoreU32(base, b + 324, 0);
  for (uint32_t o : {304u, 308u, 412u, 312u, 316u, 320u}) StoreF32(base, b + o, zero);
  const float h = LoadF32(base, kQuaternionHalf), e = LoadF32(base, kChannelScale);
  const float second_base[3] = {LoadF32(base, kSecondChannelA0), h,
                                LoadF32(base, kSecondChannelA2)};
  for (uint32_t i = 0; i < 3; ++i) {
    const float fi = static_cast<float>(i);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t j = 3 * i + k;
      FillChannel(base, b + kTargetChannels + kChannelSize * j,
                  h * fi + LoadF32(base, kTargetChannelBase[k]));
      FillChannel(base, b + kSecondChannels + kChannelSize * j, e * fi + second_base[k]);
    }
  }
  SeedRandomPair(base, b + 336);
}

// Player-bound behaviour initialiser: r3 = behaviour, r4 = machine, r5 = which of the two (0, 1).
PPC_FUNC_IMPL(__imp__sub_822F65B8) {
  const uint32_t b = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  const uint32_t which = ctx.r5.u32;
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const uint32_t player = kViewIndex.Load(base, machine);
  StoreU32(base, b + 180, player);
  StoreU32(base, b + 192, which);
  StoreU32(base, b + 184, static_cast<uint32_t>(kPlayerSlot.Load(base, machine)));
  const uint32_t entry = player == 0 ? kPlayer0Entry : kOtherPlayerEntry;
  StoreU32(base, b + 200, LoadU32(base, entry));
  StoreU32(base, b + 204, LoadU32(base, entry + 4));
  StoreU8(base, b + 208, LoadU8(base, entry + 8));
  StoreU32(base, b + 176, 0);
  for (uint32_t o : {216u, 217u, 218u}) StoreU8(base, b + o, 0);
}

// Leave that only clears the flag: r3 = behaviour.
PPC_FUNC_IMPL(__imp__sub_822F6580) {
  const GuestRef<Behaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b, 0u);
  kFlag9.Store(base, b, 0);
}

// Tear-down that passes on to slot 8 on player 0's machine: r3 = behaviour.
PPC_FUNC_IMPL(__imp__sub_822F81C8) {
  const GuestRef<Behaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b);
  if (kViewIndex.Load(base, kOwner.Load(base, b)) == 0) {
    ppc::CallVirtualSlot(ctx, base, b.address(), kBehaviourSlot8);
  }
}

// Set-up zeroing three floats from +24: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F3DE8) {
  const uint32_t b = ctx.r3.u32;
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  const float zero = LoadF32(base, kCameraZero);
  StoreVec3(base, b + 24, {zero, zero, zero});
}

// Set-up zeroing +128: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F4F28) {
  const uint32_t b = ctx.r3.u32;
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  StoreF32(base, b + 128, LoadF32(base, kCameraZero));
}

// Set-up with the followed object's key and its tuning values: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F4FC0) {
  const uint32_t b = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const float zero = LoadF32(base, kCameraZero);
  for (uint32_t o : {72u, 76u, 64u, 68u, 88u}) StoreF32(base, b + o, zero);
  const int32_t followed = kPlayerSlot.Load(base, machine);
  StoreU32(base, b + 92, static_cast<uint32_t>(followed));
  StoreU32(base, b + 80, BindTuningSet(ctx, base, static_cast<uint32_t>(followed), b + 24));
}

// Enter with the blend values reset: r3 = behaviour. Answers 1.
PPC_FUNC_IMPL(__imp__sub_822F4F60) {
  const GuestRef<Behaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820FC018, b);
  const float zero = LoadF32(base, kCameraZero);
  StoreF32(base, b + 12, zero);
  kFlag9.Store(base, b, 0);
  for (uint32_t o : {16u, 132u, 136u}) StoreF32(base, b + o, zero);
  StoreF32(base, b + 128, LoadF32(base, kQuaternionHalf));
  ctx.r3.u64 = 1;
}

// Leave that also stops the timed view shake: r3 = behaviour.
PPC_FUNC_IMPL(__imp__sub_822F5040) {
  const GuestRef<Behaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b, 0u);
  kFlag9.Store(base, b, 0);
  LeaveShakeState(ctx, base, kOwner.Load(base, b));
}
