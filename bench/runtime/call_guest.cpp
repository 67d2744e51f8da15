// Guest functions for the call benchmark.
#include "skarvel_pch.h"

PPC_FUNC_IMPL(__imp__sub_82100000) { ctx.r3.u64 = ctx.r3.u64 + 1; }
