// The registry native that scripts use to enter and remove named values, the release of the
// runtime's global objects in their fixed order, and the end of the two value singletons.
#include <iterator>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_method_frame.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kRegistryTableSize = 20;
constexpr int32_t kRegistryBuckets = 8;
constexpr uint32_t kStringObjectKind = 42;
constexpr uint32_t kStringObjectValue = 32;
constexpr uint32_t kUndefinedKind = 3;
constexpr uint32_t kDisplayStateSize = 960;
constexpr uint32_t kSlotCollectorStep = 11;

// The global objects in the order they are dropped; the display state block goes back after
// the sixth.
constexpr uint32_t kReleasedGlobals[] = {kServiceRegistryObject,
                                         kGlobalObject,
                                         kSingletonObject23,
                                         kSingletonObject24,
                                         kSingletonObject39,
                                         kEmptyStringValue,
                                         0x82D39928,
                                         0x82D39900,
                                         0x82D39904,
                                         0x82D39934,
                                         0x82D398F4,
                                         0x82D398EC,
                                         0x82D39968,
                                         0x82D398E8};
constexpr size_t kDisplayStateAfter = 6;

// A boolean value (recycled first), or 0 when none could be made.
uint32_t NewBoolean(PPCContext& ctx, uint8_t* base, bool value) {
  return builtins::NewValue(ctx, base, kBooleanValuePool, kBooleanKind, kBooleanValueClass,
                            [&](uint32_t at) { StoreU8(base, at, value ? 1 : 0); });
}

// The registry key of a name value, or 0 when the name is no string.
uint32_t KeyOf(const uint8_t* base, uint32_t name) {
  const uint32_t header = LoadU32(base, name + 4);
  if ((header & kConstructedBit) == 0) return 0;
  if ((header & kKindMask) == kStringKind) return name + kStringValueString;
  if ((header & kKindMask) == kStringObjectKind) {
    return LoadU32(base, name + kStringObjectValue) + kStringValueString;
  }
  return 0;
}

bool Register(PPCContext& ctx, uint8_t* base, int32_t count) {
  if (count != 2) return false;
  const uint32_t key = KeyOf(base, string_methods::Argument(base, 0));
  if (key == 0) return false;
  if (LoadU32(base, kRegistryTable) == 0) {
    const uint32_t table =
        Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), kRegistryTableSize).u32();
    if (table != 0) Call(ctx, base, sub_82455AA0, table, kRegistryBuckets);
    StoreU32(base, kRegistryTable, table);
  }
  const uint32_t table = LoadU32(base, kRegistryTable);
  if (table == 0) return false;  // no table could be made: nothing is entered
  const uint32_t value = string_methods::Argument(base, 1);
  if ((LoadU32(base, value + 4) & kKindMask) == kUndefinedKind) {
    Call(ctx, base, sub_82456B98, table, key);
  } else {
    Call(ctx, base, sub_82456ED8, table, key, value);
  }
  return true;
}

}  // namespace

// Registry native: r4 = argument count; name and value on the value stack. A boolean answer.
PPC_FUNC_IMPL(__imp__sub_8242E568) {
  const bool done = Register(ctx, base, static_cast<int32_t>(ctx.r4.u32));
  ctx.r3.u64 = NewBoolean(ctx, base, done);
}

// Release of the global objects: the registry table, then each object's collector step and
// drop, in the fixed order.
PPC_FUNC_IMPL(__imp__sub_8242D788) {
  const uint32_t table = LoadU32(base, kRegistryTable);
  if (table != 0) {
    Call(ctx, base, sub_82455BD0, table);
    const uint32_t still = LoadU32(base, kRegistryTable);
    if (still != 0) {
      Call(ctx, base, sub_82455AF0, still);
      Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), still, kRegistryTableSize);
    }
    StoreU32(base, kRegistryTable, 0);
  }
  for (size_t i = 0; i < std::size(kReleasedGlobals); ++i) {
    const uint32_t global = kReleasedGlobals[i];
    const uint32_t object = LoadU32(base, global);
    if (object != 0) {  // a set-up that could not make an object left 0
      CallVirtualSlot(ctx, base, object, kSlotCollectorStep);
      CallVirtualSlot(ctx, base, object, kSlotDropReference);
    }
    StoreU32(base, global, 0);
    if (i + 1 == kDisplayStateAfter) {
      Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord),
           LoadU32(base, kDisplayStateRecord), kDisplayStateSize);
    }
  }
}

// The end of the undefined and null values.
PPC_FUNC_IMPL(__imp__sub_8242DAD0) {
  CallVirtualSlot(ctx, base, LoadU32(base, kUndefinedValueWord), kSlotDestroyAtZero);
  CallVirtualSlot(ctx, base, LoadU32(base, kNullValueWord), kSlotDestroyAtZero);
}
