// Keyed component sets: set-up of a set and its components, and events sent to every component
// or to the active one.
#include <cstdint>

#include "game/core/services/component_set.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using SetRef = rex::GuestRef<ComponentSet>;

constexpr uint32_t kSetUpConstant = 0x8200D098;  // float
constexpr uint32_t kEventHandlerSlot = 0;

void SendEvent(PPCContext& ctx, uint8_t* base, uint32_t component, uint32_t event, uint32_t owner,
               uint32_t a, uint32_t b) {
  rex::ppc::CallVirtualSlot(ctx, base, component, kEventHandlerSlot, event, owner, a, b);
}

// Sends an event with two arguments to the active component, if any.
void SendToActive(PPCContext& ctx, uint8_t* base, uint32_t event) {
  const SetRef set(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const uint32_t active = kSetActive.Load(base, set);
  if (active != 0) SendEvent(ctx, base, active, event, kSetOwner.Load(base, set), a, b);
}

}  // namespace

// Set-up: r3 = set, r4 = owner word, r5 = key table, r6 = word. Each component of the table gets
// its key and the set-up constant and then event 0.
PPC_FUNC_IMPL(__imp__sub_82362980) {
  const SetRef set(ctx.r3.u32);
  const uint32_t owner = ctx.r4.u32;
  const uint32_t table = ctx.r5.u32;
  const uint32_t word = ctx.r6.u32;
  kSetConstant.Store(base, set, rex::LoadF32(base, kSetUpConstant));
  kSetKeyTable.Store(base, set, table);
  kSetWord.Store(base, set, word);
  kSetOwner.Store(base, set, owner);
  kSetActive.Store(base, set, 0);
  for (uint32_t entry = table; rex::LoadU64(base, entry) != 0; entry += kComponentKeyEntrySize) {
    const rex::GuestRef<Component> component(set + rex::LoadU32(base, entry + kComponentKeyOffset));
    kComponentConstant.Store(base, component, rex::LoadF32(base, kSetUpConstant));
    kComponentKey.Store(base, component, rex::LoadU64(base, entry));
    SendEvent(ctx, base, component.address(), kComponentSetUp, owner, 0, 0);
  }
}

// Sends event 1 to every component of the set r3, in key-table order.
PPC_FUNC_IMPL(__imp__sub_82362A28) {
  const SetRef set(ctx.r3.u32);
  for (uint32_t entry = kSetKeyTable.Load(base, set); rex::LoadU64(base, entry) != 0;
       entry += kComponentKeyEntrySize) {
    SendEvent(ctx, base, set + rex::LoadU32(base, entry + kComponentKeyOffset), kComponentBroadcast,
              kSetOwner.Load(base, set), 0, 0);
  }
}

// Event 2 (r3 = set, r4, r5 its arguments) to the active component.
PPC_FUNC_IMPL(__imp__sub_82362B50) { SendToActive(ctx, base, kComponentEvent2); }

// Event 5 (r3 = set, r4, r5 its arguments) to the active component.
PPC_FUNC_IMPL(__imp__sub_82362AD8) { SendToActive(ctx, base, kComponentEvent5); }
