// Online request natives: the request screen starts a named request (a count of two or more is
// first confirmed by the player), follows its state, reads the notice popup's answer latch and
// a flag byte of the main game object. The work is done by the front end's player action
// routines, which are handed the screen's PlayerActionData record.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/player_action_data.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using namespace front_end_records;
using rex::ppc::Call;

namespace {

constexpr uint32_t kPlayerService = 19;
constexpr uint32_t kRequestFlagNames = 0x825F6358;  // three name addresses
constexpr uint32_t kRequestFlagCount = 3;
// The request text is read into a 16-byte buffer: at most 15 characters and the NUL.
constexpr uint32_t kRequestTextSize = 16;

uint32_t Record(const uint8_t* base) {
  return rex::LoadU32(base, front_end_services::ServiceDataSlotOf(kPlayerService));
}

}  // namespace

// The request state: an IntegerValue, or 0 without a record.
PPC_FUNC_IMPL(__imp__sub_821B1230) {
  const uint32_t record = Record(base);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t state = Call(ctx, base, sub_821E6E90, record).s32();
  ctx.r3.u64 = NewInteger(ctx, base, state);
}

// A BooleanValue of the shared query's answer (always false).
PPC_FUNC_IMPL(__imp__sub_821B1C20) {
  const uint8_t answer = Call(ctx, base, sub_82103ED8, Record(base)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, answer);
}

// An object of the three request flags as BooleanValues.
PPC_FUNC_IMPL(__imp__sub_821B1D90) {
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t flags = frame.local();
  Call(ctx, base, sub_821E7060, Record(base), flags, flags + 1, flags + 2);
  uint8_t f[kRequestFlagCount];
  for (uint32_t k = 0; k < kRequestFlagCount; ++k) f[k] = rex::LoadU8(base, flags + k);
  const uint32_t object = NewScriptObject(ctx, base, kRequestFlagCount);
  for (uint32_t k = 0; k < kRequestFlagCount; ++k)
    SetMemberByTable(ctx, base, object, kRequestFlagNames, k, NewBoolean(ctx, base, f[k]));
  ctx.r3.u64 = object;
}

// Shows the notice popup when its flag is set; an IntegerValue 0.
PPC_FUNC_IMPL(__imp__sub_821B2330) {
  const uint32_t record = Record(base);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Call(ctx, base, sub_821EF538, record);
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

// Reads and clears the answer latch: a BooleanValue of the byte read.
PPC_FUNC_IMPL(__imp__sub_821B2498) {
  const rex::GuestRef<PlayerActionData> record(Record(base));
  if (record.address() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint8_t latch = kAnswerLatch.Load(base, record);
  kAnswerLatch.Store(base, record, 0);
  ctx.r3.u64 = NewBoolean(ctx, base, latch);
}

// Starts a request: argument 1 = its text (cut to 15 characters), argument 2 = the count. A
// BooleanValue true when the routine accepted it.
PPC_FUNC_IMPL(__imp__sub_821B2A10) {
  const uint32_t record = Record(base);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, kRequestTextSize);
  const uint32_t text = frame.local();
  TextArgument(ctx, base, 1, text, kRequestTextSize);
  const int32_t count = IntegerArgument(ctx, base, 2);
  const int32_t result =
      Call(ctx, base, sub_821F3950, record, text, static_cast<uint32_t>(count)).s32();
  ctx.r3.u64 = NewBoolean(ctx, base, result == 0 ? 1 : 0);
}

// The main game object's flag byte: a BooleanValue.
PPC_FUNC_IMPL(__imp__sub_821B2C38) {
  const uint8_t flag = Call(ctx, base, sub_821E7298, Record(base)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, flag);
}

// Sets the main game object's flag byte from argument 1 as a truth value; an IntegerValue 0.
PPC_FUNC_IMPL(__imp__sub_821B2DA8) {
  const bool value = TruthArgument(ctx, base, 1);
  Call(ctx, base, sub_821E72A8, Record(base), value ? 1u : 0u);
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}
