// Ending and emptying member tables, the collector's trace over their values, the built-in member
// flag word, and the small class-table slots of objects that embed a table at +8 and hold one
// more object reference at +28.
#include <cstring>

#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kClipKindFirst = 12;
constexpr uint32_t kClipKindLast = 19;
constexpr uint32_t kNoFlag = 0xFFFFFFFFu;

// Drops and clears the value at +12, then the one at +8.
void ReleaseSpecialValues(PPCContext& ctx, uint8_t* base, uint32_t table) {
  for (const uint32_t field : {kPrototypeValue.offset, kPrototypeLinkValue.offset}) {
    const uint32_t value = LoadU32(base, table + field);
    if (value != 0) DropRef(ctx, base, value);
    StoreU32(base, table + field, 0);
  }
}

// Drops every key (and the values too when `values`), leaving never-used slots.
void EmptyEntries(PPCContext& ctx, uint8_t* base, uint32_t entries, int32_t capacity, bool values) {
  for (int32_t i = 0; i < capacity; ++i) {
    const uint32_t entry = entries + kHashEntrySize * i;
    const uint32_t key = LoadU32(base, entry + kEntryKey);
    if (key == 0) continue;
    const uint32_t value = LoadU32(base, entry + kEntryValue);
    if (values && value != 0) DropRef(ctx, base, value);
    StoreU32(base, entry + kEntryValue, 0);
    strings::Release(ctx, base, strings::Str(key));
    StoreU32(base, entry + kEntryKey, 0);
  }
}

void FreeEntries(PPCContext& ctx, uint8_t* base, GuestRef<MovieHashTable> table) {
  const uint32_t size = static_cast<uint32_t>(kTableCapacity.Load(base, table)) * kHashEntrySize;
  Call(ctx, base, sub_8242BCD0, GeneralHeap(base), kTableEntries.Load(base, table), size);
  kTableEntries.Store(base, table, 0);
}

// Traces one value unless this pass has visited it.
void Visit(PPCContext& ctx, uint8_t* base, uint32_t value) {
  if (value == 0) return;
  const uint32_t header = Header(base, value);
  if (header & kReachedBit) return;
  StoreU32(base, value + 4, header | kReachedBit);
  CallVirtualSlot(ctx, base, value, kSlotMarkChildren);
}

}  // namespace

// Release values: r3 = table. Keys and storage stay.
PPC_FUNC_IMPL(__imp__sub_82455BD0) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  ReleaseSpecialValues(ctx, base, table.address());
  const uint32_t entries = kTableEntries.Load(base, table);
  if (entries == 0) return;
  for (int32_t i = 0; i < kTableCapacity.Load(base, table); ++i) {
    const uint32_t at = entries + kHashEntrySize * i + kEntryValue;
    const uint32_t value = LoadU32(base, at);
    if (value == 0) continue;
    DropRef(ctx, base, value);
    StoreU32(base, at, 0);
  }
  kBuiltinMemberFlags.Store(base, table, 0);
}

// Release keys and storage: r3 = table. Values are cleared without a release.
PPC_FUNC_IMPL(__imp__sub_82455AF0) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  const uint32_t entries = kTableEntries.Load(base, table);
  if (entries == 0) return;
  EmptyEntries(ctx, base, entries, kTableCapacity.Load(base, table), false);
  FreeEntries(ctx, base, table);
}

// Destroy contents: r3 = table. Values, keys and the entry array go; the capacity stays.
PPC_FUNC_IMPL(__imp__sub_82455CA0) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  ReleaseSpecialValues(ctx, base, table.address());
  const uint32_t entries = kTableEntries.Load(base, table);
  if (entries != 0) {
    EmptyEntries(ctx, base, entries, kTableCapacity.Load(base, table), true);
    FreeEntries(ctx, base, table);
  }
  kBuiltinMemberFlags.Store(base, table, 0);
}

// Clear: r3 = table. As destroy contents, keeping the entry array for new members.
PPC_FUNC_IMPL(__imp__sub_82455DE0) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  ReleaseSpecialValues(ctx, base, table.address());
  const uint32_t entries = kTableEntries.Load(base, table);
  if (entries != 0) EmptyEntries(ctx, base, entries, kTableCapacity.Load(base, table), true);
  kBuiltinMemberFlags.Store(base, table, 0);
}

// Trace: r3 = table. The two special values, then every slot's value in index order.
PPC_FUNC_IMPL(__imp__sub_82456A40) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  Visit(ctx, base, kPrototypeLinkValue.Load(base, table));
  Visit(ctx, base, kPrototypeValue.Load(base, table));
  const uint32_t entries = kTableEntries.Load(base, table);
  if (entries == 0) return;
  for (int32_t i = 0; i < kTableCapacity.Load(base, table); ++i) {
    Visit(ctx, base, LoadU32(base, entries + kHashEntrySize * i + kEntryValue));
  }
}

// Built-in member flags after a member was set: r3 = table, r4 = owner, r5 = key slot, r6 =
// clear flag. A member whose id has a mask sets its bits, or clears them when the flag is set.
PPC_FUNC_IMPL(__imp__sub_82456950) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  const uint32_t owner = ctx.r4.u32;
  const uint32_t key_slot = ctx.r5.u32;
  const uint32_t clear = ctx.r6.u32;
  const uint32_t header = Header(base, owner);
  const uint32_t kind = header & kKindMask;
  if (kind >= kClipKindFirst && kind <= kClipKindLast && (header & kConstructedBit)) return;
  const strings::Str key = strings::StringOf(base, strings::Ref(key_slot));
  const uint32_t entry =
      Call(ctx, base, sub_8247FB90, strings::TextOf(key), uint32_t{kStringLength.Load(base, key)})
          .u32();
  if (entry == 0) return;
  const uint32_t id = LoadU32(base, entry + 4);
  if (id < kFirstFlaggedMemberId) return;
  const uint32_t mask = LoadU32(base, kMemberFlagMasks + 4 * (id - kFirstFlaggedMemberId));
  if (mask == kNoFlag) return;
  const uint32_t flags = kBuiltinMemberFlags.Load(base, table);
  kBuiltinMemberFlags.Store(base, table, clear != 0 ? flags & ~mask : flags | mask);
}

// Trace the member table at +8 of an object.
PPC_FUNC_IMPL(__imp__sub_824572B8) { Call(ctx, base, sub_8242E4B0, ctx.r3.u32); }

// Release the values of the member table at +8 of an object.
PPC_FUNC_IMPL(__imp__sub_824572C0) { Call(ctx, base, sub_8242E4C0, ctx.r3.u32); }

// Release references of a class holding one more object at +28: r3 = object.
PPC_FUNC_IMPL(__imp__sub_82457188) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t held = LoadU32(base, object + 28);
  if (held != 0) DropRef(ctx, base, held);
  StoreU32(base, object + 28, 0);
  Call(ctx, base, sub_8242E4C0, object);
}

// Trace of the same class: r3 = object.
PPC_FUNC_IMPL(__imp__sub_824571E0) {
  const uint32_t object = ctx.r3.u32;
  Call(ctx, base, sub_8242E4B0, object);
  Visit(ctx, base, LoadU32(base, object + 28));
}
