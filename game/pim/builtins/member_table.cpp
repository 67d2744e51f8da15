// The string-keyed member table of movie runtime objects: open addressing within a 17-slot
// window around the home slot of the key's case-folded hash, case-sensitive keys, growth by
// doubling only when a key's window is full, and the prototype-link and prototype names kept in
// fields of their own instead of the entry array.
#include <cstring>

#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using strings::Ref;
using strings::Str;

namespace {

// Past this capacity every 16-bit hash has a home of its own, so growing cannot make room.
constexpr int32_t kLargestGrowth = 1 << 16;

struct Table {
  uint32_t address;
  int32_t capacity(const uint8_t* base) const {
    return kTableCapacity.Load(base, GuestRef<MovieHashTable>(address));
  }
  uint32_t entries(const uint8_t* base) const {
    return kTableEntries.Load(base, GuestRef<MovieHashTable>(address));
  }
};

// The smallest power of two not below the capacity, found by doubling from 1; negative gives 1.
int32_t RoundCapacity(int32_t capacity) {
  if ((capacity & (capacity - 1)) == 0) return capacity;
  uint32_t p = 1;
  while (static_cast<int32_t>(p) < capacity && p < 0x80000000u) p <<= 1;
  return static_cast<int32_t>(p);
}

uint16_t HashOf(uint8_t* base, Str s) {
  uint16_t hash = kStringHash.Load(base, s);
  if (hash == 0) {
    hash = strings::NameHash(base, strings::TextOf(s));
    kStringHash.Store(base, s, hash);
  }
  return hash;
}

bool SameText(uint8_t* base, uint32_t a, uint32_t b) { return CompareTexts(base, a, b) == 0; }

bool KeysEqual(uint8_t* base, Str stored, Str key, uint16_t hash) {
  if (stored == key) return true;
  return kStringHash.Load(base, stored) == hash &&
         SameText(base, strings::TextOf(stored), strings::TextOf(key));
}

// The table field that holds a special name's value (8 or 12), or 0 for an ordinary key.
uint32_t SpecialField(uint8_t* base, Str key, uint16_t hash) {
  uint32_t slot;
  uint32_t field;
  if (hash == kPrototypeNameHash) {
    slot = kPrototypeNameSlot;
    field = kPrototypeValue.offset;
  } else if (hash == kPrototypeLinkNameHash) {
    slot = kPrototypeLinkNameSlot;
    field = kPrototypeLinkValue.offset;
  } else {
    return 0;
  }
  const Str name(LoadU32(base, kBuiltinNameSlots + 4 * slot));
  if (!name || kStringLength.Load(base, key) != kStringLength.Load(base, name)) return 0;
  if (key == name || SameText(base, strings::TextOf(key), strings::TextOf(name))) return field;
  return 0;
}

// The probe window of a home slot: start and end, inclusive.
struct Window {
  int32_t start, end;
};
Window WindowOf(int32_t home, int32_t capacity) {
  if (home < 8) return {0, capacity > 16 ? 16 : capacity - 1};
  if (home + 8 <= capacity - 1) return {home - 8, home + 8};
  const int32_t start = capacity - 17;
  return {start < 0 ? 0 : start, capacity - 1};
}

// Visits the window in scan order (home, forward, backward) until `visit` answers true; answers
// the index it stopped at, or -1.
template <typename Visit>
int32_t Scan(int32_t home, int32_t capacity, Visit visit) {
  const Window w = WindowOf(home, capacity);
  if (visit(home)) return home;
  for (int32_t i = home + 1; i <= w.end; ++i) {
    if (visit(i)) return i;
  }
  for (int32_t i = home - 1; i >= w.start; --i) {
    if (visit(i)) return i;
  }
  return -1;
}

// The entry of a key (its hash computed) within its window, or 0.
uint32_t FindEntry(uint8_t* base, uint32_t table_address, Str key) {
  const Table table{table_address};
  const int32_t capacity = table.capacity(base);
  const uint32_t entries = table.entries(base);
  if (entries == 0 || capacity <= 0) return 0;
  const uint16_t hash = kStringHash.Load(base, key);
  bool ended = false;
  const int32_t found = Scan(hash & (capacity - 1), capacity, [&](int32_t i) {
    const uint32_t stored = LoadU32(base, entries + kHashEntrySize * i);
    if (stored == 0) return ended = true;
    return stored != kRemovedKey && KeysEqual(base, Str(stored), key, hash);
  });
  return found >= 0 && !ended ? entries + kHashEntrySize * found : 0;
}

void ReleaseKey(PPCContext& ctx, uint8_t* base, uint32_t key) {
  strings::Release(ctx, base, Str(key));
}

void ReplaceField(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t value) {
  AddRef(ctx, base, value);
  const uint32_t old = LoadU32(base, at);
  if (old != 0) DropRef(ctx, base, old);
  StoreU32(base, at, value);
}

// A zero-filled entry array for `capacity` entries, or 0.
uint32_t NewEntries(PPCContext& ctx, uint8_t* base, int32_t capacity) {
  const uint32_t size = static_cast<uint32_t>(capacity) * kHashEntrySize;
  const uint32_t entries = Call(ctx, base, sub_8242BB48, GeneralHeap(base), size).u32();
  if (entries != 0) std::memset(GuestToHost(base, entries), 0, size);
  return entries;
}

}  // namespace

// Initialise: r3 = table, r4 = capacity (rounded up to a power of two; 0 stays 0).
PPC_FUNC_IMPL(__imp__sub_82455AA0) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  kTableCapacity.Store(base, table, RoundCapacity(ctx.r4.s32));
  kTableEntries.Store(base, table, 0);
  kPrototypeLinkValue.Store(base, table, 0);
  kPrototypeValue.Store(base, table, 0);
  kBuiltinMemberFlags.Store(base, table, 0);
}

// Allocate and zero the entry array for the current capacity.
PPC_FUNC_IMPL(__imp__sub_82457120) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  kTableEntries.Store(base, table, NewEntries(ctx, base, kTableCapacity.Load(base, table)));
}

// Find: r3 = table, r4 = key slot (hash computed); the entry or 0.
PPC_FUNC_IMPL(__imp__sub_82456688) {
  ctx.r3.u64 = FindEntry(base, ctx.r3.u32, strings::StringOf(base, Ref(ctx.r4.u32)));
}

// Get: r3 = table, r4 = key slot; the value or 0.
PPC_FUNC_IMPL(__imp__sub_82456D90) {
  const Table table{ctx.r3.u32};
  const uint32_t key_slot = ctx.r4.u32;
  const Str key = strings::StringOf(base, Ref(key_slot));
  const uint16_t hash = HashOf(base, key);
  if (table.entries(base) != 0) {
    const uint32_t entry = FindEntry(base, table.address, key);
    if (entry != 0) {
      ctx.r3.u64 = LoadU32(base, entry + kEntryValue);
      return;
    }
  }
  const uint32_t field = SpecialField(base, key, hash);
  ctx.r3.u64 = field == 0 ? 0 : LoadU32(base, table.address + field);
}

// Set: r3 = table, r4 = key slot, r5 = value (0 removes).
PPC_FUNC_IMPL(__imp__sub_82456ED8) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  const uint32_t key_slot = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  if (value == 0) {
    Call(ctx, base, sub_82456B98, table.address(), key_slot);
    return;
  }
  const Str key = strings::StringOf(base, Ref(key_slot));
  if (key == kEmptyMovieString) return;
  const uint16_t hash = HashOf(base, key);
  const uint32_t field = SpecialField(base, key, hash);
  if (field != 0) {
    ReplaceField(ctx, base, table + field, value);
    return;
  }
  if (kTableEntries.Load(base, table) == 0) {
    // A table made for no members takes its first one with a single slot.
    if (kTableCapacity.Load(base, table) <= 0) kTableCapacity.Store(base, table, 1);
    const uint32_t entries = NewEntries(ctx, base, kTableCapacity.Load(base, table));
    if (entries == 0) return;
    kTableEntries.Store(base, table, entries);
  }
  Call(ctx, base, sub_82456178, table.address(), key_slot, value);
}

// Insert or replace: r3 = table, r4 = key slot (hash computed), r5 = value. Grows the table while
// the key's window holds neither the key nor room; a key that no growth can place (a window of
// keys sharing its 16-bit hash) is not stored.
PPC_FUNC_IMPL(__imp__sub_82456178) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  const uint32_t key_slot = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  const Str key = strings::StringOf(base, Ref(key_slot));
  const uint16_t hash = kStringHash.Load(base, key);
  for (;;) {
    const int32_t capacity = kTableCapacity.Load(base, table);
    const uint32_t entries = kTableEntries.Load(base, table);
    if (entries == 0 || capacity <= 0) return;
    int32_t removed = -1;
    bool equal = false;
    const int32_t found = Scan(hash & (capacity - 1), capacity, [&](int32_t i) {
      const uint32_t stored = LoadU32(base, entries + kHashEntrySize * i);
      if (stored == 0) return true;
      if (stored == kRemovedKey) {
        if (removed < 0) removed = i;
        return false;
      }
      return equal = KeysEqual(base, Str(stored), key, hash);
    });
    if (found >= 0 && equal) {
      ReplaceField(ctx, base, entries + kHashEntrySize * found + kEntryValue, value);
      return;
    }
    const int32_t slot = found >= 0 ? found : removed;
    if (slot >= 0) {
      const uint32_t entry = entries + kHashEntrySize * slot;
      const uint32_t old_key = LoadU32(base, entry + kEntryKey);
      strings::Raise(base, key);
      if (old_key != 0) ReleaseKey(ctx, base, old_key);
      StoreU32(base, entry + kEntryKey, key.address());
      AddRef(ctx, base, value);
      StoreU32(base, entry + kEntryValue, value);
      return;
    }
    if (capacity >= kLargestGrowth) return;
    Call(ctx, base, sub_82456020, table.address());
    if (kTableCapacity.Load(base, table) == capacity) return;  // no room could be made
  }
}

// Grow to twice the capacity: live entries move to a fresh array, removed slots are dropped, the
// special fields and the flag word stay.
PPC_FUNC_IMPL(__imp__sub_82456020) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  const int32_t old_capacity = kTableCapacity.Load(base, table);
  const uint32_t old_entries = kTableEntries.Load(base, table);
  ppc::GuestStackFrame frame(ctx, base, kMovieHashTableSize);
  const GuestRef<MovieHashTable> temp(frame.local());
  Call(ctx, base, sub_82455AA0, temp.address(),
       static_cast<int32_t>((static_cast<uint32_t>(old_capacity) & 0x7FFFFFFFu) * 2));
  const uint32_t entries = NewEntries(ctx, base, kTableCapacity.Load(base, temp));
  if (entries == 0) return;
  kTableEntries.Store(base, temp, entries);
  for (int32_t i = 0; i < old_capacity; ++i) {
    const uint32_t entry = old_entries + kHashEntrySize * i;
    const uint32_t key = LoadU32(base, entry + kEntryKey);
    if (key == 0 || key == kRemovedKey) continue;
    Call(ctx, base, sub_82456178, temp.address(), entry + kEntryKey,
         LoadU32(base, entry + kEntryValue));
  }
  kTableCapacity.Store(base, table, kTableCapacity.Load(base, temp));
  kTableEntries.Store(base, table, entries);
  kTableCapacity.Store(base, temp, old_capacity);
  kTableEntries.Store(base, temp, old_entries);
  Call(ctx, base, sub_82455BD0, temp.address());
  Call(ctx, base, sub_82455AF0, temp.address());
}

// Remove: r3 = table, r4 = key slot.
PPC_FUNC_IMPL(__imp__sub_82456B98) {
  const GuestRef<MovieHashTable> table(ctx.r3.u32);
  const uint32_t key_slot = ctx.r4.u32;
  const Str key = strings::StringOf(base, Ref(key_slot));
  if (key == kEmptyMovieString) return;
  const uint16_t hash = HashOf(base, key);
  if (kTableEntries.Load(base, table) != 0) {
    const uint32_t entry = FindEntry(base, table.address(), key);
    if (entry != 0) {
      ReleaseKey(ctx, base, LoadU32(base, entry + kEntryKey));
      StoreU32(base, entry + kEntryKey, kRemovedKey);
      strings::Raise(base, kEmptyMovieString);
      const uint32_t value = LoadU32(base, entry + kEntryValue);
      DropRef(ctx, base, value);
      StoreU32(base, entry + kEntryValue, 0);
      return;
    }
  }
  const uint32_t field = SpecialField(base, key, hash);
  if (field == 0) return;
  const uint32_t value = LoadU32(base, table + field);
  if (value == 0) return;
  DropRef(ctx, base, value);
  StoreU32(base, table + field, 0);
}

// Set if absent: r3 = table, r4 = key slot, r5 = value; the value already bound, if any.
PPC_FUNC_IMPL(__imp__sub_824570E0) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t key_slot = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  const uint32_t existing = Call(ctx, base, sub_82456D90, table, key_slot).u32();
  if (existing != 0) {
    ctx.r3.u64 = existing;
    return;
  }
  Call(ctx, base, sub_82456ED8, table, key_slot, value);
  ctx.r3.u64 = 0;
}

namespace {

uint32_t NextLive(const uint8_t* base, uint32_t entries, int32_t capacity, uint32_t from) {
  const uint32_t end = entries + kHashEntrySize * static_cast<uint32_t>(capacity);
  for (uint32_t e = from; e < end; e += kHashEntrySize) {
    const uint32_t key = LoadU32(base, e + kEntryKey);
    if (key != 0 && key != kRemovedKey) return e;
  }
  return 0;
}

}  // namespace

// First live entry: r3 = table.
PPC_FUNC_IMPL(__imp__sub_82455F08) {
  const Table table{ctx.r3.u32};
  const uint32_t entries = table.entries(base);
  ctx.r3.u64 = entries == 0 ? 0 : NextLive(base, entries, table.capacity(base), entries);
}

// Next live entry: r3 = table, r4 = entry.
PPC_FUNC_IMPL(__imp__sub_82455F98) {
  const Table table{ctx.r3.u32};
  const uint32_t entries = table.entries(base);
  ctx.r3.u64 =
      entries == 0 ? 0 : NextLive(base, entries, table.capacity(base), ctx.r4.u32 + kHashEntrySize);
}
