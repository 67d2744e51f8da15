// Registration of a native function under a name in a target object's member table.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/runtime_globals.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace pim;
using rex::ppc::Call;

// Register a native: r3 = target (its member table at +8), r4 = name (C text), r5 = record.
PPC_FUNC_IMPL(__imp__sub_8242BDB0) {
  const uint32_t target = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const uint32_t record = ctx.r5.u32;
  builtins::TempString key(ctx, base, name);
  Call(ctx, base, sub_82456ED8, target + kMemberTable, key.slot(), record);
}
