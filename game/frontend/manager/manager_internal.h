// Routines shared by the manager's own files.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace front_end_manager {

// The service of `index` from the table at `table`, created and published on first use; 0 for
// index 10, an index above 27 or a failed allocation.
uint32_t ServiceAt(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t index);

}  // namespace front_end_manager
