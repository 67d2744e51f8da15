// The system library's events, waits and waitable timers over the runtime's kernel objects.
#include "kernel_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "rex/system/xtimer.h"
#include "skarvel_pch.h"

using rex::system::XEvent;
using rex::system::XTimer;
using sdk::system::LookupHandle;

namespace {
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
}  // namespace

// CreateEvent: r3 = security attributes (unused), r4 = manual reset, r5 = initially signalled,
// r6 = name (unused: each call makes an event of its own). r3 = the event's handle.
PPC_FUNC_IMPL(__imp__sub_825AE968) {
  rex::ppc::ArgReader args(ctx, base);
  args.u32();
  const bool manual_reset = args.boolean();
  const bool initial_state = args.boolean();
  ctx.r3.u64 = sdk::system::AddHandle(new XEvent(manual_reset, initial_state));
}

// WaitForSingleObject: r3 = handle, r4 = time-out in milliseconds (0xFFFFFFFF = none). r3 = 0
// when the object was signalled (an auto-reset one is taken), 0x102 when the time ran out, or
// 0xFFFFFFFF with the last error "invalid handle".
PPC_FUNC_IMPL(__imp__sub_825AFD00) {
  const uint32_t timeout = ctx.r4.u32;
  auto object = LookupHandle(ctx.r3.u32);
  ctx.r3.u64 = object ? object->Wait(timeout) : kWaitFailed;
}

// SetEvent: r3 = event handle. r3 = 1, or 0 for a handle that names no event.
PPC_FUNC_IMPL(__imp__sub_825AFD70) {
  auto event = LookupHandle<XEvent>(ctx.r3.u32);
  if (event) event->Set();
  ctx.r3.u64 = event ? 1 : 0;
}

// CreateWaitableTimer: r3 = security attributes (unused), r4 = manual reset, r5 = name (unused).
// r3 = the timer's handle, not set and not signalled.
PPC_FUNC_IMPL(__imp__sub_825B4200) {
  const bool manual_reset = ctx.r4.u8 != 0;
  ctx.r3.u64 = sdk::system::AddHandle(new XTimer(manual_reset));
}

// SetWaitableTimer: r3 = timer handle, r4 = address of the due time (signed 64-bit, 100 ns
// units; negative = from now, else an absolute UTC file time), r5 = period in milliseconds (0 =
// once), r6 and r7 = completion routine and its argument, r8 = resume flag. The timer is
// unsignalled and armed. Completion routines would run as asynchronous procedure calls, which
// guest threads do not take, so they are not called; the resume flag has no meaning here.
// r3 = 1, or 0 for a handle that names no timer or a missing due time.
PPC_FUNC_IMPL(__imp__sub_825B4198) {
  const uint32_t due_address = ctx.r4.u32;
  const uint32_t period = ctx.r5.u32;
  auto timer = LookupHandle<XTimer>(ctx.r3.u32);
  if (timer && due_address == 0) rex::kernel::SetLastError(sdk::system::kErrorInvalidParameter);
  if (!timer || due_address == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  timer->Set(static_cast<int64_t>(rex::LoadU64(base, due_address)), period);
  ctx.r3.u64 = 1;
}
