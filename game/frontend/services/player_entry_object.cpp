// The object menu scripts receive for one online player: the name, the status text and three
// status codes folded from the fourteen player status flags, with flag 13 as a truth value.
#include <array>
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "game/pim/builtins/builtin_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::ppc::Call;

namespace {

constexpr uint32_t kPlayerService = 19;
constexpr uint32_t kPlayerEntryNames = 0x825F62E4;  // six name addresses
constexpr uint32_t kPlayerEntryCapacity = 6;
constexpr uint32_t kStatusTextSize = 100;
constexpr uint32_t kStatusFlagCount = 14;
constexpr uint32_t kMemberFlag = 13;

// Each status code is the first flag set among its own, in this order; -1 when none is.
constexpr std::array<uint8_t, 5> kCodeA = {3, 5, 4, 6, 11};
constexpr std::array<uint8_t, 4> kCodeB = {12, 2, 1, 0};
constexpr std::array<uint8_t, 4> kCodeC = {8, 10, 7, 9};

template <size_t N>
int32_t StatusCode(const uint8_t (&flags)[kStatusFlagCount], const std::array<uint8_t, N>& order) {
  for (uint8_t index : order) {
    if (flags[index] != 0) return index;
  }
  return -1;
}

// A new StringValue given a copy of a text, or 0.
uint32_t TextValue(PPCContext& ctx, uint8_t* base, uint32_t value, uint32_t text) {
  if (value != 0) Call(ctx, base, sub_821AB240, value, text);
  return value;
}

}  // namespace

// r3 = the player's name (NUL-terminated); r3 = the PlayerEntryObject, or 0.
PPC_FUNC_IMPL(__imp__sub_821B0558) {
  const uint32_t name = ctx.r3.u32;
  const uint32_t record = rex::LoadU32(base, front_end_services::ServiceDataSlotOf(kPlayerService));
  rex::ppc::GuestStackFrame frame(ctx, base, kStatusTextSize);
  const uint32_t status_text = frame.local();
  const uint32_t object = NewScriptObject(ctx, base, kPlayerEntryCapacity);

  const uint32_t name_value = TextValue(ctx, base, pim::builtins::TakeStringValue(ctx, base), name);
  SetMemberByTable(ctx, base, object, kPlayerEntryNames, 0, name_value);

  const uint32_t status_value = pim::builtins::TakeStringValue(ctx, base);
  Call(ctx, base, sub_821EE8F0, record, name, status_text);
  SetMemberByTable(ctx, base, object, kPlayerEntryNames, 1,
                   TextValue(ctx, base, status_value, status_text));

  uint8_t flags[kStatusFlagCount];
  for (uint32_t i = 0; i < kStatusFlagCount; ++i)
    flags[i] = Call(ctx, base, sub_821EEF88, record, name, i).u8();
  SetMemberByTable(ctx, base, object, kPlayerEntryNames, 2,
                   NewInteger(ctx, base, StatusCode(flags, kCodeA)));
  SetMemberByTable(ctx, base, object, kPlayerEntryNames, 3,
                   NewInteger(ctx, base, StatusCode(flags, kCodeB)));
  SetMemberByTable(ctx, base, object, kPlayerEntryNames, 4,
                   NewInteger(ctx, base, StatusCode(flags, kCodeC)));
  SetMemberByTable(ctx, base, object, kPlayerEntryNames, 5,
                   NewBoolean(ctx, base, flags[kMemberFlag]));
  ctx.r3.u64 = object;
}
