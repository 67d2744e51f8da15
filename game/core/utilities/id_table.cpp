// The id table look-up of the flagged award table and the front-end state test of a race-event
// handler.
#include "game/core/main_game_object.h"
#include "game/core/utilities/progress_records.h"
#include "game/frontend/front_end_manager_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

// The flag of the first table entry with the id: (not read, id) -> byte, 0 when none.
PPC_FUNC_IMPL(__imp__sub_820F7920) {
  const uint32_t id = ctx.r4.u32;
  uint8_t flag = 0;
  for (uint32_t k = 0; k < kAwardTableEntries; ++k) {
    const uint32_t entry = kFlaggedAwardTable + kAwardEntrySize * k;
    if (LoadU32(base, entry + kAwardKey) == id) {
      flag = LoadU8(base, entry + kAwardFlag);
      break;
    }
  }
  ctx.r3.u64 = flag;
}

// Front-end state test: (not read) -> 1 unless the game state test holds and the front-end
// manager's byte +1827 is set.
PPC_FUNC_IMPL(__imp__sub_820FA958) {
  const bool state = ppc::Call(ctx, base, sub_821041D8, main_game::kGame).boolean();
  ctx.r3.u64 =
      (!state || front_end_manager::kManagerByte1827.Load(base, front_end_manager::kManager) == 0)
          ? 1
          : 0;
}
