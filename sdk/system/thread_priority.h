// The scheduling priority of a thread as the system library answers it: the value last given
// with SetThreadPriority (0 for a thread never given one). The game reads it without naming a
// wrapper of its own, so it is reached by this name.
#pragma once

#include "rex/ppc/context.h"

// GetThreadPriority: r3 = thread handle (0xFFFFFFFE: the calling thread). r3 = the priority, or
// 0x7FFFFFFF with the last error "invalid handle" for a handle that names no thread.
PPC_EXTERN_FUNC(__imp__GetThreadPriority);
