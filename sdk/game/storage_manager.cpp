// Wrappers of the system services' storage manager.
#include "game/core/storage_system.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

// Resets the status block of the current task: r3 = the `StorageManager`.
PPC_FUNC_IMPL(__imp__sub_82363910) {
  const storage::ManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82090650, manager + storage::kManagerTaskStatus);
}
