// Marking an entry of the flagged award table by key, once.
#include "game/core/utilities/progress_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

// Sets the flag of the first entry whose key matches; nothing when none does.
PPC_FUNC_IMPL(__imp__sub_820F7978) {
  const int32_t key = ctx.r4.s32;
  for (uint32_t i = 0; i < kAwardTableEntries; ++i) {
    const uint32_t entry = kFlaggedAwardTable + kAwardEntrySize * i;
    if (static_cast<int32_t>(LoadU32(base, entry + kAwardKey)) == key) {
      StoreU8(base, entry + kAwardFlag, 1);
      return;
    }
  }
}

// Mark-once: 0 for a negative key or an entry already marked, else marks it and answers 1.
PPC_FUNC_IMPL(__imp__sub_820FB130) {
  const uint32_t object = ctx.r3.u32;
  const int32_t key = ctx.r4.s32;
  if (key < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (Call(ctx, base, sub_820F7920, object, key).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  Call(ctx, base, sub_820F7978, object, key);
  ctx.r3.u64 = 1;
}
