// Online set-up natives: the actions of the online game set-up screens (settings from a script
// object, the game to join, ten slot numbers from an array, the review screen of a player) and
// the states they report (used game-list entries, the session check and status, the online
// manager's flag). Each hands the OnlineSetupRecord to its routine.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "game/online/net_session_fields.h"
#include "game/pim/builtins/builtin_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::ppc::Call;
using rex::ppc::GuestStackFrame;

namespace {

constexpr uint32_t kSetupService = 22;
// The settings record handed over by value: nine words in five double-word registers.
constexpr uint32_t kSettingsSize = 40;
constexpr uint32_t kSlotNumbers = 10;
constexpr uint32_t kSessionQuerySize = 176;
constexpr uint32_t kSessionQueryFlag = 69;

uint32_t Record(const uint8_t* base) {
  return LoadU32(base, front_end_services::ServiceDataSlotOf(kSetupService));
}

void Act(PPCContext& ctx, uint8_t* base, PPCFunc* routine) {
  Call(ctx, base, routine, Record(base));
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

}  // namespace

// The game flow's refresh; the integer 0.
PPC_FUNC_IMPL(__imp__sub_821B32B0) { Act(ctx, base, sub_821E7840); }
PPC_FUNC_IMPL(__imp__sub_821B3AA0) { Act(ctx, base, sub_821E7C18); }

// Argument 1 = a settings object whose members fill the settings record stored in the set-up
// record (undefined without one). The record starts cleared, so the words the members do not
// fill go over as 0.
PPC_FUNC_IMPL(__imp__sub_821B36F8) {
  const uint32_t record = Record(base);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  GuestStackFrame frame(ctx, base, kSettingsSize);
  const uint32_t settings = frame.local();
  for (uint32_t i = 0; i < kSettingsSize; i += 4) rex::StoreU32(base, settings + i, 0);
  Call(ctx, base, sub_821A9FD0, Argument(base, 1), settings);
  Call(ctx, base, sub_821E7850, record, rex::LoadU64(base, settings),
       rex::LoadU64(base, settings + 8), rex::LoadU64(base, settings + 16),
       rex::LoadU64(base, settings + 24), rex::LoadU64(base, settings + 32));
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

// The number of used game-list entries plus 1.
PPC_FUNC_IMPL(__imp__sub_821B3588) {
  const int32_t count = Call(ctx, base, sub_821E78D8, Record(base)).s32();
  ctx.r3.u64 = NewInteger(ctx, base, count);
}

// Argument 1 = the game to take; the integer 0.
PPC_FUNC_IMPL(__imp__sub_821B38D8) {
  const int32_t n = IntegerArgument(ctx, base, 1);
  Call(ctx, base, sub_821E7980, Record(base), n);
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

// Argument 1 = an array of ten slot numbers (missing ones, and anything but an array, give 0);
// the integer 0.
PPC_FUNC_IMPL(__imp__sub_821B3EE8) {
  GuestStackFrame frame(ctx, base, 4 * kSlotNumbers);
  const uint32_t numbers = frame.local();
  const uint32_t array = Argument(base, 1);
  const bool is_array = pim::builtins::IsArray(base, array);
  for (uint32_t i = 0; i < kSlotNumbers; ++i) {
    int32_t n = 0;
    if (is_array) {
      const uint32_t element = Call(ctx, base, sub_824507A8, array, i).u32();
      n = Call(ctx, base, sub_8242C678, element).s32();
    }
    rex::StoreU32(base, numbers + 4 * i, static_cast<uint32_t>(n));
  }
  Call(ctx, base, sub_821E7C08, Record(base), numbers);
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

// The session check and the session status code (undefined without a record).
PPC_FUNC_IMPL(__imp__sub_821B3C08) {
  const uint32_t record = Record(base);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint8_t ok = Call(ctx, base, sub_821EFC20, record).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, ok);
}
PPC_FUNC_IMPL(__imp__sub_821B3D78) {
  const uint32_t record = Record(base);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t status = Call(ctx, base, sub_821EFD38, record).s32();
  ctx.r3.u64 = NewInteger(ctx, base, status);
}

// Argument 1 = a player's name: that player's review screen; the integer 0.
PPC_FUNC_IMPL(__imp__sub_821B4290) {
  uint32_t answer = 0;
  {
    const ArgumentString name(ctx, base, 1);
    Call(ctx, base, sub_821E7DF0, Record(base), name.text());
    answer = NewInteger(ctx, base, 0);
  }
  ctx.r3.u64 = answer;
}

// The online manager's flag, from a session query record it completes.
PPC_FUNC_IMPL(__imp__sub_821B45F8) {
  GuestStackFrame frame(ctx, base, kSessionQuerySize);
  const uint32_t query = frame.local();
  Call(ctx, base, sub_8222FBC0, query);
  Call(ctx, base, sub_823682A0, net_session::kOnlineManager.address(), query);
  ctx.r3.u64 = NewBoolean(ctx, base, rex::LoadU8(base, query + kSessionQueryFlag));
}
