// Small set-up and leave methods of two behaviour classes: one keeps the viewport's player
// index, the other starts (and on leave returns to) its blend values and gives back the view
// take-over.
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct SmallBehaviour;
constexpr rex::Field<SmallBehaviour, MachineRef> kSmallOwner{4};
constexpr rex::Field<SmallBehaviour, uint8_t> kSmallFlag{9};
constexpr uint32_t kWideValue = 0x8200F9F4;

// The values the class-T set-up and leave both give.
void StartValues(uint8_t* base, uint32_t b) {
  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  StoreVec3(base, b + 176, {zero, zero, zero});
  StoreF32(base, b + 192, zero);
  StoreF32(base, b + 196, zero);
  StoreF32(base, b + 212, zero);
  StoreF32(base, b + 232, one);
  StoreF32(base, b + 236, one);
  StoreF32(base, b + 240, LoadF32(base, kWideValue));
  StoreU8(base, b + 252, 1);
  StoreU8(base, b + 253, 0);
  StoreU8(base, b + 255, 0);
  StoreU8(base, b + 258, 0);
  StoreU8(base, b + 259, 0);
}
}  // namespace

// Class S set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FCBE8) {
  const uint32_t b = ctx.r3.u32;
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  StoreU8(base, b + 134, 0);
  const MachineRef machine = kSmallOwner.Load(base, GuestRef<SmallBehaviour>(b));
  StoreU32(base, b + 128, kViewIndex.Load(base, machine));
}

// Class T set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FCC28) {
  const uint32_t b = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  StoreU32(base, b + 244, static_cast<uint32_t>(kPlayerSlot.Load(base, machine)));
  const float zero = LoadF32(base, kCameraZero);
  StoreVec3(base, b + 160, {zero, zero, zero});
  StoreF32(base, b + 200, zero);
  StartValues(base, b);
  StoreU8(base, b + 254, 1);
  StoreU8(base, b + 257, 0);
  StoreU8(base, b + 260, 0);
}

// Class T leave: r3 = behaviour.
PPC_FUNC_IMPL(__imp__sub_822FCCE0) {
  const GuestRef<SmallBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b, 0u);
  StartValues(base, b.address());
  StoreF32(base, b + 228, LoadF32(base, kCameraZero));
  kSmallFlag.Store(base, b, 0);
  ppc::Call(ctx, base, sub_822D9E80, kSmallOwner.Load(base, b), b);
}
