// A few guest functions at made-up addresses that exercise the translated-function machinery:
// a plain body, a hook acting at one call site, a caller of a function not written yet, direct
// callers, and a function beyond the indirection table's range. machinery_functions.txt lists
// them, and one more that no source names.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

// Adds 1 to r3.
PPC_FUNC_IMPL(__imp__sub_82100000) { ctx.r3.u64 = ctx.r3.u64 + 1; }

// Returns 10; its hook returns 20 instead, but only when called from 0x82100100.
PPC_FUNC_IMPL(__imp__sub_82100010) { ctx.r3.u64 = 10; }
// hook: answers 20 at one call site so tests can tell the hook from the body
PPC_HOOK(sub_82100010) {
  if (ctx.lr != 0x82100100) {
    __imp__sub_82100010(ctx, base);
    return;
  }
  ctx.r3.u64 = 20;
}

// Calls a function that is named but has no body.
PPC_FUNC_IMPL(__imp__sub_82100030) { sub_82100020(ctx, base); }

// Direct callers.
PPC_FUNC_IMPL(__imp__sub_82100040) {
  ctx.lr = 0x82100044;
  sub_82100000(ctx, base);
}
PPC_FUNC_IMPL(__imp__sub_82100050) {
  ctx.lr = 0x82100100;
  sub_82100010(ctx, base);
}

// Beyond the indirection table.
PPC_FUNC_IMPL(__imp__sub_825F0000) { ctx.r3.u64 = 77; }
