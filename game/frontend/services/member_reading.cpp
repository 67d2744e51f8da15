// Named members of script objects read for the game: one member that must be a heap object,
// the settings of an online game set-up from five members, and a name put into a text.
#include "game/frontend/services/member_reading.h"

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::LoadU32;
using rex::ppc::Call;

namespace {

// The name resolver's answer for a name slot, when it is a heap object.
uint32_t ResolveMember(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name_slot) {
  const uint32_t value =
      Call(ctx, base, sub_82438B68, pim::kInterpreterContext, object, 0u, name_slot, 1u, 1u, 0u)
          .u32();
  if (value == 0 || (LoadU32(base, value + 4) & pim::kConstructedBit) == 0) return 0;
  return value;
}

constexpr uint32_t kSetupMemberNames = 0x825F6378;  // six name addresses

// Where the set-up members go, in the order they are looked up.
struct SetupField {
  uint32_t name_entry;
  uint32_t offset;
};
constexpr SetupField kSetupIntegers[] = {{1, 8}, {2, 12}, {4, 16}, {3, 4}};
constexpr SetupField kSetupFlag = {5, 21};

// A name is put into a text cut to 29 characters.
constexpr uint32_t kNameUnits = 30;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

}  // namespace

namespace front_end_services {

uint32_t ObjectMember(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name) {
  const pim::builtins::TempString slot(ctx, base, name);
  return ResolveMember(ctx, base, object, slot.slot());
}

}  // namespace front_end_services

// r3 = object, r4 = a word holding the member's name as a MovieString; r3 = the member's
// value when it is a heap object, else 0.
PPC_FUNC_IMPL(__imp__sub_821A9960) {
  ctx.r3.u64 = ResolveMember(ctx, base, ctx.r3.u32, ctx.r4.u32);
}

// r3 = a script object (0 passes on as it is), r4 = the 24-byte settings block of an online game
// set-up. A missing member gives 0 without being converted.
PPC_FUNC_IMPL(__imp__sub_821A9CA8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  auto member = [&](uint32_t entry) {
    return front_end_services::ObjectMember(ctx, base, object,
                                            LoadU32(base, kSetupMemberNames + 4 * entry));
  };
  uint32_t values[4];
  for (uint32_t i = 0; i < 4; ++i) values[i] = member(kSetupIntegers[i].name_entry);
  const uint32_t flag = member(kSetupFlag.name_entry);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t v = values[i] == 0 ? 0 : Call(ctx, base, sub_8242C678, values[i]).u32();
    rex::StoreU32(base, block + kSetupIntegers[i].offset, v);
  }
  const uint8_t truth = flag == 0 ? 0 : Call(ctx, base, sub_8242CA40, flag).u8();
  rex::StoreU8(base, block + kSetupFlag.offset, truth);
}

// r3 = UTF-16 output, r4 = UTF-16 format, r5 = a record whose first word is a UTF-8 name: the
// format with the name as its first text.
PPC_FUNC_IMPL(__imp__sub_821AB1C0) {
  const uint32_t output = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  const uint32_t name = LoadU32(base, ctx.r5.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, 2 * kNameUnits);
  Call(ctx, base, sub_82361D08, name, frame.local(), kNameUnits);
  Call(ctx, base, sub_8236B2F8, output, format, frame.local(), 0u, 0u, 0u, kNoLimit);
}
