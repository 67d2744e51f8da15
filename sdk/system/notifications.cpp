// The system library's listener creation for the console's notifications.
#include "rex/kernel/notifications.h"

#include "rex/ppc/call.h"
#include "sdk/system/kernel_handles.h"
#include "skarvel_pch.h"

// XamNotifyCreateListener: r3 the 64-bit mask of notification areas; r3 = the listener's
// handle (0 when it cannot be made).
PPC_FUNC_IMPL(__imp__sub_825AF9F8) {
  ctx.r3.u64 = sdk::system::AddHandle(new rex::kernel::XNotifyListener(ctx.r3.u64));
}
