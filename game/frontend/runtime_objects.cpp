// Runtime objects the game makes itself: the base initialisation every one of them shares (with
// the kind-code forms), the script objects natives fill with members, the native-function
// records that bind natives by name, their flags, and the deleting destructors the runtime calls
// for them and for its small records (movie record holders, string entries, 8-byte objects).
#include "game/frontend/native_values.h"
#include "game/pim/core/string_core.h"

using namespace rex;
using namespace pim;
using namespace front_end_values;
using rex::ppc::Call;
namespace strings = pim::strings;

namespace {

// The member-holding part of a ScriptObject or NativeFunctionRecord after its base
// initialisation: the building class, the member table, the flags byte and bits 22-23 cleared.
void BuildMembers(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t capacity) {
  StoreU32(base, object, pim::kObjectBuildingClass);
  Call(ctx, base, sub_82455AA0, object + pim::kMemberTable, capacity);
}
void ClearObjectFlags(uint8_t* base, uint32_t object) {
  StoreU8(base, object + pim::kObjectFlags, 0);
  StoreU32(base, object + pim::kObjectFlags,
           LoadU32(base, object + pim::kObjectFlags) & ~pim::kObjectFlagBits);
}

uint32_t AllocateObject(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return Call(ctx, base, sub_8242B338, builtins::ObjectHeap(base), size).u32();
}
void ReleaseObject(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t size) {
  Call(ctx, base, sub_8242B398, builtins::ObjectHeap(base), object, size);
}

// Deleting destructor of a member-holding object: its table torn down, the root class table
// back, the block returned when asked.
void DestroyMemberObject(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t flags,
                         uint32_t size) {
  StoreU32(base, object, kPlainObjectClass);
  Call(ctx, base, sub_82455AF0, object + pim::kMemberTable);
  StoreU32(base, object, pim::kBaseObjectClass);
  if (flags & kReleaseMemory) ReleaseObject(ctx, base, object, size);
}

// Drops one count of the LoadedMovieRecord a holder names (none for 0); the last one destroys it.
void DropHeldMovie(PPCContext& ctx, uint8_t* base, uint32_t holder) {
  const uint32_t record = LoadU32(base, holder);
  if (record == 0) return;
  if (Call(ctx, base, sub_82452CF0, record).u32() == 0) Call(ctx, base, sub_82452E18, record);
}

// Drops one count of the MovieString a StringEntry holds; at 0 it goes back to the general heap.
void DropEntryString(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(entry)));
}

}  // namespace

// Base initialisation: r3 = object, r4 = kind.
PPC_FUNC_IMPL(__imp__sub_821ACCF8) {
  InitialiseBase(base, ctx.r3.u32, ctx.r4.u32, kPlainBaseClass);
}
// Kind-code initialisation: r3 = object, r4 = kind (0..127).
PPC_FUNC_IMPL(__imp__sub_821ACDF8) { InitialiseBase(base, ctx.r3.u32, ctx.r4.u32, kKindCodeClass); }

// ScriptObject constructor: r3 = 32-byte block, r4 = kind, r5 = member capacity.
PPC_FUNC_IMPL(__imp__sub_821AD110) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t kind = ctx.r4.u32;
  const uint32_t capacity = ctx.r5.u32;
  InitialiseBase(base, object, kind, kPlainBaseClass);
  BuildMembers(ctx, base, object, capacity);
  ClearObjectFlags(base, object);
  StoreU32(base, object, kPlainObjectClass);
  ctx.r3.u64 = object;
}

// A new ScriptObject from the object heap with room for 8 members, or 0.
PPC_FUNC_IMPL(__imp__sub_821AD910) {
  const uint32_t block = AllocateObject(ctx, base, pim::kMovieObjectSize);
  ctx.r3.u64 =
      block == 0
          ? 0
          : Call(ctx, base, sub_821AD110, block, kScriptObjectKind, kScriptObjectCapacity).r3;
}
// The same with the capacity in r3.
PPC_FUNC_IMPL(__imp__sub_821AD968) {
  const uint32_t capacity = ctx.r3.u32;
  const uint32_t block = AllocateObject(ctx, base, pim::kMovieObjectSize);
  ctx.r3.u64 =
      block == 0 ? 0 : Call(ctx, base, sub_821AD110, block, kScriptObjectKind, capacity).r3;
}

// NativeFunctionRecord constructor: r3 = 36-byte block, r4 = the native's code address.
PPC_FUNC_IMPL(__imp__sub_821AD188) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t code = ctx.r4.u32;
  InitialiseBase(base, record, kNativeFunctionKind, 0);
  BuildMembers(ctx, base, record, kNativeFunctionCapacity);
  StoreU32(base, record + kNativeCode, code);
  StoreU32(base, record, kNativeFunctionClass);
  ClearObjectFlags(base, record);
  ctx.r3.u64 = record;
}

// A new NativeFunctionRecord from the object heap for a code address in r3, or 0.
PPC_FUNC_IMPL(__imp__sub_821AD9D0) {
  const uint32_t code = ctx.r3.u32;
  const uint32_t block = AllocateObject(ctx, base, kNativeFunctionRecordSize);
  ctx.r3.u64 = block == 0 ? 0 : Call(ctx, base, sub_821AD188, block, code).r3;
}

// Deleting destructors of NativeFunctionRecords and ScriptObjects: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_821AD270) {
  const uint32_t record = ctx.r3.u32;
  DestroyMemberObject(ctx, base, record, ctx.r4.u32, kNativeFunctionRecordSize);
  ctx.r3.u64 = record;
}
PPC_FUNC_IMPL(__imp__sub_821AB310) {
  const uint32_t object = ctx.r3.u32;
  DestroyMemberObject(ctx, base, object, ctx.r4.u32, pim::kMovieObjectSize);
  ctx.r3.u64 = object;
}

// Deleting destructor of a 28-byte object with a member table: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_821AD0A0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  Call(ctx, base, sub_82455AF0, object + pim::kMemberTable);
  StoreU32(base, object, pim::kBaseObjectClass);
  if (flags & kReleaseMemory) ReleaseObject(ctx, base, object, 28);
  ctx.r3.u64 = object;
}

// Deleting destructor of an 8-byte object of the object heap: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_821ACDA0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, pim::kBaseObjectClass);
  if (flags & kReleaseMemory) ReleaseObject(ctx, base, object, 8);
  ctx.r3.u64 = object;
}

// Deleting destructor of an 8-byte base object of the general heap: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_821ACEA0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, pim::kBaseObjectClass);
  if (flags & kReleaseMemory) {
    Call(ctx, base, sub_8242BCD0, builtins::GeneralHeap(base), object, 8u);
  }
  ctx.r3.u64 = object;
}

// Header bit 30 from the low byte of r4: r3 = object.
PPC_FUNC_IMPL(__imp__sub_821A9590) {
  const uint32_t header = LoadU32(base, ctx.r3.u32 + 4);
  StoreU32(base, ctx.r3.u32 + 4, ctx.r4.u8 != 0 ? (header | kReachedBit) : (header & ~kReachedBit));
}

// Bit 23 of a ScriptObject's flags word from the whole of r4: r3 = object.
PPC_FUNC_IMPL(__imp__sub_821AB2E0) {
  const uint32_t at = ctx.r3.u32 + pim::kObjectFlags;
  const uint32_t flags = LoadU32(base, at);
  StoreU32(base, at, ctx.r4.u32 != 0 ? (flags | kScriptFlagBit) : (flags & ~kScriptFlagBit));
}

PPC_FUNC_IMPL(__imp__sub_821A98D4) {}

// Drops the LoadedMovieRecord a word holds: r3 = the word.
PPC_FUNC_IMPL(__imp__sub_821ACAE0) { DropHeldMovie(ctx, base, ctx.r3.u32); }

namespace {

// Deleting destructor of a small record or of a counted array of them (flags bit 1, p is element
// 0 and its count the word before): every element dropped from the last to the first, then the
// memory returned when flags bit 0 asks for it. Answers the start of what was destroyed.
template <typename Drop, typename FreeArray, typename FreeOne>
uint32_t DestroyRecords(uint32_t p, uint32_t flags, uint32_t size, uint8_t* base, Drop drop,
                        FreeArray free_array, FreeOne free_one) {
  if (flags & kCountedArray) {
    for (uint32_t i = LoadU32(base, p - 4); i-- > 0;) drop(p + size * i);
    if (flags & kReleaseMemory) free_array(p - 4);
    return p - 4;
  }
  drop(p);
  if (flags & kReleaseMemory) free_one(p);
  return p;
}

}  // namespace

// MovieRecordHolder deleting destructor: r3 = holder or element 0 of a counted array, r4 = flags.
// A counted array is a size-prefixed block of the general heap.
PPC_FUNC_IMPL(__imp__sub_821ACB28) {
  ctx.r3.u64 = DestroyRecords(
      ctx.r3.u32, ctx.r4.u32, kMovieRecordHolderSize, base,
      [&](uint32_t holder) { DropHeldMovie(ctx, base, holder); },
      [&](uint32_t count_word) { Call(ctx, base, sub_82427468, count_word); },
      [&](uint32_t holder) {
        Call(ctx, base, sub_8242BCD0, builtins::GeneralHeap(base), holder, kMovieRecordHolderSize);
      });
}

// StringEntry deleting destructor: r3 = entry or element 0 of a counted array, r4 = flags. The
// memory goes back through operator delete.
PPC_FUNC_IMPL(__imp__sub_821ACC00) {
  auto free_block = [&](uint32_t block) { Call(ctx, base, sub_8259E7C0, block); };
  ctx.r3.u64 = DestroyRecords(
      ctx.r3.u32, ctx.r4.u32, kStringEntrySize, base,
      [&](uint32_t entry) { DropEntryString(ctx, base, entry); }, free_block, free_block);
}
