// Menu event natives: a menu script hands the option it selected, two further integer events
// and a text event to the game's menu event listener through the front end's posting routines.
// Each answers the integer 0; the event is posted even when that answer cannot be made.
#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFrontEndService = 3;

// The record the posting routines are handed (they ignore it).
uint32_t Target(const uint8_t* base) {
  return rex::LoadU32(base, front_end_services::ServiceDataSlotOf(kFrontEndService));
}

// Posts argument 1 as an integer through `post` and answers the integer 0.
void PostInteger(PPCContext& ctx, uint8_t* base, PPCFunc* post) {
  const int32_t value = IntegerArgument(ctx, base, 1);
  Call(ctx, base, post, Target(base), static_cast<uint32_t>(value));
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

}  // namespace

// The text event (code 1, followed by the audio request): argument 1 as text.
PPC_FUNC_IMPL(__imp__sub_821AE0F8) {
  uint32_t answer = 0;
  {
    const ArgumentString text(ctx, base, 1);
    Call(ctx, base, sub_821E6BF0, Target(base), text.text());
    answer = NewInteger(ctx, base, 0);
  }
  ctx.r3.u64 = answer;
}

// The selected option (code 2, through the option handler).
PPC_FUNC_IMPL(__imp__sub_821ADF30) { PostInteger(ctx, base, sub_821EC580); }
// Integer events of codes 3 and 4.
PPC_FUNC_IMPL(__imp__sub_821ADBA0) { PostInteger(ctx, base, sub_821E6BC0); }
PPC_FUNC_IMPL(__imp__sub_821ADD68) { PostInteger(ctx, base, sub_821E6BD8); }
