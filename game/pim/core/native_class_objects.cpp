// Member-table objects: the native-class object of the front-end services with its member table
// held by address, the keyed object made for a script call's locals, and the named table
// object's destructors.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kNativeClassKind = 37;
constexpr uint32_t kNativeClassBaseClass = 0x820542F0;
constexpr uint32_t kNativeClassTable = 8;  // u32: the MemberTable's address, or 0
constexpr uint32_t kNativeClassSize = 12;  // u32: NextObjectSize at construction
constexpr uint32_t kNativeClassObjectSize = 16;
constexpr uint32_t kMemberTableSize = 20;
constexpr uint32_t kKeyedObjectClass = 0x82054274;
constexpr uint32_t kKeyedObjectSize = 32;
constexpr uint32_t kKeyedObjectKind = 20;
constexpr uint32_t kDefinitionCapacityHint = 44;  // u16
constexpr uint32_t kDefinitionCaptured = 40;
constexpr int32_t kDefaultKeyedCapacity = 4;
constexpr uint32_t kNamedTableClass = 0x820542B0;
constexpr uint32_t kNamedTableName = 32;
constexpr uint32_t kNamedTableObjectSize = 64;
constexpr uint32_t kScopeOverrideObject = kMovieActivationWord;

uint32_t TableOf(const uint8_t* base, uint32_t object) {
  return LoadU32(base, object + kNativeClassTable);
}

void DestroyMembers(PPCContext& ctx, uint8_t* base, uint32_t object) {
  StoreU32(base, object, kNativeClassBaseClass);
  const uint32_t table = TableOf(base, object);
  if (table != 0) {
    Call(ctx, base, sub_82455AF0, table);
    Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), table, kMemberTableSize);
  }
  StoreU32(base, object, kBaseObjectClass);
}

uint32_t BuildKeyedObject(PPCContext& ctx, uint8_t* base, uint32_t definition) {
  const uint32_t object =
      Call(ctx, base, sub_8242B338, LoadU32(base, kObjectHeapWord), kKeyedObjectSize).u32();
  if (object == 0) {
    StoreU32(base, kScopeOverrideObject, 0);
    return 0;
  }
  ConstructHeader(base, object, kKeyedObjectKind, kBaseObjectClass);
  StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kPermanentBit);
  StoreU32(base, object, kObjectBuildingClass);
  const uint16_t hint = LoadU16(base, definition + kDefinitionCapacityHint);
  Call(ctx, base, sub_82455AA0, object + kMemberTable,
       hint != 0 ? static_cast<int32_t>(hint) : kDefaultKeyedCapacity);
  const uint32_t captured = LoadU32(base, definition + kDefinitionCaptured);
  StoreU32(base, object + kActivationCaptured, captured);
  StoreU32(base, object, kKeyedObjectClass);
  if (captured != 0) builtins::AddRef(ctx, base, captured);
  StoreU32(base, kScopeOverrideObject, object);
  builtins::AddRef(ctx, base, object);
  return object;
}

void DestroyNamedTable(PPCContext& ctx, uint8_t* base, uint32_t object) {
  StoreU32(base, object, kNamedTableClass);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(object + kNamedTableName)));
  StoreU32(base, object, kPlainObjectClass);
  Call(ctx, base, sub_82455AF0, object + kMemberTable);
  StoreU32(base, object, kBaseObjectClass);
}

}  // namespace

// Construct a native-class object: r3 = object, r4 = member-table capacity hint.
PPC_FUNC_IMPL(__imp__sub_8242BF18) {
  const uint32_t object = ctx.r3.u32;
  const int32_t hint = static_cast<int32_t>(ctx.r4.u32);
  ConstructHeader(base, object, kNativeClassKind, kBaseObjectClass);
  StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kPermanentBit);
  StoreU32(base, object, kNativeClassBaseClass);
  const uint32_t table =
      Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), kMemberTableSize).u32();
  if (table != 0) Call(ctx, base, sub_82455AA0, table, hint);
  StoreU32(base, object + kNativeClassTable, table);
  StoreU32(base, object + kNativeClassSize, LoadU32(base, kNextObjectSize));
  ctx.r3.u64 = object;
}

PPC_FUNC_IMPL(__imp__sub_8242BEA8) { DestroyMembers(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8242C008) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  DestroyMembers(ctx, base, object);
  if (flags & 1) {
    Call(ctx, base, sub_8242B398, LoadU32(base, kObjectHeapWord), object, kNativeClassObjectSize);
  }
  ctx.r3.u64 = object;
}

// Find and add-when-absent on the table held at +8 (a missing table finds nothing).
PPC_FUNC_IMPL(__imp__sub_8242BE98) {
  const uint32_t table = TableOf(base, ctx.r3.u32);
  ctx.r3.u64 = table == 0 ? 0 : Call(ctx, base, sub_82456D90, table, ctx.r4.u32).u32();
}
PPC_FUNC_IMPL(__imp__sub_8242BE30) {
  const uint32_t table = TableOf(base, ctx.r3.u32);
  ctx.r3.u64 = table == 0 ? 0 : Call(ctx, base, sub_82456D90, table, ctx.r5.u32).u32();
}
PPC_FUNC_IMPL(__imp__sub_8242BE40) {
  const uint32_t table = TableOf(base, ctx.r3.u32);
  if (table != 0) Call(ctx, base, sub_824570E0, table, ctx.r5.u32, ctx.r6.u32);
  ctx.r3.u64 = 1;
}
PPC_FUNC_IMPL(__imp__sub_8242BEA0) {
  const uint32_t table = TableOf(base, ctx.r3.u32);
  if (table != 0) Call(ctx, base, sub_824570E0, table, ctx.r4.u32, ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_8242BE70) { ctx.r3.u64 = TableOf(base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8242BE78) { ctx.r3.u64 = 1; }
PPC_FUNC_IMPL(__imp__sub_8242BE80) {
  const uint32_t object = ctx.r3.u32;
  Call(ctx, base, sub_82456A40, TableOf(base, object), object);
}
// Empty members: the further arguments pass through unchanged.
PPC_FUNC_IMPL(__imp__sub_8242BE90) {
  ctx.r3.u64 = TableOf(base, ctx.r3.u32);
  Call(ctx, base, sub_82455BD0);
}

// Keyed object for a definition, made the current activation, one reference for the caller.
PPC_FUNC_IMPL(__imp__sub_8242A1C0) { ctx.r3.u64 = BuildKeyedObject(ctx, base, ctx.r3.u32); }

// Set a member of the current activation, made first from the definition when there is none.
PPC_FUNC_IMPL(__imp__sub_8242AA50) {
  const uint32_t definition = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  if (LoadU32(base, kScopeOverrideObject) == 0) BuildKeyedObject(ctx, base, definition);
  const uint32_t object = LoadU32(base, kScopeOverrideObject);
  if (object != 0) Call(ctx, base, sub_82456ED8, object + kMemberTable, key, value);
}

PPC_FUNC_IMPL(__imp__sub_8242A3C8) { DestroyNamedTable(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8242A458) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  if (flags & 2) {
    const uint32_t count_word = object - 4;
    for (uint32_t i = LoadU32(base, count_word); i-- > 0;) {
      DestroyNamedTable(ctx, base, object + kNamedTableObjectSize * i);
    }
    ctx.r3.u64 = count_word;
    return;
  }
  DestroyNamedTable(ctx, base, object);
  if (flags & 1) {
    Call(ctx, base, sub_8242B398, LoadU32(base, kObjectHeapWord), object, kNamedTableObjectSize);
  }
  ctx.r3.u64 = object;
}
