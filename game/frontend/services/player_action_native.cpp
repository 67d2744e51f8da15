// Which of the seventeen player actions are available for a player: an array of the player
// query's answers as truth values.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::ppc::Call;

namespace {

constexpr uint32_t kPlayerService = 19;
constexpr uint32_t kActionCount = 17;
// A player name: at most 15 characters and the NUL.
constexpr uint32_t kNameSize = 16;

}  // namespace

// Argument 1 = the player's name (longer texts are cut to 15 characters); r3 = the array of
// seventeen BooleanValues, or 0.
PPC_FUNC_IMPL(__imp__sub_821B1068) {
  rex::ppc::GuestStackFrame frame(ctx, base, kNameSize + 4 * kActionCount);
  const uint32_t name = frame.local();
  const uint32_t answers = name + kNameSize;
  TextArgument(ctx, base, 1, name, kNameSize);
  const uint32_t record = rex::LoadU32(base, front_end_services::ServiceDataSlotOf(kPlayerService));
  for (uint32_t i = 0; i < kActionCount; ++i) {
    const uint8_t available = Call(ctx, base, sub_821EEA68, record, name, i).u8();
    rex::StoreU32(base, answers + 4 * i, NewBoolean(ctx, base, available));
  }
  ctx.r3.u64 = Call(ctx, base, sub_8245DA80, kActionCount, answers).u32();
}
