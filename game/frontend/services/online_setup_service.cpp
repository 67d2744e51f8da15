// Online game set-up service natives: the settings a menu hands over start the game creation,
// the set-up record's flags, a player's gamer card, and the status object built from the
// record's 34-byte status block.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::ppc::Call;

namespace {

constexpr uint32_t kSetupService = 22;
constexpr uint32_t kStandingsService = 25;
constexpr uint32_t kRequestBlockSize = 24;

// The status object's members: block offsets of integers and bytes, then the flag argument.
constexpr uint32_t kStatusNames = 0x825F6390;  // eleven name addresses
constexpr uint32_t kStatusCapacity = 11;
struct StatusField {
  uint32_t offset;
  bool byte;
};
constexpr StatusField kStatusFields[10] = {{8, false},  {12, false}, {0, false},  {16, false},
                                           {20, false}, {24, false}, {28, false}, {32, true},
                                           {4, false},  {33, true}};

uint32_t Record(const uint8_t* base, uint32_t service) {
  return LoadU32(base, front_end_services::ServiceDataSlotOf(service));
}

}  // namespace

// Argument 1 = the settings object: its settings start the online game's creation; the integer
// 0. The block starts cleared, so the bytes the members do not fill reach the record as 0.
PPC_FUNC_IMPL(__imp__sub_821B30D8) {
  rex::ppc::GuestStackFrame frame(ctx, base, kRequestBlockSize);
  const uint32_t block = frame.local();
  for (uint32_t i = 0; i < kRequestBlockSize; i += 4) rex::StoreU32(base, block + i, 0);
  Call(ctx, base, sub_821A9CA8, Argument(base, 1), block);
  Call(ctx, base, sub_821F3E40, Record(base, kSetupService), rex::LoadU64(base, block),
       rex::LoadU64(base, block + 8), rex::LoadU64(base, block + 16));
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}

// The set-up record's flag, read and cleared by its routine.
PPC_FUNC_IMPL(__imp__sub_821B3418) {
  const uint8_t flag = Call(ctx, base, sub_821E7908, Record(base, kSetupService)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, flag);
}

// Argument 1 = a player's name: shows that player's gamer card; the integer 0.
PPC_FUNC_IMPL(__imp__sub_821B40A8) {
  uint32_t answer = 0;
  {
    const ArgumentString name(ctx, base, 1);
    Call(ctx, base, sub_821E7D90, Record(base, kSetupService), name.text());
    answer = NewInteger(ctx, base, 0);
  }
  ctx.r3.u64 = answer;
}

// The set-up record's second query as 0 or 1.
PPC_FUNC_IMPL(__imp__sub_821B4478) {
  const uint8_t value = Call(ctx, base, sub_821E7920, Record(base, kSetupService)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, value != 0 ? 1 : 0);
}

// The standings record's flag, as its low byte.
PPC_FUNC_IMPL(__imp__sub_821B7188) {
  const uint8_t value = Call(ctx, base, sub_821E8BA0, Record(base, kStandingsService)).u8();
  ctx.r3.u64 = NewBoolean(ctx, base, value);
}

// r3 = the status block, r4 = the flag; r3 = the status object, or 0.
PPC_FUNC_IMPL(__imp__sub_821B4FB8) {
  const uint32_t block = ctx.r3.u32;
  const uint8_t flag = ctx.r4.u8;
  const uint32_t object = NewScriptObject(ctx, base, kStatusCapacity);
  for (uint32_t i = 0; i < kStatusCapacity; ++i) {
    uint32_t value;
    if (i == kStatusCapacity - 1) {
      value = NewBoolean(ctx, base, flag);
    } else if (kStatusFields[i].byte) {
      value = NewBoolean(ctx, base, rex::LoadU8(base, block + kStatusFields[i].offset));
    } else {
      value = NewInteger(ctx, base,
                         static_cast<int32_t>(LoadU32(base, block + kStatusFields[i].offset)));
    }
    SetMemberByTable(ctx, base, object, kStatusNames, i, value);
  }
  ctx.r3.u64 = object;
}
