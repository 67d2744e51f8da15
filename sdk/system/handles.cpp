// The system library's handle routines: closing any kernel object's handle and making a second
// handle for one.
#include "kernel_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

// CloseHandle: r3 = handle of any kind. r3 = 1, or 0 with the last error "invalid handle" for a
// handle that is not open. The calling thread's pseudo-handle is never open and closes
// successfully without effect.
PPC_FUNC_IMPL(__imp__sub_825AED30) {
  const uint32_t handle = ctx.r3.u32;
  rex::system::KernelState* kernel = rex::system::kernel_state();
  bool closed = handle == sdk::system::kCurrentThreadHandle;
  if (!closed && kernel) closed = kernel->object_table()->Close(handle);
  if (!closed) rex::kernel::SetLastError(sdk::system::kErrorInvalidHandle);
  ctx.r3.u64 = closed ? 1 : 0;
}

// DuplicateHandle: r3 = source process, r4 = source handle, r5 = target process, r6 = address
// for the new handle, r7 = access, r8 = inheritable, r9 = options. There is one process, and
// access and options change nothing here. The calling thread's pseudo-handle becomes a real
// handle of that thread. r3 = 1 with the new handle written, or 0 for a bad handle or no address
// (nothing written).
PPC_FUNC_IMPL(__imp__sub_825B0170) {
  const uint32_t out = ctx.r6.u32;
  auto object = sdk::system::LookupHandle(ctx.r4.u32);
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (object && out == 0) rex::kernel::SetLastError(sdk::system::kErrorInvalidParameter);
  if (!object || !kernel || out == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::StoreU32(base, out, kernel->object_table()->Add(object.get()));
  ctx.r3.u64 = 1;
}
