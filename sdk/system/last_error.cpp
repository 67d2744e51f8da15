// The calling thread's last error value, as the system library's routines leave it.
#include "rex/kernel/last_error.h"

#include "rex/ppc/context.h"
#include "skarvel_pch.h"

// SetLastError: r3 = the value.
PPC_FUNC_IMPL(__imp__sub_825AFBB0) { rex::kernel::SetLastError(ctx.r3.u32); }

// GetLastError: r3 = the value.
PPC_FUNC_IMPL(__imp__sub_825AF6C0) { ctx.r3.u64 = rex::kernel::GetLastError(); }
