// The system notification listener: one notification is taken from the system at a time and held
// until the owner's handler accepts it, so a handler can postpone one without losing it.
#include <cstdint>

#include "rex/kernel/notifications.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace services {
struct NotificationListener;
}  // namespace services

namespace {

using ListenerRef = rex::GuestRef<services::NotificationListener>;

constexpr rex::Field<services::NotificationListener, uint32_t> kHeldId{4};
constexpr rex::Field<services::NotificationListener, uint32_t> kHeldParameter{8};
constexpr rex::Field<services::NotificationListener, uint8_t> kPending{12};
constexpr rex::Field<services::NotificationListener, uint32_t> kListenerHandle{16};
constexpr uint32_t kHandlerOffset = 16;  // class-table byte offset

}  // namespace

// Drops the held notification; the handle stays.
PPC_FUNC_IMPL(__imp__sub_82361A18) {
  const ListenerRef listener(ctx.r3.u32);
  kHeldId.Store(base, listener, 0);
  kHeldParameter.Store(base, listener, 0);
  kPending.Store(base, listener, 0);
}

// Closes the listener's handle.
PPC_FUNC_IMPL(__imp__sub_82361A80) {
  const ListenerRef listener(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_825AED30, kListenerHandle.Load(base, listener));
  kListenerHandle.Store(base, listener, 0);
}

// Takes the next notification when none is held and offers the held one to the handler, which
// accepts it by answering non-zero. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82361AB8) {
  const ListenerRef listener(ctx.r3.u32);
  if (kPending.Load(base, listener) == 0) {
    rex::ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t id = frame.local();
    const uint32_t parameter = frame.local(4);
    const bool taken = rex::ppc::Call(ctx, base, __imp__XNotifyGetNext,
                                      kListenerHandle.Load(base, listener), 0u, id, parameter)
                           .u32() != 0;
    if (taken) {
      kHeldId.Store(base, listener, rex::LoadU32(base, id));
      kHeldParameter.Store(base, listener, rex::LoadU32(base, parameter));
      kPending.Store(base, listener, 1);
    }
  }
  if (kPending.Load(base, listener) != 0) {
    const bool accepted =
        rex::ppc::CallVirtualOffset(ctx, base, listener.address(), kHandlerOffset).u32() != 0;
    if (accepted) kPending.Store(base, listener, 0);
  }
  ctx.r3.u64 = 1;
}
