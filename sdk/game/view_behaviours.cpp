// Methods of the camera's view behaviours.
#include <cstdint>

#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

// The fields of a `ViewBehaviour` (and of the track frame behaviour) used here.
struct ViewBehaviour;
struct ViewStateMachine;
constexpr rex::Field<ViewBehaviour, rex::GuestRef<ViewStateMachine>> kOwningMachine{4};
constexpr rex::Field<ViewBehaviour, uint8_t> kBehaviourByte9{9};
// The race object the track frame behaviour follows.
constexpr rex::Field<ViewBehaviour, uint32_t> kFollowedObject{128};

}  // namespace

// Track frame behaviour, leave (class-table slot 3): r3 = the behaviour. Gives the view back to
// the machine's own frame when this behaviour still owns the hook, and forgets the object.
PPC_FUNC_IMPL(__imp__sub_822F0A18) {
  const rex::GuestRef<ViewBehaviour> behaviour(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_8212BB98, behaviour);  // the common leave does nothing
  kBehaviourByte9.Store(base, behaviour, 0);
  rex::ppc::Call(ctx, base, sub_822D9E80, kOwningMachine.Load(base, behaviour), behaviour);
  kFollowedObject.Store(base, behaviour, 0);
}
