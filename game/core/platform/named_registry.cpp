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

uint32_t Entry(const uint8_t* base, uint32_t registry, uint32_t index) {
  return rex::LoadU32(base, registry + kEntries) + kEntrySize * index;
}

// Binary search of a table of 8-byte records (+0 value, +4 key) sorted by signed key.
uint32_t Search(const uint8_t* base, uint32_t table, int32_t count, uint32_t key) {
  int32_t lo = -1, hi = count;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    const uint32_t record = table + 8 * mid;
    const int32_t k = static_cast<int32_t>(rex::LoadU32(base, record + 4));
    if (k == static_cast<int32_t>(key)) return record;
    if (k < static_cast<int32_t>(key))
      lo = mid;
    else
      hi = mid;
  }
  return 0;
}

uint32_t FindValue(const uint8_t* base, uint32_t registry, uint32_t key, uint32_t* block_out) {
  for (uint32_t k = 0; k < kBlockCount; ++k) {
    const uint32_t block = registry + kBlocks + kBlockSize * k;
    const int32_t count = static_cast<int32_t>(rex::LoadU32(base, block + kBlockValueCount));
    if (rex::LoadU32(base, block + kBlockData) == 0 || count < 1 || count > 0x7FFFFFFE) continue;
    const uint32_t record = Search(base, rex::LoadU32(base, block + kBlockValues), count, key);
    if (record) {
      *block_out = block;
      return record;
    }
  }
  *block_out = 0;
  return 0;
}

uint32_t NameSwitch(const uint8_t* base, uint32_t registry, uint32_t text) {
  const uint32_t key = HashHost(base, Text(base, text));
  for (uint32_t k = 0; k < kBlockCount; ++k) {
    const uint32_t block = registry + kBlocks + kBlockSize * k;
    const int32_t count = static_cast<int32_t>(rex::LoadU32(base, block + kBlockSwitchCount));
    if (count < 1) continue;
    const uint32_t record = Search(base, rex::LoadU32(base, block + kBlockSwitches), count, key);
    if (record) return rex::LoadU32(base, record) != 0 ? 1 : 0;
  }
  return 1;
}

// A free entry from the hint on, wrapping once; kNoEntry when all are live.
uint32_t FreeEntry(uint8_t* base, uint32_t registry) {
  const int32_t capacity = static_cast<int32_t>(rex::LoadU32(base, registry + kCapacity));
  if (capacity < 1) return kNoEntry;
  int32_t index = static_cast<int32_t>(rex::LoadU32(base, registry + kNextFree));
  if (index < 0 || index >= capacity) index = 0;
  for (int32_t tries = 0; tries < capacity; ++tries) {
    if (rex::LoadU8(base, Entry(base, registry, index) + kEntryType) == 0) {
      rex::StoreU32(base, registry + kNextFree, static_cast<uint32_t>(index));
      return static_cast<uint32_t>(index);
    }
    if (++index >= capacity) index = 0;
  }
  return kNoEntry;
}

void AddLive(uint8_t* base, uint32_t registry, int32_t delta) {
  rex::StoreU32(base, registry + kLiveCount, rex::LoadU32(base, registry + kLiveCount) + delta);
}

struct Registration {
  uint32_t registry, variable, p1, p2, p3;
  uint8_t flags, type, elements;
  uint32_t range1, range2;  // +8 and +4 (types 1 and 2)
  bool ranged;
};

void Register(PPCContext& ctx, uint8_t* base, const Registration& r) {
  const uint32_t key = Key(base, r.p1, r.p2, r.p3);
  const uint32_t index = FreeEntry(base, r.registry);
  if (index == kNoEntry) return;  // every entry is live: the variable is not registered
  const uint32_t e = Entry(base, r.registry, index);
  rex::StoreU32(base, e + kEntryKey, key);
  rex::StoreU32(base, e + kEntryName1, r.p1);
  rex::StoreU32(base, e + kEntryName2, r.p2);
  rex::StoreU32(base, e + kEntryName3, r.p3);
  rex::StoreU8(base, e + kEntryFlags, r.flags);
  AddLive(base, r.registry, 1);
  if (r.type == 1 || r.type == 2) {
    rex::StoreU32(base, e + kEntryRange1, r.range1);
    rex::StoreU32(base, e + kEntryRange2, r.range2);
  }
  rex::StoreU8(base, e + kEntryType, r.type);
  rex::StoreU32(base, e + kEntryVariable, r.variable);
  rex::StoreU8(base, e + kEntryElements, r.elements);
  if (r.ranged) rex::StoreU8(base, e + kEntryFlags, rex::LoadU8(base, e + kEntryFlags) | 1);

  ctx.r4.u64 = e;
  rex::ppc::CallVirtualSlot(ctx, base, r.registry, kSlotApply);
  ctx.r4.u64 = r.p3;
  rex::ppc::CallVirtualSlot(ctx, base, r.registry, kSlotAcceptName);
  if (ctx.r3.u8 == 1) {
    ctx.r4.u64 = e;
    rex::ppc::CallVirtualSlot(ctx, base, r.registry, kSlotAccepted);
  } else {
    rex::StoreU8(base, e + kEntryType, 0);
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
  const uint32_t r = ctx.r3.u32;
  rex::StoreU32(base, r + kCapacity, kEntryCount);
  rex::StoreU32(base, r + kEntries, r + kEntryArray);
  rex::StoreU32(base, r + kLiveCount, 0);
  rex::StoreU32(base, r + kNextFree, 0);
  std::memset(rex::GuestToHost(base, r + kEntryArray), 0, kEntryCount * kEntrySize);
  rex::StoreU8(base, r + kByte3100, 0);
  rex::StoreU32(base, r + kLastInstalledCount, 0);
  std::memset(rex::GuestToHost(base, r + kBlocks), 0, kBlockCount * kBlockSize);
  rex::StoreU32(base, r + kWord3092, 0);
  rex::StoreU32(base, r + kWord3096, 0);
}

// Installs value block k. r3 = registry, r4 = k.
PPC_FUNC_IMPL(__imp__sub_82350EC0) {
  const uint32_t r = ctx.r3.u32, k = ctx.r4.u32;
  const uint32_t block = r + kBlocks + kBlockSize * k;
  rex::StoreU32(base, r + kLastInstalledCount, 0);
  const uint32_t data = rex::LoadU32(base, block + kBlockData);
  if (data == 0) {
    // An empty slot keeps no tables: nothing is found in it any more.
    for (uint32_t off = kBlockValueCount; off < kBlockSize; off += 4)
      rex::StoreU32(base, block + off, 0);
    return;
  }
  const uint32_t values = rex::LoadU32(base, data + 4);
  rex::StoreU32(base, block + kBlockValueCount, values);
  rex::StoreU32(base, r + kLastInstalledCount, values);
  rex::StoreU32(base, block + kBlockValues, data + 20);
  rex::StoreU32(base, block + kBlockSwitchCount, rex::LoadU32(base, data + 12));
  rex::StoreU32(base, block + kBlockSwitches, data + rex::LoadU32(base, data + 16));
  const int32_t live = static_cast<int32_t>(rex::LoadU32(base, r + kLiveCount));
  const int32_t capacity = static_cast<int32_t>(rex::LoadU32(base, r + kCapacity));
  int32_t visited = 0;
  for (int32_t i = 0; i < capacity && visited < live; ++i) {
    const uint32_t e = Entry(base, r, i);
    if (rex::LoadU8(base, e + kEntryType) == 0) continue;
    ++visited;
    ctx.r4.u64 = e;
    rex::ppc::CallVirtualSlot(ctx, base, r, kSlotApply);
    ctx.r4.u64 = rex::LoadU32(base, e + kEntryName3);
    rex::ppc::CallVirtualSlot(ctx, base, r, kSlotAcceptName);
    if (ctx.r3.u8 == 0) {
      rex::StoreU8(base, e + kEntryType, 0);
      AddLive(base, r, -1);
    }
  }
}

// Loads a value file into block k. r3 = holder, r4 = path, r5 = k, r6 = file device; r3 = 1
// when the file was opened, read and installed, else 0.
PPC_FUNC_IMPL(__imp__sub_82351040) {
  const uint32_t registry = ctx.r3.u32 + 4, path = ctx.r4.u32, k = ctx.r5.u32, device = ctx.r6.u32;
  const uint32_t block = registry + kBlocks + kBlockSize * k;
  ctx.r3.u64 = device;
  ctx.r4.u64 = path;
  ctx.r5.u64 = 1;
  sub_82362500(ctx, base);
  const uint32_t file = ctx.r3.u32;
  if (!file) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint64_t size = rex::LoadU64(base, file + 16);
  const uint32_t length = static_cast<uint32_t>((size + 2047) & 0xFFFFF800u);
  const uint32_t capacity = rex::LoadU32(base, block + kBlockCapacity);
  if (capacity != 0 && (length > capacity || size > capacity)) {
    // The file does not fit the block's buffer: nothing is read.
    ctx.r3.u64 = file;
    rex::ppc::CallVirtualSlot(ctx, base, file, 1);
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r4.u64 = rex::LoadU32(base, block + kBlockData);
  ctx.r5.u64 = length;
  rex::ppc::CallVirtualSlot(ctx, base, file, 2);
  ctx.r3.u64 = registry;
  ctx.r4.u64 = k;
  sub_82350EC0(ctx, base);
  rex::ppc::CallVirtualSlot(ctx, base, file, 1);
  ctx.r3.u64 = 1;
}

// Finds the stored value of a key. r3 = registry, r4 = key, r5 = word receiving the block.
PPC_FUNC_IMPL(__imp__sub_82350CF0) {
  const uint32_t r = ctx.r3.u32, key = ctx.r4.u32, out = ctx.r5.u32;
  uint32_t block = 0;
  const uint32_t record = FindValue(base, r, key, &block);
  rex::StoreU32(base, out, block);
  ctx.r3.u64 = record;
}

// Name switch (class-table slot 3). r3 = registry, r4 = text; r3 = 1 on, 0 off.
PPC_FUNC_IMPL(__imp__sub_82351400) { ctx.r3.u64 = NameSwitch(base, ctx.r3.u32, ctx.r4.u32); }

// Registers a word variable. r3 = registry, r4 = variable, r5..r7 = name parts, r8 = flags,
// r9 = range word for +8, r10 = range word for +4, ninth argument = element count.
PPC_FUNC_IMPL(__imp__sub_823514F8) {
  Registration r{ctx.r3.u32, ctx.r4.u32,
                 ctx.r5.u32, ctx.r6.u32,
                 ctx.r7.u32, ctx.r8.u8,
                 1,          static_cast<uint8_t>(rex::ppc::StackArgU32(ctx, base, 9)),
                 ctx.r9.u32, ctx.r10.u32,
                 false};
  r.ranged = r.range1 != 0 || r.range2 != 0;
  Register(ctx, base, r);
}

// Registers a float variable: f1 for +8, f2 for +4; a range unless both equal the image's zero.
// The test compares the double registers with the constant widened to double, as the guest does:
// a value that only rounds to the constant as a float still gives a range, and so does a NaN.
PPC_FUNC_IMPL(__imp__sub_82351720) {
  const double f1 = ctx.f1.f64, f2 = ctx.f2.f64;
  const double zero = rex::LoadF32(base, image::kZeroFloat);
  Registration r{ctx.r3.u32,
                 ctx.r4.u32,
                 ctx.r5.u32,
                 ctx.r6.u32,
                 ctx.r7.u32,
                 ctx.r8.u8,
                 2,
                 static_cast<uint8_t>(rex::ppc::StackArgU32(ctx, base, 9)),
                 FloatBits(f1),
                 FloatBits(f2),
                 false};
  r.ranged = !(f1 == zero && f2 == zero);
  Register(ctx, base, r);
}

// Registers a flag-byte variable. r3 = registry, r4 = variable, r5..r7 = name parts, r8 = count.
PPC_FUNC_IMPL(__imp__sub_82351620) {
  Registration r{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, 0,
                 3,          ctx.r8.u8,  0,          0,          false};
  Register(ctx, base, r);
}

// Registers a 16-byte variable. r3 = registry, r4 = variable, r5..r7 = name parts.
PPC_FUNC_IMPL(__imp__sub_82351848) {
  Registration r{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, 0, 5, 0, 0, 0, false};
  Register(ctx, base, r);
}

// The first live entry of a variable address, or 0. r3 = registry, r4 = address.
PPC_FUNC_IMPL(__imp__sub_82350C18) {
  const uint32_t r = ctx.r3.u32, variable = ctx.r4.u32;
  const int32_t live = static_cast<int32_t>(rex::LoadU32(base, r + kLiveCount));
  const int32_t capacity = static_cast<int32_t>(rex::LoadU32(base, r + kCapacity));
  uint32_t found = 0;
  int32_t passed = 0;
  for (int32_t i = 0; i < capacity && passed < live; ++i) {
    const uint32_t e = Entry(base, r, i);
    if (rex::LoadU8(base, e + kEntryType) == 0) continue;
    if (rex::LoadU32(base, e + kEntryVariable) == variable) {
      found = e;
      break;
    }
    ++passed;
  }
  ctx.r3.u64 = found;
}

// Unregisters a variable by address through class-table slot 1. r3 = registry, r4 = address.
PPC_FUNC_IMPL(__imp__sub_82350C88) {
  const uint32_t r = ctx.r3.u32;
  sub_82350C18(ctx, base);
  const uint32_t e = ctx.r3.u32;
  if (!e) return;
  ctx.r4.u64 = e;
  rex::ppc::CallVirtualSlot(ctx, base, r, kSlotRemove);
}

// Index of a free entry, stored as the next-free hint (0xFFFFFFFF when every entry is live).
PPC_FUNC_IMPL(__imp__sub_82350BC0) { ctx.r3.u64 = FreeEntry(base, ctx.r3.u32); }

// Class-table slot 1: frees an entry. r3 = registry, r4 = entry.
PPC_FUNC_IMPL(__imp__sub_82350CD8) {
  rex::StoreU8(base, ctx.r4.u32 + kEntryType, 0);
  AddLive(base, ctx.r3.u32, -1);
}

// Class-table slot 2: copies the entry's stored value, if a block holds its key, into the
// variable. r3 = registry, r4 = entry.
PPC_FUNC_IMPL(__imp__sub_82350D90) {
  const uint32_t r = ctx.r3.u32, e = ctx.r4.u32;
  uint32_t block = 0;
  const uint32_t record = FindValue(base, r, rex::LoadU32(base, e + kEntryKey), &block);
  if (!record) return;
  const uint32_t value = rex::LoadU32(base, record);
  const uint32_t data = rex::LoadU32(base, block + kBlockData);
  const uint32_t variable = rex::LoadU32(base, e + kEntryVariable);
  const uint8_t elements = rex::LoadU8(base, e + kEntryElements);
  uint8_t* host = base;
  if (elements >= 2) {
    std::memmove(rex::GuestToHost(host, variable), rex::GuestToHost(host, data + value),
                 elements * 4u);
    return;
  }
  switch (rex::LoadU8(base, e + kEntryType)) {
    case 1:
    case 2:
      rex::StoreU32(base, variable, value);
      break;
    case 3:
      rex::StoreU8(base, variable, value != 0 ? 1 : 0);
      break;
    case 5:
      rex::StoreU64(base, variable, rex::LoadU64(base, data + value));
      rex::StoreU64(base, variable + 8, rex::LoadU64(base, data + value + 8));
      break;
    default:
      break;
  }
}

// Set-up of the registry holder. r3 = holder, r4 = a word kept at 0x82D14CFC.
PPC_FUNC_IMPL(__imp__sub_823511D8) {
  const uint32_t holder = ctx.r3.u32, word = ctx.r4.u32;
  rex::StoreU32(base, kHolderWord, holder);
  ctx.r3.u64 = holder + 4;
  sub_82351130(ctx, base);
  rex::StoreU32(base, kWord14CFC, word);
}

// Keeps the file device for value files. r3 = holder, r4 = device; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82350FD0) {
  rex::StoreU32(base, ctx.r3.u32 + 4 + kFileDevice, ctx.r4.u32);
  ctx.r3.u64 = 1;
}

// Loads a value file into block k. r3 = holder, r4 = path, r5 = k, r6 = buffer, r7 = capacity;
// r3 = 1 whatever the load gave.
PPC_FUNC_IMPL(__imp__sub_82351220) {
  const uint32_t holder = ctx.r3.u32, path = ctx.r4.u32, k = ctx.r5.u32;
  const uint32_t block = holder + 4 + kBlocks + kBlockSize * k;
  rex::StoreU32(base, block + kBlockData, ctx.r6.u32);
  rex::StoreU32(base, block + kBlockCapacity, ctx.r7.u32);
  ctx.r3.u64 = holder;
  ctx.r4.u64 = path;
  ctx.r5.u64 = k;
  ctx.r6.u64 = rex::LoadU32(base, holder + 4 + kFileDevice);
  sub_82351040(ctx, base);
  ctx.r3.u64 = 1;
}

// Installs a block already in memory. r3 = holder, r4 = k, r5 = data (0 clears), r6 = second word.
PPC_FUNC_IMPL(__imp__sub_82350FE8) {
  const uint32_t holder = ctx.r3.u32, k = ctx.r4.u32;
  const uint32_t block = holder + 4 + kBlocks + kBlockSize * k;
  rex::StoreU32(base, block + kBlockData, ctx.r5.u32);
  rex::StoreU32(base, block + kBlockCapacity, ctx.r6.u32);
  ctx.r3.u64 = holder + 4;
  ctx.r4.u64 = k;
  sub_82350EC0(ctx, base);
  ctx.r3.u64 = 1;
}
