// Service natives that answer one value: the popup's counter text, the pending menu movie name
// and whether there is one, progress and state words, online flags and the go-online step.
// The front end's routine always runs before the answer is made.
#include <cstdint>

#include "game/core/utilities/progress_records.h"
#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "game/pim/builtins/builtin_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::ppc::Call;

namespace {

constexpr uint32_t kPopupService = 2;
constexpr uint32_t kMenuService = 3;
constexpr uint32_t kOnlineService = 18;
constexpr uint32_t kPlayerService = 19;

constexpr uint32_t kCounterTextSize = 128;
constexpr uint32_t kPlayerTextSize = 24;
constexpr uint32_t kFixedText = 0x8202DF9C;
constexpr uint32_t kStateWord = 0x82A527B8;

uint32_t Record(const uint8_t* base, uint32_t service) {
  return LoadU32(base, front_end_services::ServiceDataSlotOf(service));
}

void AnswerBoolean(PPCContext& ctx, uint8_t* base, PPCFunc* routine) {
  const uint8_t value = Call(ctx, base, routine, Record(base, kMenuService)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, value);
}

}  // namespace

// The popup request's counter text.
PPC_FUNC_IMPL(__imp__sub_821A9478) {
  rex::ppc::GuestStackFrame frame(ctx, base, kCounterTextSize);
  const uint32_t text = frame.local();
  for (uint32_t i = 0; i < kCounterTextSize; i += 4) rex::StoreU32(base, text + i, 0);
  Call(ctx, base, sub_821E6AC0, Record(base, kPopupService), text);
  ctx.r3.u64 = NewStringValue(ctx, base, text);
}

// The player service's text, which its routine leaves empty.
PPC_FUNC_IMPL(__imp__sub_821A9C00) {
  rex::ppc::GuestStackFrame frame(ctx, base, kPlayerTextSize);
  const uint32_t text = frame.local();
  rex::StoreU8(base, text, 0);
  Call(ctx, base, sub_821E70B8, Record(base, kPlayerService), text);
  ctx.r3.u64 = NewStringValue(ctx, base, text);
}

// The image's fixed text.
PPC_FUNC_IMPL(__imp__sub_821AAF08) { ctx.r3.u64 = NewStringValue(ctx, base, kFixedText); }

// The pending menu movie name, handed out once; empty when none is pending.
PPC_FUNC_IMPL(__imp__sub_821AB5C0) {
  const uint32_t name = Call(ctx, base, sub_821E6BA8, Record(base, kMenuService)).u32();
  const uint32_t value = pim::builtins::TakeStringValue(ctx, base);
  if (value != 0 && name != 0) Call(ctx, base, sub_821AB240, value, name);
  ctx.r3.u64 = value;
}

// Whether a menu movie name is pending.
PPC_FUNC_IMPL(__imp__sub_821ADA30) { AnswerBoolean(ctx, base, sub_821E6B88); }

// The progress level word.
PPC_FUNC_IMPL(__imp__sub_821AF680) {
  const int32_t value = Call(ctx, base, sub_820FBE68, progress::kProgressState.address()).s32();
  ctx.r3.u64 = NewInteger(ctx, base, value);
}

// The front end's state word, read at every call.
PPC_FUNC_IMPL(__imp__sub_821AF7F0) {
  ctx.r3.u64 = NewInteger(ctx, base, static_cast<int32_t>(LoadU32(base, kStateWord)));
}

// The front end's state query.
PPC_FUNC_IMPL(__imp__sub_821AF958) {
  const int32_t value = Call(ctx, base, sub_821E6CE0, Record(base, kMenuService)).s32();
  ctx.r3.u64 = NewInteger(ctx, base, value);
}

// The online session's flag byte and the mode test.
PPC_FUNC_IMPL(__imp__sub_821AFAC8) { AnswerBoolean(ctx, base, sub_821EA598); }
PPC_FUNC_IMPL(__imp__sub_821AFDA8) { AnswerBoolean(ctx, base, sub_821E6D00); }

// The go-online step; the integer 0 whatever it answers.
PPC_FUNC_IMPL(__imp__sub_821B0110) {
  Call(ctx, base, sub_821E6D38, Record(base, kOnlineService));
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}
