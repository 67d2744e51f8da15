// The C runtime's parallel regions and their sections: `sub_825B7E48` runs a body on a team of
// host threads, `sub_825B6310` opens a share of sections and `sub_825B6270` hands out the next
// section not yet taken.
#pragma once

#include <cstdint>

namespace morvane::crt {

// Threads of a team by default, the calling thread included: two, as many as the game's region
// has sections (a member that finds no section left only costs a wake-up), or one on a host with
// one hardware thread.
uint32_t DefaultParallelTeamSize();
// Sets the team size of regions started from now on (at most 6, the console's hardware threads);
// 0 gives the default back.
void SetParallelTeamSize(uint32_t threads);

}  // namespace morvane::crt
