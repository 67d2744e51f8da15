// The C runtime's parallel regions and their sections: `sub_825B7E48` runs a body on a team of
// host threads, `sub_825B6310` opens a share of sections and `sub_825B6270` hands out the next
// section not yet taken.
#pragma once

#include <cstdint>

namespace morvane::crt {

// Threads of a team, the calling thread included: at most the console's six hardware threads,
// and no more than the host has.
uint32_t DefaultParallelTeamSize();
// Sets the team size of regions started from now on (clamped to 1..6); 0 gives the default back.
void SetParallelTeamSize(uint32_t threads);

}  // namespace morvane::crt
