// The behaviour state machine: the 38 behaviour states of a viewport's machine are entered, left,
// cleared and switched through their behaviours' enter and leave methods, over the machine's
// 64-bit active mask; and the race world's question whether the view may be treated as settled.
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
// Bits 0 to 37 of the active mask: one per behaviour state.
constexpr uint64_t kStateBits = (uint64_t{1} << kBehaviourCount) - 1;
// Leaves the view's blend and the two views that hold the race world back.
constexpr uint32_t kHeldStateA = 11;
constexpr uint32_t kHeldStateB = 12;
constexpr uint32_t kSettleAfterBlendStart = 0x82044704;
constexpr uint32_t kSettleBeforeBlendEnd = 0x820063D4;

uint64_t StateBit(uint32_t state) { return state < 64 ? uint64_t{1} << state : 0; }
bool IsActive(const uint8_t* base, MachineRef machine, uint32_t state) {
  return (kActiveMask.Load(base, machine) & StateBit(state)) != 0;
}
uint32_t Behaviour(const uint8_t* base, MachineRef machine, uint32_t state) {
  return LoadU32(base, machine + kBehaviourTable + 4 * state);
}
void Enter(PPCContext& ctx, uint8_t* base, MachineRef machine, uint32_t state) {
  ppc::CallVirtualSlot(ctx, base, Behaviour(base, machine, state), kStateEnterSlot,
                       machine + kView);
}
void Leave(PPCContext& ctx, uint8_t* base, MachineRef machine, uint32_t state) {
  ppc::CallVirtualSlot(ctx, base, Behaviour(base, machine, state), kStateLeaveSlot, 0u);
}
void SetBit(uint8_t* base, MachineRef machine, uint32_t state) {
  kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) | StateBit(state));
}
void ClearBit(uint8_t* base, MachineRef machine, uint32_t state) {
  kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) & ~StateBit(state));
}
bool IsHeldState(uint32_t state) { return state == kHeldStateA || state == kHeldStateB; }
}  // namespace

// Enter state k (r4) alongside the others.
PPC_FUNC_IMPL(__imp__sub_822EF9D0) {
  const MachineRef machine(ctx.r3.u32);
  const uint32_t state = ctx.r4.u32;
  Enter(ctx, base, machine, state);
  SetBit(base, machine, state);
}

// Leave state k (r4); its leave runs whether or not it was active.
PPC_FUNC_IMPL(__imp__sub_822EFA40) {
  const MachineRef machine(ctx.r3.u32);
  const uint32_t state = ctx.r4.u32;
  Leave(ctx, base, machine, state);
  ClearBit(base, machine, state);
}

// Clear the behaviour states' bits without calling any behaviour; bits past them stay.
PPC_FUNC_IMPL(__imp__sub_822EFAB0) {
  const MachineRef machine(ctx.r3.u32);
  kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) & ~kStateBits);
}

// Leave every active state in ascending order. The mask is read afresh for each state, so a leave
// that changes other states decides which later ones are left.
PPC_FUNC_IMPL(__imp__sub_822EFB38) {
  const MachineRef machine(ctx.r3.u32);
  for (uint32_t state = 0; state < kBehaviourCount; ++state) {
    if (!IsActive(base, machine, state)) continue;
    Leave(ctx, base, machine, state);
    ClearBit(base, machine, state);
  }
}

// Switch exclusively to state k (r4): leave every other active state, then enter k (again, if it
// was already active) and make it the current state.
PPC_FUNC_IMPL(__imp__sub_822EFBC0) {
  const MachineRef machine(ctx.r3.u32);
  const int32_t state = ctx.r4.s32;
  for (int32_t other = 0; other < static_cast<int32_t>(kBehaviourCount); ++other) {
    if (other == state || !IsActive(base, machine, other)) continue;
    Leave(ctx, base, machine, other);
    ClearBit(base, machine, other);
  }
  Enter(ctx, base, machine, state);
  kCurrentState.Store(base, machine, state);
  kStateSwitched.Store(base, machine, 1);
  SetBit(base, machine, state);
}

// Whether the view is settled: not in state 11 or 12, nor just after a blend out of one of them
// began, nor just before a blend into one of them ends. Answers 1 or 0 in r3.
PPC_FUNC_IMPL(__imp__sub_822EF8C8) {
  const MachineRef machine(ctx.r3.u32);
  if (IsActive(base, machine, kHeldStateA) || IsActive(base, machine, kHeldStateB)) {
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t answer = 1;
  if (IsActive(base, machine, kBlendState)) {
    const GuestRef<BlendBehaviour> blend(machine + kBlendBehaviour);
    if (IsHeldState(kBlendFromState.Load(base, blend))) {
      const float elapsed = ppc::Call(ctx, base, sub_822E2EE8, blend).f32();
      if (elapsed < LoadF32(base, kSettleAfterBlendStart)) answer = 0;
    }
    if (IsHeldState(kBlendToState.Load(base, blend))) {
      const float elapsed = ppc::Call(ctx, base, sub_822E2EE8, blend).f32();
      if (kBlendDuration.Load(base, blend) - elapsed < LoadF32(base, kSettleBeforeBlendEnd)) {
        ctx.r3.u64 = 0;
        return;
      }
    }
  }
  ctx.r3.u64 = answer;
}
