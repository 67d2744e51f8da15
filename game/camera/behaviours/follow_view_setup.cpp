// The follow view's set-up and retarget: the followed player's index, its key and the tuning set
// of that key, and the view's starting angles and flags.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/follow_camera.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kSetUpValue92 = 0x82044774;
constexpr uint32_t kAttachBlendStart = 0x82002C04;

using FollowRef = GuestRef<FollowCameraBehaviour>;

// Follows player `index`: its key and the tuning set of that key.
void FollowPlayer(PPCContext& ctx, uint8_t* base, FollowRef b, uint32_t index) {
  StoreU32(base, b + kFollowSettings.offset,
           BindTuningSet(ctx, base, index, b + kFollowKey.offset));
}
}  // namespace

// Set-up: r3 = behaviour, r4 = machine, r5 = fixed-heading flag.
PPC_FUNC_IMPL(__imp__sub_822FB958) {
  const FollowRef b(ctx.r3.u32);
  const MachineRef machine(ctx.r4.u32);
  const uint8_t fixed_heading = static_cast<uint8_t>(ctx.r5.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const uint32_t followed = static_cast<uint32_t>(kPlayerSlot.Load(base, machine));
  kFollowTargetSlot.Store(base, b, followed);
  kFollowViewIndex.Store(base, b, kViewIndex.Load(base, machine));
  FollowPlayer(ctx, base, b, followed);
  kFixedHeading.Store(base, b, fixed_heading);
  kFollowValue92.Store(base, b, LoadF32(base, kSetUpValue92));
  const float zero = LoadF32(base, kCameraZero);
  StoreF32(base, b + kExtraOffset2, zero);
  StoreVec3(base, b + kFollowTargetPosition, {zero, zero, zero});
  kFreeLookYaw.Store(base, b, zero);
  kFovOffset.Store(base, b, zero);
  kFreeLookActive.Store(base, b, 0);
  kFreeLookEnabled.Store(base, b, 1);
  kAttachBlend.Store(base, b, LoadF32(base, kAttachBlendStart));
}

// Retarget: r3 = behaviour, r4 = the player to follow.
PPC_FUNC_IMPL(__imp__sub_822FB908) {
  const FollowRef b(ctx.r3.u32);
  const uint32_t index = ctx.r4.u32;
  kFollowTargetSlot.Store(base, b, index);
  FollowPlayer(ctx, base, b, index);
}
