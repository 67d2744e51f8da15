// List natives and parameter-object readers: lists of texts from the front end's routines
// answered as arrays of StringValues, and named members of a script object read into the
// settings records of the game.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/member_reading.h"
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::ppc::Call;

namespace {

// The record of the list service, and of the service that applies the settings record.
constexpr uint32_t kListSlot = 0x82A52264;
constexpr uint32_t kSettingsSlot = 0x82A52260;
constexpr uint32_t kArraySize = 44;

constexpr uint32_t kSettingsNames = 0x825F6520;  // four names
constexpr uint32_t kSetupNames = 0x825F6390;     // entries 2 to 9 are read
constexpr uint32_t kSettingsRecordSize = 10;

enum class Conversion { kInteger, kTruth };
struct MemberField {
  uint32_t name_entry;
  uint32_t offset;
  Conversion conversion;
};

// Settings record of four fields from the parameter object.
constexpr MemberField kSettingsFields[] = {{0, 0, Conversion::kInteger},
                                           {1, 4, Conversion::kInteger},
                                           {2, 8, Conversion::kTruth},
                                           {3, 9, Conversion::kTruth}};
// Set-up record of eight fields, in the order they are read.
constexpr MemberField kSetupFields[] = {
    {2, 0, Conversion::kInteger},  {3, 16, Conversion::kInteger}, {4, 20, Conversion::kInteger},
    {5, 24, Conversion::kInteger}, {6, 28, Conversion::kInteger}, {7, 32, Conversion::kTruth},
    {8, 4, Conversion::kInteger},  {9, 33, Conversion::kTruth}};

// Reads the fields from the members named by `names`; answers the last member's value.
template <size_t N>
uint32_t ReadMembers(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t names,
                     const MemberField (&fields)[N], uint32_t record) {
  uint32_t value = 0;
  for (const MemberField& f : fields) {
    // Without an object every member counts as absent.
    value = object == 0 ? 0
                        : front_end_services::ObjectMember(ctx, base, object,
                                                           LoadU32(base, names + 4 * f.name_entry));
    if (f.conversion == Conversion::kInteger) {
      rex::StoreU32(base, record + f.offset, Call(ctx, base, sub_8242C678, value).u32());
    } else {
      rex::StoreU8(base, record + f.offset, Call(ctx, base, sub_8242CA40, value).u8());
    }
  }
  return value;
}

// An array of the texts of `count` elements; 0 when the array cannot be had.
template <typename Element>
uint32_t TextList(PPCContext& ctx, uint8_t* base, int32_t count, Element element) {
  const uint32_t block =
      Call(ctx, base, sub_8242B338, pim::builtins::ObjectHeap(base), kArraySize).u32();
  if (block == 0) return 0;
  const uint32_t array = Call(ctx, base, sub_824519F8, block).u32();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t value = NewStringValue(ctx, base, element(static_cast<uint32_t>(i)));
    // An element whose value cannot be made is left unset.
    if (value != 0) Call(ctx, base, sub_82450718, array, static_cast<uint32_t>(i), value);
  }
  return array;
}

uint32_t ListRecord(const uint8_t* base) { return LoadU32(base, kListSlot); }

}  // namespace

// Two lists of the list service, and a third chosen by argument 1.
PPC_FUNC_IMPL(__imp__sub_821AA7E8) {
  const uint32_t record = ListRecord(base);
  const int32_t count = Call(ctx, base, sub_821E9DB8, record).s32();
  ctx.r3.u64 = TextList(ctx, base, count,
                        [&](uint32_t i) { return Call(ctx, base, sub_821E9DD0, record, i).u32(); });
}
PPC_FUNC_IMPL(__imp__sub_821AA870) {
  const uint32_t record = ListRecord(base);
  const int32_t count = Call(ctx, base, sub_821E9D90, record).s32();
  ctx.r3.u64 = TextList(ctx, base, count,
                        [&](uint32_t i) { return Call(ctx, base, sub_821E9DA0, record, i).u32(); });
}
PPC_FUNC_IMPL(__imp__sub_821AC658) {
  const int32_t list = IntegerArgument(ctx, base, 1);
  const uint32_t record = ListRecord(base);
  const int32_t count = Call(ctx, base, sub_821E9DF0, record, list).s32();
  ctx.r3.u64 = TextList(ctx, base, count, [&](uint32_t i) {
    return Call(ctx, base, sub_821E9E08, record, list, i).u32();
  });
}

// Argument 1 = a parameter object whose four members fill the settings record, which is then
// applied; r3 = the fourth member's value, or 0.
PPC_FUNC_IMPL(__imp__sub_821AC190) {
  rex::ppc::GuestStackFrame frame(ctx, base, kSettingsRecordSize + 6);
  const uint32_t record = frame.local();
  const uint32_t last =
      ReadMembers(ctx, base, Argument(base, 1), kSettingsNames, kSettingsFields, record);
  Call(ctx, base, sub_821F4F50, LoadU32(base, kSettingsSlot), record);
  ctx.r3.u64 = last;
}

// r3 = a script object, r4 = the set-up record its eight members fill.
PPC_FUNC_IMPL(__imp__sub_821A9FD0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  ReadMembers(ctx, base, object, kSetupNames, kSetupFields, record);
}
