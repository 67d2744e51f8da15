// Component state machines: an owner holds a fixed set of components, one of them current, each
// found by a 64-bit key. The switch runs the owner's leave and enter handlers around a change.
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// A component owner, its clock record and its components.
struct ComponentOwner;
struct ComponentClock;
struct Component;
constexpr uint32_t kLeaveSlot = 4;
constexpr uint32_t kEnterSlot = 5;
constexpr Field<ComponentOwner, GuestRef<Component>> kCurrent{4};
constexpr Field<ComponentOwner, GuestRef<ComponentClock>> kClock{16};
constexpr Field<ComponentOwner, float> kEnteredAt{20};
constexpr Field<ComponentClock, float> kClockTime{0x24};
constexpr Field<Component, float> kComponentEnteredAt{16};

// The online flow's component with this handler, and the front-end words it looks at.
constexpr GuestRef<ComponentOwner> kOnlineFlow{main_game::kOnlineFlowObject};
constexpr uint64_t kSignInComponentKey = 0x94413E8F1B21EBB8ull;
constexpr uint32_t kConnectionState = 0x82A5900C;
constexpr uint32_t kRendererByte17 = main_game::kFrameRenderer + 0x17;

void SwitchComponent(PPCContext& ctx, uint8_t* base, GuestRef<ComponentOwner> owner, uint64_t key,
                     uint32_t arg, uint32_t force) {
  ppc::Call(ctx, base, sub_820A38E8, owner, key, arg, force);
}
}  // namespace

// r3 = owner, r4 = key, r5 = a word for both handlers, r6 = force flag (low byte).
PPC_FUNC_IMPL(__imp__sub_820A38E8) {
  const GuestRef<ComponentOwner> owner(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  const uint32_t arg = ctx.r5.u32;
  const bool force = ctx.r6.u8 != 0;

  const GuestRef<Component> component =
      ppc::Call(ctx, base, sub_82362B10, owner, key).ref<Component>();
  if (!force && kCurrent.Load(base, owner) == component) return;

  ppc::CallVirtualSlot(ctx, base, owner.address(), kLeaveSlot, component, arg);

  const GuestRef<Component> old = kCurrent.Load(base, owner);
  kCurrent.Store(base, owner, component);
  const GuestRef<ComponentClock> clock = kClock.Load(base, owner);
  if (clock) {
    const float now = kClockTime.Load(base, clock);
    kEnteredAt.Store(base, owner, now);
    if (component) kComponentEnteredAt.Store(base, component, now);
  }

  ppc::CallVirtualSlot(ctx, base, owner.address(), kEnterSlot, old, arg);
}

// Event handler of one online-flow component. r3 = component, r4 = event, r5 = context,
// r6 and r7 = arguments.
PPC_FUNC_IMPL(__imp__sub_820A3988) {
  const uint32_t event = ctx.r4.u32;
  const uint32_t a = ctx.r6.u32;
  const uint32_t b = ctx.r7.u32;
  if (event == 3) {
    if (LoadU8(base, kRendererByte17) != 0) {
      ppc::Call(ctx, base, sub_821FD498, main_game::kFrontEndManager, 6u, 1u);
      ppc::Call(ctx, base, sub_821F6AF0, main_game::kFrontEndManager, 0u, 12u);
    } else {
      SwitchComponent(ctx, base, kOnlineFlow, kSignInComponentKey, 0, 0);
    }
  } else if (event == 4) {
    if (LoadU32(base, kConnectionState) == 4) {
      ppc::Call(ctx, base, sub_82203858, kOnlineFlow, 2u, 0u);
    }
  } else if (event == 5 && a == 2 && b == 0) {
    const uint32_t state = LoadU32(base, kConnectionState);
    if (state != 0 && state != 2) {
      if (state != 1) StoreU32(base, kConnectionState, 0);
      SwitchComponent(ctx, base, kOnlineFlow, kSignInComponentKey, 0, 0);
    }
  }
}

// Forward to the machine's set-up and its per-frame update, registers unchanged.
PPC_FUNC_IMPL(__imp__sub_8211A9E0) { sub_82362980(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_8211A9E8) { sub_82362AA0(ctx, base); }
