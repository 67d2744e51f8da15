// Sound banks: the manager's set-up, loading a bank by name (shared through a reference count),
// release and unload, the stepwise load of a bank file, the bank entry order, and the lookup of
// a sound by packed name in one bank (exact, or a random pick among numbered variants) or in
// every searched bank.
#include "game/core/platform/audio/audio_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kPrefixFormat = 0x82013410;
constexpr uint32_t kPrefixSource = 0x82010E58;
constexpr uint32_t kPathFormat = 0x82033CDC;
constexpr uint32_t kPathBufferSize = 50;
constexpr uint32_t kNameBytes = 64;
constexpr uint32_t kSoundRecordBytes = 40;
constexpr uint32_t kLoadGranule = 2048;
constexpr uint64_t kVariantDivisor = 1600;  // two base-40 digits

// Bank file: offsets of its sections from the start of the data.
constexpr uint32_t kFileSectionA = 8, kFileSectionB = 16, kFileSectionC = 24, kFileSectionD = 40;

// Load states.
constexpr uint32_t kLoadOpen = 0, kLoadSized = 1, kLoadRead = 2, kLoadFinished = 3,
                   kLoadSections = 4, kLoadEntries = 5, kLoadDone = 6, kLoadAgain = 7;

uint32_t BankFile(GuestRef<SoundBank> bank) { return kBankFile.In(bank).address(); }

bool FileReady(PPCContext& ctx, uint8_t* base, GuestRef<SoundBank> bank) {
  return ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileIdle).boolean();
}

void ClearLoaderWords(uint8_t* base, GuestRef<SoundBank> bank) {
  for (uint32_t i = 0; i < 6; ++i) StoreU32(base, bank + (kLoaderWords + 4 * i), 0);
}

// Whether the loaded data holds the sections and the n names and records its header announces.
bool SectionsFit(const uint8_t* base, GuestRef<SoundBank> bank) {
  const uint32_t data = kLoaderData.Load(base, bank);
  const uint64_t size = kBankDataSize.Load(base, bank);
  const uint64_t a = LoadU32(base, data + kFileSectionA), b = LoadU32(base, data + kFileSectionB),
                 c = LoadU32(base, data + kFileSectionC), d = LoadU32(base, data + kFileSectionD);
  if (a + 8 > size || b > size || c > size || d > size) return false;
  const uint64_t n = LoadU32(base, data + static_cast<uint32_t>(a) + 4);
  if (n > kBankEntryCapacity) return false;
  return b + n * kSoundRecordBytes <= size && c + n * kNameBytes <= size;
}

// Digit value of a base-36 character, or -1.
int DigitValue(int8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 55;
  if (c >= 'a' && c <= 'z') return c - 87;
  if (c >= '0' && c <= '9') return c - 48;
  return -1;
}

}  // namespace

// Bank manager set-up: r3 = manager, r4 = address of a word holding the `AudioMemory`.
PPC_FUNC_IMPL(__imp__sub_8234C0B8) {
  const GuestRef<SoundBankManager> manager(ctx.r3.u32);
  const uint32_t memory_word = ctx.r4.u32;
  for (uint32_t j = 0; j < kBankCount; ++j) {
    const GuestRef<SoundBank> bank = BankAt(manager, j);
    kEntryCount.Store(base, bank, 0);
    kExtraReferences.Store(base, bank, 0);
    kSearchFlag.Store(base, bank, 0);
    kBankInUse.Store(base, bank, 0);
    kBankLoaded.Store(base, bank, 0);
    StoreU8(base, bank + kBankPath, 0);
    ClearLoaderWords(base, bank);
    kLoadState.Store(base, bank, 0);
    StreamFile& file = *kBankFile.In(bank).get(base);
    file.state = kFileStateClosed;
    file.handle = 0;
    file.position = 0;
    file.seek_pending = 0;
    file.device = LoadU32(base, kStreamDevice);
  }
  kBankMemory.Store(base, manager, GuestRef<AudioMemory>(LoadU32(base, memory_word)));
  kOpenBankSlots.Store(base, manager, 0);
  kBankManagerReady.Store(base, manager, 1);
  ppc::Call(ctx, base, sub_8259DA78, manager + kPathPrefix, kPathPrefixSize, kPrefixFormat,
            kPrefixSource);
}

// Load a bank by name from the first (r6 = 0) or second child arena: r3 = manager, r4 = name,
// r5 = search flag. r3 = the bank or 0.
PPC_FUNC_IMPL(__imp__sub_8234C2F8) {
  const GuestRef<SoundBankManager> manager(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint8_t flag = ctx.r5.u8;
  const uint32_t choice = ctx.r6.u32;
  const uint32_t memory = kBankMemory.Load(base, manager).address();
  const uint32_t arena = memory + (choice == 0 ? offsetof(AudioMemory, first_child)
                                               : offsetof(AudioMemory, second_child));
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8234C198, manager, name, flag, arena).u32();
}

// Load a bank by name: r3 = manager, r4 = name, r5 = search flag (byte), r6 = arena. r3 = the
// bank or 0. A bank already loaded from the same path gains a reference.
PPC_FUNC_IMPL(__imp__sub_8234C198) {
  const GuestRef<SoundBankManager> manager(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint8_t flag = ctx.r5.u8;
  const uint32_t arena = ctx.r6.u32;
  ppc::GuestStackFrame frame(ctx, base, 2 * 64);
  const uint32_t formatted = frame.local(), path = frame.local(64);
  ppc::Call(ctx, base, sub_8259DA78, formatted, kPathBufferSize, kPathFormat, manager + kPathPrefix,
            name);
  StoreU8(base, formatted + kPathBufferSize - 1, 0);
  ppc::Call(ctx, base, sub_823488F0, formatted, path);
  const GuestRef<SoundBank> found(ppc::Call(ctx, base, sub_82348158, manager, path).u32());
  if (found) {
    if (kBankLoaded.Load(base, found) != 0) {
      kExtraReferences.Store(base, found, kExtraReferences.Load(base, found) + 1);
      ctx.r3.u64 = found.address();
      return;
    }
    if (ppc::CallVirtualSlot(ctx, base, found.address(), kBankLoad, path, arena).boolean()) {
      kBankLoaded.Store(base, found, 1);
    }
    if (kBankLoaded.Load(base, found) != 0) {
      kSearchFlag.Store(base, found, flag);
      ctx.r3.u64 = found.address();
    } else {
      ctx.r3.u64 = 0;
    }
    return;
  }
  const uint32_t open = kOpenBankSlots.Load(base, manager);
  for (uint32_t j = 0; j < open; ++j) {
    const GuestRef<SoundBank> bank = BankAt(manager, j);
    if (kBankInUse.Load(base, bank) != 0) continue;
    kBankInUse.Store(base, bank, 1);
    const bool accepted =
        ppc::CallVirtualSlot(ctx, base, bank.address(), kBankLoad, path, arena).boolean();
    ctx.r3.u64 = accepted ? bank.address() : 0;
    return;
  }
  ctx.r3.u64 = 0;
}

// Copies a text with its terminator (r3 = source, r4 = destination), then turns every "/" of the
// copy into "\".
PPC_FUNC_IMPL(__imp__sub_823488F0) {
  const uint32_t source = ctx.r3.u32, destination = ctx.r4.u32;
  uint32_t i = 0;
  for (;; ++i) {
    const uint8_t c = LoadU8(base, source + i);
    StoreU8(base, destination + i, c);
    if (c == 0) break;
  }
  for (uint32_t k = 0; k < i; ++k) {
    if (LoadU8(base, destination + k) == '/') StoreU8(base, destination + k, '\\');
  }
}

// The open bank slot in use that was loaded from a path: r3 = manager, r4 = path. r3 = it or 0.
PPC_FUNC_IMPL(__imp__sub_82348158) {
  const GuestRef<SoundBankManager> manager(ctx.r3.u32);
  const uint32_t path = ctx.r4.u32;
  for (uint32_t j = 0; j < kOpenBankSlots.Load(base, manager); ++j) {
    const GuestRef<SoundBank> bank = BankAt(manager, j);
    if (kBankInUse.Load(base, bank) == 0) continue;
    if (ppc::Call(ctx, base, sub_8259CCE0, bank + kBankPath, path).s32() == 0) {
      ctx.r3.u64 = bank.address();
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Release of a bank: r4 = bank. An extra reference goes first; the last release runs the unload
// step once and frees the slot. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_823480F0) {
  const GuestRef<SoundBank> bank(ctx.r4.u32);
  const uint32_t extra = kExtraReferences.Load(base, bank);
  if (extra != 0) {
    kExtraReferences.Store(base, bank, extra - 1);
  } else {
    ppc::CallVirtualSlot(ctx, base, bank.address(), kBankUnload);
    kBankInUse.Store(base, bank, 0);
    kBankLoaded.Store(base, bank, 0);
  }
  ctx.r3.u64 = 1;
}

// Unload step: r3 = bank. Closes the bank's file when it is open and waits for it; r3 = 1 once
// the bank is unloaded (path and loader words cleared), 0 while waiting.
PPC_FUNC_IMPL(__imp__sub_82349620) {
  const GuestRef<SoundBank> bank(ctx.r3.u32);
  uint32_t state = kLoadState.Load(base, bank);
  if (state == kLoadSized || state == kLoadRead) {
    if (!FileReady(ctx, base, bank)) {
      ctx.r3.u64 = 0;
      return;
    }
    ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileClose);
    state = kLoadFinished;
    kLoadState.Store(base, bank, state);
  }
  if (state == kLoadFinished) {
    if (!FileReady(ctx, base, bank)) {
      ctx.r3.u64 = 0;
      return;
    }
    kLoadState.Store(base, bank, kLoadAgain);
  } else if (state == kLoadDone) {
    kLoadState.Store(base, bank, kLoadAgain);
  }
  StoreU8(base, bank + kBankPath, 0);
  ClearLoaderWords(base, bank);
  ctx.r3.u64 = 1;
}

// Load step of one bank file: r3 = bank, r4 = file name, r5 = arena. r3 = 1 once the bank is
// loaded, 0 while its file is being read. A bank whose data has no room in the arena, or whose
// sections do not fit its data, ends loaded with no entries.
PPC_FUNC_IMPL(__imp__sub_8234E1B0) {
  const GuestRef<SoundBank> bank(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  containers::LinearArena& arena = *GuestRef<containers::LinearArena>(ctx.r5.u32).get(base);
  uint32_t state = kLoadState.Load(base, bank);
  if (state > kLoadAgain) {
    ppc::CallVirtualSlot(ctx, base, bank.address(), kBankUnload);
    ctx.r3.u64 = 0;
    return;
  }
  auto fail_empty = [&]() {
    kEntryCount.Store(base, bank, 0);
    kLoadState.Store(base, bank, kLoadDone);
    ctx.r3.u64 = 1;
  };
  if (state == kLoadOpen || state == kLoadAgain) {
    ppc::Call(ctx, base, sub_8259D2A0, bank + kBankPath, name, kBankPathLimit);
    ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileOpen, name);
    state = kLoadSized;
    kLoadState.Store(base, bank, state);
  }
  if (state == kLoadSized) {
    if (!FileReady(ctx, base, bank)) {
      ctx.r3.u64 = 0;
      return;
    }
    const uint32_t size = ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileSize).u32();
    const uint32_t rounded = (size + kLoadGranule - 1) & ~(kLoadGranule - 1);
    const uint32_t alignment = arena.alignment;
    const uint32_t start = (arena.position + alignment - 1) & ~(alignment - 1);
    const uint32_t cursor = start + rounded;
    arena.position = cursor;
    const uint32_t address = cursor <= arena.end ? start : 0;
    arena.last = address;
    kBankData.Store(base, bank, address);
    kLoaderData.Store(base, bank, address);
    kBankDataSize.Store(base, bank, rounded);
    if (address == 0) {
      ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileClose);
      fail_empty();
      return;
    }
    ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileRead, address, rounded);
    state = kLoadRead;
    kLoadState.Store(base, bank, state);
  }
  if (state == kLoadRead) {
    if (!FileReady(ctx, base, bank)) {
      ctx.r3.u64 = 0;
      return;
    }
    ppc::CallVirtualSlot(ctx, base, BankFile(bank), kFileClose);
    state = kLoadFinished;
    kLoadState.Store(base, bank, state);
  }
  if (state == kLoadFinished) {
    if (!FileReady(ctx, base, bank)) {
      ctx.r3.u64 = 0;
      return;
    }
    state = kLoadSections;
    kLoadState.Store(base, bank, state);
  }
  if (state == kLoadSections) {
    if (!SectionsFit(base, bank)) {
      fail_empty();
      return;
    }
    const uint32_t data = kLoaderData.Load(base, bank);
    kLoaderData2.Store(base, bank, data);
    kSectionA.Store(base, bank, data + LoadU32(base, data + kFileSectionA));
    kSectionB.Store(base, bank, data + LoadU32(base, data + kFileSectionB));
    kSectionD.Store(base, bank, data + LoadU32(base, data + kFileSectionD));
    state = kLoadEntries;
    kLoadState.Store(base, bank, state);
    kSectionC.Store(base, bank, data + LoadU32(base, data + kFileSectionC));
  }
  if (state == kLoadEntries) {
    if (!SectionsFit(base, bank)) {
      fail_empty();
      return;
    }
    const uint32_t n = LoadU32(base, kSectionA.Load(base, bank) + 4);
    kEntryCount.Store(base, bank, n);
    ppc::GuestStackFrame frame(ctx, base, kNameBytes + 16);
    const uint32_t buffer = frame.local();
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t source = kSectionC.Load(base, bank) + kNameBytes * i;
      for (uint32_t k = 0; k < kNameBytes; ++k) {
        StoreU8(base, buffer + k, LoadU8(base, source + k));
      }
      StoreU8(base, buffer + kNameBytes, 0);
      const uint64_t packed = ppc::Call(ctx, base, sub_823471D8, buffer).u64();
      const GuestRef<SoundBankEntry> entry = EntryAt(bank, i);
      const uint32_t record = kSectionB.Load(base, bank) + kSoundRecordBytes * i;
      kEntryWord16.Store(base, entry, 0);
      kEntryName.Store(base, entry, packed);
      kEntrySound.Store(base, entry, record);
      kEntrySampleData.Store(base, entry, kSectionD.Load(base, bank) + LoadU32(base, record + 8));
    }
    ppc::Call(ctx, base, sub_8234DEB0, bank);
    kLoadState.Store(base, bank, kLoadDone);
  }
  ctx.r3.u64 = 1;
}

// Bank entry order: r3 = bank. Exchange passes until the packed names ascend (unsigned); the name
// moves with the words +16, +24, +28 and +32, the rest stays with its position.
PPC_FUNC_IMPL(__imp__sub_8234DEB0) {
  const GuestRef<SoundBank> bank(ctx.r3.u32);
  if (kEntryCount.Load(base, bank) == 0) return;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (uint32_t k = 0; k + 1 < kEntryCount.Load(base, bank); ++k) {
      const GuestRef<SoundBankEntry> a = EntryAt(bank, k), b = EntryAt(bank, k + 1);
      if (kEntryName.Load(base, a) <= kEntryName.Load(base, b)) continue;
      const uint64_t name = kEntryName.Load(base, a);
      kEntryName.Store(base, a, kEntryName.Load(base, b));
      kEntryName.Store(base, b, name);
      for (uint32_t offset : {16u, 24u, 28u, 32u}) {
        const uint32_t word = LoadU32(base, a + offset);
        StoreU32(base, a + offset, LoadU32(base, b + offset));
        StoreU32(base, b + offset, word);
      }
      exchanged = true;
    }
  }
}

// Base-36 digit: r3 = character (byte), r4 = output byte. r3 = 1 when it is a digit.
PPC_FUNC_IMPL(__imp__sub_82348878) {
  const int value = DigitValue(static_cast<int8_t>(ctx.r3.u8));
  if (value < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU8(base, ctx.r4.u32, static_cast<uint8_t>(value));
  ctx.r3.u64 = 1;
}

// Finds a sound entry in a bank: r3 = bank, r4 = address of the packed name, r5 = mode (byte:
// 0 exact, else a random pick among the numbered variants of the name). r3 = the entry or 0.
// A variant pick that cannot be made (a variant count of 0, or a pick outside the bank's
// entries) answers 0.
PPC_FUNC_IMPL(__imp__sub_8234BEB0) {
  const GuestRef<SoundBank> bank(ctx.r3.u32);
  const uint64_t key = LoadU64(base, ctx.r4.u32);
  const bool variant = ctx.r5.u8 != 0;
  const uint32_t count = kEntryCount.Load(base, bank);
  if (!variant) {
    for (uint32_t i = 0; i < count; ++i) {
      if (kEntryName.Load(base, EntryAt(bank, i)) == key) {
        ctx.r3.u64 = EntryAt(bank, i).address();
        return;
      }
    }
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = 0;
  if (key == 0 || count == 0) return;
  const uint64_t wanted = key / kVariantDivisor * kVariantDivisor;
  int32_t lo = 0, hi = static_cast<int32_t>(count) - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const uint64_t name = kEntryName.Load(base, EntryAt(bank, static_cast<uint32_t>(mid)));
    const uint64_t stem = name / kVariantDivisor * kVariantDivisor;
    if (wanted < stem) {
      hi = mid - 1;
    } else if (wanted > stem) {
      lo = mid + 1;
    } else {
      ppc::GuestStackFrame frame(ctx, base, 32);
      const uint32_t text = frame.local(), n_out = frame.local(16), v_out = frame.local(17);
      ppc::Call(ctx, base, sub_82347540, name, text);
      const bool n_ok =
          ppc::Call(ctx, base, sub_82348878, LoadU8(base, text + 11), n_out).u32() & 0xFF;
      const bool v_ok =
          ppc::Call(ctx, base, sub_82348878, LoadU8(base, text + 10), v_out).u32() & 0xFF;
      int64_t index = mid;
      if (n_ok && v_ok) {
        const uint32_t n = LoadU8(base, n_out), v = LoadU8(base, v_out);
        if (n == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        const uint32_t a = containers::StepRandom(*kAudioRandom.get(base));
        index = static_cast<int64_t>(mid) + static_cast<int64_t>((a + n) % n) -
                static_cast<int64_t>(v) + 1;
      }
      const bool inside = index >= 0 && index < static_cast<int64_t>(count);
      ctx.r3.u64 = inside ? EntryAt(bank, static_cast<uint32_t>(index)).address() : 0;
      return;
    }
  }
}

// Data-area reset: r3 = manager. The second child arena of the bank memory is emptied and erased
// to 0xFF; the memory's state becomes 2.
PPC_FUNC_IMPL(__imp__sub_8234C318) {
  const GuestRef<SoundBankManager> manager(ctx.r3.u32);
  AudioMemory& memory = *kBankMemory.Load(base, manager).get(base);
  const uint32_t start = memory.second_child.start, end = memory.second_child.end;
  memory.second_child.position = start;
  ppc::Call(ctx, base, sub_8259D300, start, 0xFFu, end - start);
  kBankMemory.Load(base, manager).get(base)->state = 2;
}

// Finds a sound over every searched bank in use: r3 = manager, r4 = key address, r5 = mode. r3 =
// the first matching entry, or 0.
PPC_FUNC_IMPL(__imp__sub_8234C370) {
  const GuestRef<SoundBankManager> manager(ctx.r3.u32);
  const uint32_t key = ctx.r4.u32, mode = ctx.r5.u32;
  for (uint32_t j = 0; j < kOpenBankSlots.Load(base, manager); ++j) {
    const GuestRef<SoundBank> bank = BankAt(manager, j);
    if (kSearchFlag.Load(base, bank) == 0 || kBankInUse.Load(base, bank) == 0) continue;
    const uint32_t entry = ppc::Call(ctx, base, sub_8234BEB0, bank, key, mode).u32();
    if (entry != 0) {
      ctx.r3.u64 = entry;
      return;
    }
  }
  ctx.r3.u64 = 0;
}
