// Counted LoadedMovieRecord references: the slot assignment (the old record's count lowered and
// the record destroyed at 0, the new one's raised) and the copy of the loaded movies into a
// table of slots.
#include "game/pim/builtins/movie_records.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

void AssignRecord(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t source) {
  if (dest == source) return;
  const uint32_t old = LoadU32(base, dest);
  if (old != 0 && Call(ctx, base, sub_82452CF0, old).u32() == 0) {
    Call(ctx, base, sub_82452E18, old);
  }
  const uint32_t record = LoadU32(base, source);
  StoreU32(base, dest, record);
  if (record != 0) Call(ctx, base, sub_82452CD8, record);
}

}  // namespace

// Record reference assignment: r3 = destination slot, r4 = source slot; answers the destination.
PPC_FUNC_IMPL(__imp__sub_82429A10) {
  const uint32_t dest = ctx.r3.u32;
  AssignRecord(ctx, base, dest, ctx.r4.u32);
  ctx.r3.u64 = dest;
}

// Copy the loaded movies of a list into a slot table, first slot first: r3 = list record,
// r4 = table, r5 = the table's slot count. Movies past the last slot are not held.
PPC_FUNC_IMPL(__imp__sub_8242A5A8) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t table = ctx.r4.u32;
  const uint32_t slots = ctx.r5.u32;
  if (list == 0) return;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t temp = frame.local();
  uint32_t i = 0;
  for (uint32_t node = LoadU32(base, list); node != 0 && i < slots;
       node = LoadU32(base, node + kNodeNext), ++i) {
    StoreU32(base, temp, 0);
    AssignRecord(ctx, base, temp, node + kNodeValue);
    AssignRecord(ctx, base, table + 4 * i, temp);
    const uint32_t record = LoadU32(base, temp);
    if (record != 0 && Call(ctx, base, sub_82452CF0, record).u32() == 0) {
      Call(ctx, base, sub_82452E18, record);
    }
  }
}
