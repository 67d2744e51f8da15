// Console critical sections in guest memory: the kernel imports the guest program calls to
// initialise, enter and leave them. r3 = the guest address of the 28-byte record.
#pragma once

#include "rex/ppc/context.h"

PPC_EXTERN_FUNC(__imp__RtlInitializeCriticalSection);
PPC_EXTERN_FUNC(__imp__RtlEnterCriticalSection);
PPC_EXTERN_FUNC(__imp__RtlLeaveCriticalSection);
