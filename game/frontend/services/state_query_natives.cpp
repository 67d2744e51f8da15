// Front-end state queries without arguments: a constant false, the movie status and flag byte
// of the front end, and the sizes of the two online player lists.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFrontEndService = 3;
constexpr uint32_t kPlayerService = 19;

uint32_t Target(const uint8_t* base, uint32_t service) {
  return rex::LoadU32(base, front_end_services::ServiceDataSlotOf(service));
}

void AnswerByte(PPCContext& ctx, uint8_t* base, PPCFunc* getter) {
  const uint8_t value = Call(ctx, base, getter, Target(base, kFrontEndService)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, value);
}

void AnswerCount(PPCContext& ctx, uint8_t* base, PPCFunc* getter) {
  const int32_t value = Call(ctx, base, getter, Target(base, kPlayerService)).s32();
  ctx.r3.u64 = NewInteger(ctx, base, value);
}

}  // namespace

// Always false.
PPC_FUNC_IMPL(__imp__sub_821AE2E0) { ctx.r3.u64 = NewBoolean(ctx, base, 0); }
// Whether the front end's movie status is other than 3.
PPC_FUNC_IMPL(__imp__sub_821AF510) { AnswerByte(ctx, base, sub_821E6C40); }
// The front end's flag byte, as it is.
PPC_FUNC_IMPL(__imp__sub_821AFC38) { AnswerByte(ctx, base, sub_821E6CF0); }
// The number of entries of the first and of the second online player list.
PPC_FUNC_IMPL(__imp__sub_821B0278) { AnswerCount(ctx, base, sub_821E6E98); }
PPC_FUNC_IMPL(__imp__sub_821B03E8) { AnswerCount(ctx, base, sub_821E6EA0); }
