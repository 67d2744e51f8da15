// Set-up methods of three behaviour classes (the common set-up, then each class's starting
// values, two of them seeding a random pair) and the stop of the timed view shake.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct Behaviour;
constexpr rex::Field<Behaviour, MachineRef> kBehaviourOwner{4};
constexpr uint32_t kAimDefault = 0x8200F9B8;

void CommonSetUp(PPCContext& ctx, uint8_t* base, uint32_t behaviour, uint32_t machine) {
  ppc::Call(ctx, base, sub_822E6A78, behaviour, machine);
}
}  // namespace

// Set-up with a zero vector at +32 and a cleared word at +52: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FB290) {
  const uint32_t b = ctx.r3.u32;
  CommonSetUp(ctx, base, b, ctx.r4.u32);
  const float zero = LoadF32(base, kCameraZero);
  StoreVec3(base, b + 32, {zero, zero, zero});
  StoreU32(base, b + 52, 0);
}

// Set-up with the machine's index, the default frame, a seeded random pair, a zero vector and
// a one: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FACA0) {
  const uint32_t b = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  CommonSetUp(ctx, base, b, machine.address());
  StoreU32(base, b + 244, kViewIndex.Load(base, machine));
  for (uint32_t i = 0; i < 4; ++i) Copy16(base, b + 32 + 16 * i, kDefaultFrameRows[i]);
  SeedRandomPair(base, b + 176);
  const float zero = LoadF32(base, kCameraZero);
  StoreVec3(base, b + 216, {zero, zero, zero});
  StoreF32(base, b + 236, LoadF32(base, kCameraOne));
}

// Set-up with a one, two unset indices, the image's default, the machine's index and a seeded
// random pair: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FAFA8) {
  const uint32_t b = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  CommonSetUp(ctx, base, b, machine.address());
  StoreF32(base, b + 128, LoadF32(base, kCameraOne));
  StoreU32(base, b + 152, 0xFFFFFFFF);
  StoreU32(base, b + 156, 0xFFFFFFFF);
  StoreF32(base, b + 144, LoadF32(base, kAimDefault));
  StoreU32(base, b + 148, kViewIndex.Load(base, machine));
  SeedRandomPair(base, b + 136);
}

// Shake stop: r3 = a behaviour of the machine. Leaves state 32 whether or not it is active.
PPC_FUNC_IMPL(__imp__sub_822FC918) {
  const MachineRef machine = kBehaviourOwner.Load(base, GuestRef<Behaviour>(ctx.r3.u32));
  LeaveShakeState(ctx, base, machine);
}
