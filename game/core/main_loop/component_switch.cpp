// Component state machines: an owner holds a fixed set of components, one of them current, each
// found by a 64-bit key. The switch runs the owner's leave and enter handlers around a change.
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// Owner fields.
constexpr uint32_t kLeaveSlot = 4;
constexpr uint32_t kEnterSlot = 5;
constexpr rex::UntypedField<uint32_t> kCurrent{4};
constexpr rex::UntypedField<uint32_t> kClock{16};
constexpr rex::UntypedField<float> kEnteredAt{20};
// Clock record: the current time.
constexpr rex::UntypedField<float> kClockTime{0x24};
// Component: the time it was last entered.
constexpr rex::UntypedField<float> kComponentEnteredAt{16};

// The online flow's component with this handler, and the front-end words it looks at.
constexpr uint32_t kOnlineFlow = main_game::kOnlineFlowObject;
constexpr uint64_t kSignInComponentKey = 0x94413E8F1B21EBB8ull;
constexpr uint32_t kConnectionState = 0x82A5900C;
constexpr uint32_t kRendererByte17 = main_game::kFrameRenderer + 0x17;

void SwitchComponent(PPCContext& ctx, uint8_t* base, uint32_t owner, uint64_t key, uint32_t arg,
                     uint32_t force) {
  ctx.r3.u64 = owner;
  ctx.r4.u64 = key;
  ctx.r5.u64 = arg;
  ctx.r6.u64 = force;
  sub_820A38E8(ctx, base);
}
}  // namespace

// r3 = owner, r4 = key, r5 = a word for both handlers, r6 = force flag (low byte).
PPC_FUNC_IMPL(__imp__sub_820A38E8) {
  const uint32_t owner = ctx.r3.u32;
  const uint64_t key = ctx.r4.u64;
  const uint32_t arg = ctx.r5.u32;
  const bool force = ctx.r6.u8 != 0;

  ctx.r3.u64 = owner;
  ctx.r4.u64 = key;
  sub_82362B10(ctx, base);
  const uint32_t component = ctx.r3.u32;
  if (!force && kCurrent.Load(base, owner) == component) return;

  ctx.r4.u64 = component;
  ctx.r5.u64 = arg;
  ppc::CallVirtualSlot(ctx, base, owner, kLeaveSlot);

  const uint32_t old = kCurrent.Load(base, owner);
  kCurrent.Store(base, owner, component);
  const uint32_t clock = kClock.Load(base, owner);
  if (clock != 0) {
    const float now = kClockTime.Load(base, clock);
    kEnteredAt.Store(base, owner, now);
    if (component != 0) kComponentEnteredAt.Store(base, component, now);
  }

  ctx.r4.u64 = old;
  ctx.r5.u64 = arg;
  ppc::CallVirtualSlot(ctx, base, owner, kEnterSlot);
}

// Event handler of one online-flow component. r3 = component, r4 = event, r5 = context,
// r6 and r7 = arguments.
PPC_FUNC_IMPL(__imp__sub_820A3988) {
  const uint32_t event = ctx.r4.u32;
  const uint32_t a = ctx.r6.u32;
  const uint32_t b = ctx.r7.u32;
  if (event == 3) {
    if (LoadU8(base, kRendererByte17) != 0) {
      ctx.r3.u64 = main_game::kFrontEndManager;
      ctx.r4.u64 = 6;
      ctx.r5.u64 = 1;
      sub_821FD498(ctx, base);
      ctx.r3.u64 = main_game::kFrontEndManager;
      ctx.r4.u64 = 0;
      ctx.r5.u64 = 12;
      sub_821F6AF0(ctx, base);
    } else {
      SwitchComponent(ctx, base, kOnlineFlow, kSignInComponentKey, 0, 0);
    }
  } else if (event == 4) {
    if (LoadU32(base, kConnectionState) == 4) {
      ctx.r3.u64 = kOnlineFlow;
      ctx.r4.u64 = 2;
      ctx.r5.u64 = 0;
      sub_82203858(ctx, base);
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
