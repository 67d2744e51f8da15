// The storage task dispatcher: once per frame the storage manager takes its step, then the
// requested task runs one step. Tasks keep their state in the storage record and never block.
#include "game/core/storage_system.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
// The task routine of each kind (1 to 12).
PPCFunc* const kTaskRoutines[12] = {
    sub_8210FFD0,  // 1: manager operation with a side thread
    sub_8211B8C8,  // 2: profile start
    sub_8211CDD8,  // 3: profile save
    sub_8211E310,  // 4: profile load
    sub_82110E48,  // 5: question and manager operation
    sub_821181E8,  // 6: profile update
    sub_821110F0,  // 7: message with buttons
    sub_82110C28,  // 8: four-button menu
    sub_821173D8,  // 9: content save
    sub_82110540,  // 10: content read
    sub_821102C0,  // 11: content delete
    sub_82110AA0,  // 12: storage worker requests
};
}  // namespace

// r3 = the storage record. Returns with r3 as the task left it, the record when none ran.
PPC_FUNC_IMPL(__imp__sub_8211F4D8) {
  const SystemRef s(ctx.r3.u32);
  if (kTaskKind.Load(base, s) == 0) return;

  ppc::Call(ctx, base, sub_8236BDB0, ManagerOf(s));
  kManagerBusy.Store(base, s, ppc::Call(ctx, base, sub_82362F20, ManagerOf(s)).u32() == 0 ? 1 : 0);

  const uint32_t kind = kTaskKind.Load(base, s);
  ctx.r3.u64 = s.address();
  if (kind - 1 > 11) return;
  kTaskRoutines[kind - 1](ctx, base);
}
