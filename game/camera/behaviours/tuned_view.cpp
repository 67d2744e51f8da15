// The tuned view's set-up (bound to the followed player and its tuning set) and the once-only
// registration and removal of its nine class-wide tuning variables.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kScratchText = 20;
constexpr uint32_t kTunedKey = 152;
constexpr uint32_t kTunedValues = 184;  // two floats
constexpr uint32_t kTunedSet = 192;
constexpr uint32_t kTunedPlayer = 212;

struct TuningVariable {
  uint32_t value;  // float
  uint32_t name;   // text
};
constexpr TuningVariable kVariables[9] = {
    {0x82694E58, 0x82044D6C}, {0x82694E5C, 0x82044D5C}, {0x82694E60, 0x82044D48},
    {0x82AB1FE4, 0x82044D38}, {0x82694E64, 0x82044D24}, {0x82694E68, 0x82044D10},
    {0x82694E6C, 0x82044CFC}, {0x82694E70, 0x82044C20}, {0x82694E80, 0x82044CF8}};
constexpr uint32_t kGroupText = 0x82694E74;
constexpr uint32_t kRegistered = 0x82AB1F96;  // byte
constexpr uint32_t kRegistryHolder = 0x82D14EC0;
constexpr uint32_t kRegistryOffset = 4;
}  // namespace

// Set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FB020) {
  const uint32_t b = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const float zero = LoadF32(base, kCameraZero);
  StoreF32(base, b + kTunedValues, zero);
  StoreF32(base, b + kTunedValues + 4, zero);
  const uint32_t player = static_cast<uint32_t>(kPlayerSlot.Load(base, machine));
  StoreU32(base, b + kTunedPlayer, player);
  StoreU32(base, b + kTunedSet, BindTuningSet(ctx, base, player, b + kTunedKey));
}

// Registration of the nine tuning variables, once: r3 = behaviour.
PPC_FUNC_IMPL(__imp__sub_822FB088) {
  const uint32_t b = ctx.r3.u32;
  if (LoadU8(base, kRegistered) != 0) return;
  for (const TuningVariable& v : kVariables) {
    ppc::Call(ctx, base, sub_822E6AF0, b + kScratchText, v.value, kGroupText, v.name);
  }
  StoreU8(base, kRegistered, 1);
}

// Removal of the nine tuning variables when registered: r3 = behaviour (not read).
PPC_FUNC_IMPL(__imp__sub_822FB1C0) {
  if (LoadU8(base, kRegistered) == 0) return;
  for (const TuningVariable& v : kVariables) {
    ppc::Call(ctx, base, sub_82350C88, LoadU32(base, kRegistryHolder) + kRegistryOffset, v.value);
  }
  StoreU8(base, kRegistered, 0);
}
