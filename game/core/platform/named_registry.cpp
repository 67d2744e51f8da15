// The named-variable registry: the name hash, keys of three-part names, registration, lookup and
// removal by address, stored values and name switches from the installed value blocks.
#include "game/core/platform/named_registry.h"

#include <cstring>
#include <string>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace named_registry;

namespace {

constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// The game's name hash: a CRC-style register with an arithmetic right shift and no final inversion.
uint32_t Hash(const uint8_t* base, uint32_t data, int32_t count) {
  uint32_t h = 0xFFFFFFFF;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = rex::LoadU8(base, data + i);
    const uint32_t index = (h ^ b) & 0xFF;
    h = static_cast<uint32_t>(static_cast<int32_t>(h) >> 8) ^
        rex::LoadU32(base, kHashTable + 4 * index);
  }
  return h;
}

uint32_t HashHost(const uint8_t* base, const std::string& text) {
  uint32_t h = 0xFFFFFFFF;
  for (unsigned char b : text) {
    const uint32_t index = (h ^ b) & 0xFF;
    h = static_cast<uint32_t>(static_cast<int32_t>(h) >> 8) ^
        rex::LoadU32(base, kHashTable + 4 * index);
  }
  return h;
}

std::string Text(const uint8_t* base, uint32_t address) {
  if (!address) return {};
  const char* p =
      reinterpret_cast<const char*>(rex::GuestToHost(const_cast<uint8_t*>(base), address));
  return std::string(p, strnlen(p, 1 << 20));
}

// Key of a three-part name: part 1, part 2, the separator unless the text so far ends in it,
// part 3.
uint32_t Key(const uint8_t* base, uint32_t p1, uint32_t p2, uint32_t p3) {
  std::string joined = Text(base, p1) + Text(base, p2);
  if (joined.empty() || joined.back() != '/') joined += Text(base, kSeparatorText);
  joined += Text(base, p3);
  return HashHost(base, joined);
}

using RegistryRef = rex::GuestRef<NamedVariableRegistry>;
using EntryRef = rex::GuestRef<NamedVariableEntry>;
using BlockRef = rex::GuestRef<NamedVariableValueBlock>;
using RecordRef = rex::GuestRef<NamedVariableValueRecord>;
using HolderRef = rex::GuestRef<RegistryHolder>;
using FileRef = rex::GuestRef<NamedVariableValueFile>;

EntryRef Entry(uint8_t* base, RegistryRef registry, uint32_t index) {
  return EntryRef(registry.get(base)->entries + sizeof(NamedVariableEntry) * index);
}

BlockRef Block(RegistryRef registry, uint32_t k) {
  return BlockRef(registry +
                  (offsetof(NamedVariableRegistry, blocks) + sizeof(NamedVariableValueBlock) * k));
}

// Binary search of a table of 8-byte records sorted by signed key.
RecordRef Search(uint8_t* base, uint32_t table, int32_t count, uint32_t key) {
  int32_t lo = -1, hi = count;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    const RecordRef record(table + sizeof(NamedVariableValueRecord) * mid);
    const int32_t k = static_cast<int32_t>(record.get(base)->key);
    if (k == static_cast<int32_t>(key)) return record;
    if (k < static_cast<int32_t>(key))
      lo = mid;
    else
      hi = mid;
  }
  return RecordRef();
}

RecordRef FindValue(uint8_t* base, RegistryRef registry, uint32_t key, BlockRef* block_out) {
  for (uint32_t k = 0; k < kBlockCount; ++k) {
    const BlockRef block = Block(registry, k);
    const NamedVariableValueBlock& b = *block.get(base);
    const int32_t count = static_cast<int32_t>(b.value_count);
    if (b.data == 0 || count < 1 || count > 0x7FFFFFFE) continue;
    const RecordRef record = Search(base, b.values, count, key);
    if (record) {
      *block_out = block;
      return record;
    }
  }
  *block_out = BlockRef();
  return RecordRef();
}

uint32_t NameSwitch(uint8_t* base, RegistryRef registry, uint32_t text) {
  const uint32_t key = HashHost(base, Text(base, text));
  for (uint32_t k = 0; k < kBlockCount; ++k) {
    const NamedVariableValueBlock& b = *Block(registry, k).get(base);
    const int32_t count = static_cast<int32_t>(b.switch_count);
    if (count < 1) continue;
    const RecordRef record = Search(base, b.switches, count, key);
    if (record) return record.get(base)->value != 0 ? 1 : 0;
  }
  return 1;
}

// A free entry from the hint on, wrapping once; kNoEntry when all are live.
uint32_t FreeEntry(uint8_t* base, RegistryRef registry) {
  NamedVariableRegistry& r = *registry.get(base);
  const int32_t capacity = r.capacity;
  if (capacity < 1) return kNoEntry;
  int32_t index = static_cast<int32_t>(r.next_free.get());
  if (index < 0 || index >= capacity) index = 0;
  for (int32_t tries = 0; tries < capacity; ++tries) {
    if (Entry(base, registry, index).get(base)->type == kTypeFree) {
      r.next_free = static_cast<uint32_t>(index);
      return static_cast<uint32_t>(index);
    }
    if (++index >= capacity) index = 0;
  }
  return kNoEntry;
}

void AddLive(uint8_t* base, RegistryRef registry, int32_t delta) {
  NamedVariableRegistry& r = *registry.get(base);
  r.live_count = r.live_count + delta;
}

// A registration's arguments. Every registration starts with (registry, variable, name parts
// 1 to 3); the types differ in what follows.
struct Registration {
  RegistryRef registry;
  uint32_t variable, p1, p2, p3;
  uint8_t type;
  uint8_t flags = 0, elements = 0;
  uint32_t range1 = 0, range2 = 0;  // +8 and +4 (types 1 and 2)
  bool ranged = false;
};

Registration ReadHead(rex::ppc::ArgReader& args, uint8_t type) {
  Registration r;
  r.registry = args.ref<NamedVariableRegistry>();
  r.variable = args.u32();
  r.p1 = args.u32();
  r.p2 = args.u32();
  r.p3 = args.u32();
  r.type = type;
  return r;
}

void Register(PPCContext& ctx, uint8_t* base, const Registration& r) {
  const uint32_t key = Key(base, r.p1, r.p2, r.p3);
  const uint32_t index = FreeEntry(base, r.registry);
  if (index == kNoEntry) return;  // every entry is live: the variable is not registered
  const EntryRef entry = Entry(base, r.registry, index);
  {
    NamedVariableEntry& e = *entry.get(base);
    e.key = key;
    e.name1 = r.p1;
    e.name2 = r.p2;
    e.name3 = r.p3;
    e.flags = r.flags;
    AddLive(base, r.registry, 1);
    if (r.type == kTypeWord || r.type == kTypeFloat) {
      e.range1 = r.range1;
      e.range2 = r.range2;
    }
    e.type = r.type;
    e.variable = r.variable;
    e.elements = r.elements;
    if (r.ranged) e.flags = static_cast<uint8_t>(e.flags | 1);
  }

  const uint32_t registry = r.registry.address();
  rex::ppc::CallVirtualSlot(ctx, base, registry, kSlotApply, entry);
  if (rex::ppc::CallVirtualSlot(ctx, base, registry, kSlotAcceptName, r.p3).u8() == 1) {
    rex::ppc::CallVirtualSlot(ctx, base, registry, kSlotAccepted, entry);
  } else {
    entry.get(base)->type = kTypeFree;
    AddLive(base, r.registry, -1);
  }
}

uint32_t FloatBits(double value) {
  const float f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

// Name hash of a byte range. r3 = bytes, r4 = count (signed); r3 = hash.
PPC_FUNC_IMPL(__imp__sub_823510E0) { ctx.r3.u64 = Hash(base, ctx.r3.u32, ctx.r4.s32); }

// Name hash of a NUL-terminated text. r3 = text.
PPC_FUNC_IMPL(__imp__sub_82351298) { ctx.r3.u64 = HashHost(base, Text(base, ctx.r3.u32)); }

// Key of a three-part name. r3, r4, r5 = the parts.
PPC_FUNC_IMPL(__imp__sub_823512C0) { ctx.r3.u64 = Key(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32); }

// Prepares an empty registry. r3 = registry (its class-table word is left alone).
PPC_FUNC_IMPL(__imp__sub_82351130) {
  const RegistryRef registry(ctx.r3.u32);
  NamedVariableRegistry& r = *registry.get(base);
  r.capacity = static_cast<int32_t>(kEntryCount);
  r.entries = registry + offsetof(NamedVariableRegistry, entry_array);
  r.live_count = 0;
  r.next_free = 0;
  std::memset(r.entry_array, 0, sizeof(r.entry_array));
  r.byte3100 = 0;
  r.last_installed_count = 0;
  std::memset(r.blocks, 0, sizeof(r.blocks));
  r.word3092 = 0;
  r.word3096 = 0;
}

// Installs value block k. r3 = registry, r4 = k.
PPC_FUNC_IMPL(__imp__sub_82350EC0) {
  const RegistryRef registry(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32;
  NamedVariableValueBlock& block = *Block(registry, k).get(base);
  registry.get(base)->last_installed_count = 0;
  const FileRef file(block.data);
  if (!file) {
    // An empty slot keeps no tables: nothing is found in it any more.
    block.value_count = 0;
    block.values = 0;
    block.switch_count = 0;
    block.switches = 0;
    return;
  }
  const uint32_t values = kFileValueCount.Load(base, file);
  block.value_count = values;
  registry.get(base)->last_installed_count = values;
  block.values = file + kFileValues;
  block.switch_count = kFileSwitchCount.Load(base, file);
  block.switches = file + kFileSwitchesOffset.Load(base, file);
  const int32_t live = registry.get(base)->live_count;
  const int32_t capacity = registry.get(base)->capacity;
  int32_t visited = 0;
  for (int32_t i = 0; i < capacity && visited < live; ++i) {
    const EntryRef entry = Entry(base, registry, i);
    if (entry.get(base)->type == kTypeFree) continue;
    ++visited;
    rex::ppc::CallVirtualSlot(ctx, base, registry.address(), kSlotApply, entry);
    const uint32_t name3 = entry.get(base)->name3;
    if (rex::ppc::CallVirtualSlot(ctx, base, registry.address(), kSlotAcceptName, name3).u8() ==
        0) {
      entry.get(base)->type = kTypeFree;
      AddLive(base, registry, -1);
    }
  }
}

// Loads a value file into block k. r3 = holder, r4 = path, r5 = k, r6 = file device; r3 = 1
// when the file was opened, read and installed, else 0.
PPC_FUNC_IMPL(__imp__sub_82351040) {
  const RegistryRef registry = kHolderRegistry.In(HolderRef(ctx.r3.u32));
  const uint32_t path = ctx.r4.u32, k = ctx.r5.u32, device = ctx.r6.u32;
  const BlockRef block = Block(registry, k);
  const uint32_t file = rex::ppc::Call(ctx, base, sub_82362500, device, path, 1u).u32();
  if (!file) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint64_t size = rex::LoadU64(base, file + 16);
  const uint32_t length = static_cast<uint32_t>((size + 2047) & 0xFFFFF800u);
  const uint32_t capacity = block.get(base)->capacity;
  if (capacity != 0 && (length > capacity || size > capacity)) {
    // The file does not fit the block's buffer: nothing is read.
    rex::ppc::CallVirtualSlot(ctx, base, file, 1);
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::CallVirtualSlot(ctx, base, file, 2, block.get(base)->data.get(), length);
  rex::ppc::Call(ctx, base, sub_82350EC0, registry, k);
  rex::ppc::CallVirtualSlot(ctx, base, file, 1);
  ctx.r3.u64 = 1;
}

// Finds the stored value of a key. r3 = registry, r4 = key, r5 = word receiving the block.
PPC_FUNC_IMPL(__imp__sub_82350CF0) {
  const RegistryRef registry(ctx.r3.u32);
  const uint32_t key = ctx.r4.u32, out = ctx.r5.u32;
  BlockRef block;
  const RecordRef record = FindValue(base, registry, key, &block);
  rex::StoreU32(base, out, block.address());
  ctx.r3.u64 = record.address();
}

// Name switch (class-table slot 3). r3 = registry, r4 = text; r3 = 1 on, 0 off.
PPC_FUNC_IMPL(__imp__sub_82351400) {
  ctx.r3.u64 = NameSwitch(base, RegistryRef(ctx.r3.u32), ctx.r4.u32);
}

// Registers a word variable: (registry, variable, name parts 1 to 3, flag byte, range word for
// +8, range word for +4, element count). The count is the ninth argument, on the stack.
PPC_FUNC_IMPL(__imp__sub_823514F8) {
  rex::ppc::ArgReader args(ctx, base);
  Registration r = ReadHead(args, kTypeWord);
  r.flags = args.u8();
  r.range1 = args.u32();
  r.range2 = args.u32();
  r.elements = args.u8();
  r.ranged = r.range1 != 0 || r.range2 != 0;
  Register(ctx, base, r);
}

// Registers a float variable: (registry, variable, name parts 1 to 3, flag byte, float for +8,
// float for +4, element count). The two floats take the seventh and eighth positions, so the
// count is the ninth argument, on the stack. A range unless both equal the image's zero; the test
// compares the double registers with the constant widened to double, as the guest does: a value
// that only rounds to the constant as a float still gives a range, and so does a NaN.
PPC_FUNC_IMPL(__imp__sub_82351720) {
  rex::ppc::ArgReader args(ctx, base);
  Registration r = ReadHead(args, kTypeFloat);
  r.flags = args.u8();
  const double f1 = args.f64();
  const double f2 = args.f64();
  r.elements = args.u8();
  const double zero = rex::LoadF32(base, image::kZeroFloat);
  r.range1 = FloatBits(f1);
  r.range2 = FloatBits(f2);
  r.ranged = !(f1 == zero && f2 == zero);
  Register(ctx, base, r);
}

// Registers a flag-byte variable: (registry, variable, name parts 1 to 3, element count).
PPC_FUNC_IMPL(__imp__sub_82351620) {
  rex::ppc::ArgReader args(ctx, base);
  Registration r = ReadHead(args, kTypeFlagByte);
  r.elements = args.u8();
  Register(ctx, base, r);
}

// Registers a 16-byte variable: (registry, variable, name parts 1 to 3).
PPC_FUNC_IMPL(__imp__sub_82351848) {
  rex::ppc::ArgReader args(ctx, base);
  Register(ctx, base, ReadHead(args, kTypeWide));
}

// The first live entry of a variable address, or 0. r3 = registry, r4 = address.
PPC_FUNC_IMPL(__imp__sub_82350C18) {
  const RegistryRef registry(ctx.r3.u32);
  const uint32_t variable = ctx.r4.u32;
  const int32_t live = registry.get(base)->live_count;
  const int32_t capacity = registry.get(base)->capacity;
  EntryRef found;
  int32_t passed = 0;
  for (int32_t i = 0; i < capacity && passed < live; ++i) {
    const EntryRef entry = Entry(base, registry, i);
    const NamedVariableEntry& e = *entry.get(base);
    if (e.type == kTypeFree) continue;
    if (e.variable == variable) {
      found = entry;
      break;
    }
    ++passed;
  }
  ctx.r3.u64 = found.address();
}

// Unregisters a variable by address through class-table slot 1. r3 = registry, r4 = address.
PPC_FUNC_IMPL(__imp__sub_82350C88) {
  const RegistryRef registry(ctx.r3.u32);
  const uint32_t variable = ctx.r4.u32;
  const EntryRef entry =
      rex::ppc::Call(ctx, base, sub_82350C18, registry, variable).ref<NamedVariableEntry>();
  if (!entry) return;
  rex::ppc::CallVirtualSlot(ctx, base, registry.address(), kSlotRemove, entry);
}

// Index of a free entry, stored as the next-free hint (0xFFFFFFFF when every entry is live).
PPC_FUNC_IMPL(__imp__sub_82350BC0) { ctx.r3.u64 = FreeEntry(base, RegistryRef(ctx.r3.u32)); }

// Class-table slot 1: frees an entry. r3 = registry, r4 = entry.
PPC_FUNC_IMPL(__imp__sub_82350CD8) {
  EntryRef(ctx.r4.u32).get(base)->type = kTypeFree;
  AddLive(base, RegistryRef(ctx.r3.u32), -1);
}

// Class-table slot 2: copies the entry's stored value, if a block holds its key, into the
// variable. r3 = registry, r4 = entry.
PPC_FUNC_IMPL(__imp__sub_82350D90) {
  const RegistryRef registry(ctx.r3.u32);
  const NamedVariableEntry& e = *EntryRef(ctx.r4.u32).get(base);
  BlockRef block;
  const RecordRef record = FindValue(base, registry, e.key, &block);
  if (!record) return;
  const uint32_t value = record.get(base)->value;
  const uint32_t data = block.get(base)->data;
  const uint32_t variable = e.variable;
  const uint8_t elements = e.elements;
  if (elements >= 2) {
    std::memmove(rex::GuestToHost(base, variable), rex::GuestToHost(base, data + value),
                 elements * 4u);
    return;
  }
  switch (e.type) {
    case kTypeWord:
    case kTypeFloat:
      rex::StoreU32(base, variable, value);
      break;
    case kTypeFlagByte:
      rex::StoreU8(base, variable, value != 0 ? 1 : 0);
      break;
    case kTypeWide:
      rex::StoreU64(base, variable, rex::LoadU64(base, data + value));
      rex::StoreU64(base, variable + 8, rex::LoadU64(base, data + value + 8));
      break;
    default:
      break;
  }
}

// Set-up of the registry holder. r3 = holder, r4 = a word kept at 0x82D14CFC.
PPC_FUNC_IMPL(__imp__sub_823511D8) {
  const HolderRef holder(ctx.r3.u32);
  const uint32_t word = ctx.r4.u32;
  rex::StoreU32(base, kHolderWord, holder.address());
  rex::ppc::Call(ctx, base, sub_82351130, kHolderRegistry.In(holder));
  rex::StoreU32(base, kWord14CFC, word);
}

// Keeps the file device for value files. r3 = holder, r4 = device; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82350FD0) {
  kHolderRegistry.In(HolderRef(ctx.r3.u32)).get(base)->file_device = ctx.r4.u32;
  ctx.r3.u64 = 1;
}

// Loads a value file into block k. r3 = holder, r4 = path, r5 = k, r6 = buffer, r7 = capacity;
// r3 = 1 whatever the load gave.
PPC_FUNC_IMPL(__imp__sub_82351220) {
  const HolderRef holder(ctx.r3.u32);
  const RegistryRef registry = kHolderRegistry.In(holder);
  const uint32_t path = ctx.r4.u32, k = ctx.r5.u32;
  NamedVariableValueBlock& block = *Block(registry, k).get(base);
  block.data = ctx.r6.u32;
  block.capacity = ctx.r7.u32;
  rex::ppc::Call(ctx, base, sub_82351040, holder, path, k, registry.get(base)->file_device.get());
  ctx.r3.u64 = 1;
}

// Installs a block already in memory. r3 = holder, r4 = k, r5 = data (0 clears), r6 = second word.
PPC_FUNC_IMPL(__imp__sub_82350FE8) {
  const RegistryRef registry = kHolderRegistry.In(HolderRef(ctx.r3.u32));
  const uint32_t k = ctx.r4.u32;
  NamedVariableValueBlock& block = *Block(registry, k).get(base);
  block.data = ctx.r5.u32;
  block.capacity = ctx.r6.u32;
  rex::ppc::Call(ctx, base, sub_82350EC0, registry, k);
  ctx.r3.u64 = 1;
}
