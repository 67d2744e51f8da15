// The title's entry point: the runtime's start routine runs the initialisers, then the game's
// main, then the exit sequence walks the exit list.
#include "rex/ppc/call.h"
#include "sdk/crt/exit_list.h"
#include "skarvel_pch.h"

// xstart. main is given no arguments (count 0, no array): the game's main reads none. When a C
// initialiser fails, main does not run and the title ends without walking the exit list, which
// only the return of main starts.
PPC_FUNC_IMPL(__imp__sub_825B0500) {
  if (rex::ppc::Call(ctx, base, sub_825B4BE8, 1).u32() != 0) return;
  rex::ppc::Call(ctx, base, sub_820A3AF0, 0, 0);
  morvane::crt::RunExitList(ctx, base);
}
