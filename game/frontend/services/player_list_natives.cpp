// Player list service natives: a player action on a named player (and the one action the menus
// always ask for), a two-text request, the friends list and the lookup of a player by name as
// an object of five members. Each hands the PlayerActionData record to its routine.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::ppc::Call;
using rex::ppc::GuestStackFrame;

namespace {

constexpr uint32_t kPlayerService = 19;
// A player name: 15 characters and the NUL; the second text of a request: 207 and the NUL.
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kLongTextSize = 208;
constexpr uint32_t kStandingAction = 17;
constexpr uint32_t kLookupNames = 0x825F62FC;  // five name addresses
constexpr uint32_t kLookupCapacity = 5;

uint32_t Record(const uint8_t* base) {
  return rex::LoadU32(base, front_end_services::ServiceDataSlotOf(kPlayerService));
}

// Runs player action `action` on the name in `name`; true when the routine accepted it.
void AnswerAction(PPCContext& ctx, uint8_t* base, uint32_t name, int32_t action) {
  const uint32_t result =
      Call(ctx, base, sub_821F3390, Record(base), name, static_cast<uint32_t>(action)).u32();
  ctx.r3.u64 = NewBoolean(ctx, base, result == 0 ? 1 : 0);
}

}  // namespace

// Argument 1 = player name, argument 2 = the action.
PPC_FUNC_IMPL(__imp__sub_821B13A0) {
  GuestStackFrame frame(ctx, base, kNameSize);
  TextArgument(ctx, base, 1, frame.local(), kNameSize);
  const int32_t action = IntegerArgument(ctx, base, 2);
  AnswerAction(ctx, base, frame.local(), action);
}

// Argument 1 = player name; the action is always 17.
PPC_FUNC_IMPL(__imp__sub_821B2830) {
  GuestStackFrame frame(ctx, base, kNameSize);
  TextArgument(ctx, base, 1, frame.local(), kNameSize);
  AnswerAction(ctx, base, frame.local(), kStandingAction);
}

// Argument 1 = a short text, argument 2 = a long text; the low byte of the routine's answer.
PPC_FUNC_IMPL(__imp__sub_821B2610) {
  GuestStackFrame frame(ctx, base, kNameSize + kLongTextSize);
  const uint32_t first = frame.local();
  const uint32_t second = first + kNameSize;
  TextArgument(ctx, base, 1, first, kNameSize);
  TextArgument(ctx, base, 2, second, kLongTextSize);
  const uint8_t result = Call(ctx, base, sub_821EF430, Record(base), first, second).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, result);
}

// Shows the friends list; the integer 0.
PPC_FUNC_IMPL(__imp__sub_821B2F70) {
  Call(ctx, base, sub_821E72F8, Record(base));
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

// Argument 1 = player name: the lookup's answer, the name, its two texts and its flag byte as
// an object. The two texts start empty and are read no further than their buffers.
PPC_FUNC_IMPL(__imp__sub_821B15C8) {
  GuestStackFrame frame(ctx, base, kNameSize + kLongTextSize + kNameSize + 16);
  const uint32_t name = frame.local();
  const uint32_t long_text = name + kNameSize;
  const uint32_t short_text = long_text + kLongTextSize;
  const uint32_t flag = short_text + kNameSize;
  TextArgument(ctx, base, 1, name, kNameSize);
  rex::StoreU8(base, long_text, 0);
  rex::StoreU8(base, short_text, 0);
  rex::StoreU8(base, flag, 0);
  const uint8_t found =
      Call(ctx, base, sub_821E6FF8, Record(base), name, long_text, short_text, flag).u8();
  rex::StoreU8(base, long_text + kLongTextSize - 1, 0);
  rex::StoreU8(base, short_text + kNameSize - 1, 0);
  const uint32_t object = NewScriptObject(ctx, base, kLookupCapacity);
  const uint32_t values[kLookupCapacity] = {
      NewBoolean(ctx, base, found),
      NewStringValue(ctx, base, name),
      NewStringValue(ctx, base, long_text),
      NewStringValue(ctx, base, short_text),
      NewBoolean(ctx, base, rex::LoadU8(base, flag)),
  };
  for (uint32_t k = 0; k < kLookupCapacity; ++k)
    SetMemberByTable(ctx, base, object, kLookupNames, k, values[k]);
  ctx.r3.u64 = object;
}
