// The world set-up record: the step that loads the world's entry file into its private arena,
// the reload request, the kind handlers' set-up and per-frame pass, the release of one world
// entry, the per-kind registration of visible entries and the pair table.
#include "game/world/stream/world_setup_record.h"

#include <cstring>

#include "game/world/data/world_data.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_setup;

namespace {

// Fields of the world data header (`SectionLayout`, the world data file's owner) read here.
constexpr uint32_t kHeaderKindDescriptors = 80;

// Fields of the loaded entry file.
constexpr uint32_t kFileHeaderSize = 4;
constexpr uint32_t kFilePoolRecords = 8;    // 80-byte records, byte +67 live
constexpr uint32_t kFileEntryRecords = 12;  // 64-byte records restored from +48
constexpr uint32_t kFileField24 = 24;
constexpr uint32_t kFileField28 = 28;

// The per-code state slots and the block of code 13.
constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kDataBlockCode = 13;
constexpr uint32_t kFileReader = 0x82847090;  // `MainGameObject` +2736
constexpr uint32_t kNameList = 0x8287B690;    // packed-name id list, `MainGameObject` +0x350B0
constexpr uint32_t kWorldName = 0x82CDFFD8;
constexpr uint64_t kDefaultWorldName = 0xC4BDB8C090DD4000ull;
constexpr uint32_t kFileSuffix = 0x82010C00;
constexpr uint32_t kNameSize = 256;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;

constexpr uint32_t kArenaAlignment = 16;

void Clear(uint8_t* base, uint32_t address, uint32_t size) {
  std::memset(GuestToHost(base, address), 0, size);
}

uint32_t WorldDataHeader(const uint8_t* base) { return LoadU32(base, world_data::kWorldDataImage); }

}  // namespace

namespace world_setup {

// Whether the world has a data file: byte +44 of the record the race-event handler answers.
bool WorldDataSwitch(PPCContext& ctx, uint8_t* base) {
  const uint32_t handler = race_events::RaceEventHandler(base);
  const uint32_t record =
      ppc::CallVirtualSlot(ctx, base, handler, race_events::kWorldDataSwitchSlot).u32();
  return LoadU8(base, record + race_events::kWorldDataSwitchByte) != 0;
}

}  // namespace world_setup

// Loading step: one step of bringing the world's entry file into the arena over per-code slot
// 13's block. r3 = record; r3 = 1 when complete, 0 to be called again.
PPC_FUNC_IMPL(__imp__sub_820BC028) {
  const GuestRef<WorldSetupRecord> r(ctx.r3.u32);
  if (!WorldDataSwitch(ctx, base)) {
    kSlotBlock.Store(base, r, 0);
    kDataFile.Store(base, r, 0);
    kDataBehindHeader.Store(base, r, 0);
    kKindDescriptors.Store(base, r, 0);
    kLoadRequest.Store(base, r, 0);
    kSetupState.Store(base, r, kStateLoaded);
    kLoadFinished.Store(base, r, 0);
    kRestoredEntries.Store(base, r, 0);
    kFieldDifference.Store(base, r, 0);
    kPrepared.Store(base, r, 0);
    Clear(base, r + kWorkArea, kWorkAreaSize);
    Clear(base, kKindCounters, 2 * kKindListCount);
    Clear(base, r + kPairFirst, 4 * kPairCapacity);
    Clear(base, r + kPairSecond, 4 * kPairCapacity);
    Clear(base, kKindLists, 4 * kKindListCount * kKindListCapacity);
    ctx.r3.u64 = 1;
    return;
  }
  kPairCount.Store(base, r, 0);
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t array = 0; array < 4; ++array) {
      StoreU8(base, r + kMarkedArrays + 128 * array + 16 * k + 12, 0);
    }
    StoreU32(base, r + kMinusOneWords + 4 * k, 0xFFFFFFFF);
  }
  kWord576.Store(base, r, 0);

  if (kSlotBlock.Load(base, r) == 0) {
    kSlotBlock.Store(base, r,
                     ppc::Call(ctx, base, sub_8210CF48, kStateSlots, kDataBlockCode, 0u).u32());
    if (kSlotBlock.Load(base, r) == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  Clear(base, r + kWorkArea, kWorkAreaSize);
  const uint32_t header = WorldDataHeader(base);
  uint32_t state = kSetupState.Load(base, r);
  auto done = [&](uint64_t result) { ctx.r3.u64 = result; };

  if (state == kStateStart || state == kStateReload) {
    if (kLoadRequest.Load(base, r) != 0 || kLoadFinished.Load(base, r) == 1) return done(1);
    kLoadFinished.Store(base, r, 0);
    state = kStateArena;
    kSetupState.Store(base, r, state);
  }
  if (state == kStateArena) {
    const uint32_t block_size =
        ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, kDataBlockCode).u32();
    ppc::Call(ctx, base, sub_8234B6C0, r, kSlotBlock.Load(base, r), block_size);
    ppc::Call(ctx, base, sub_823477A8, r, kArenaAlignment);
    const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, kDataBlockCode).u32();
    kDataFile.Store(base, r, ppc::Call(ctx, base, sub_823477B0, r, size).u32());
    if (kDataFile.Load(base, r) == 0) return done(0);
    ppc::Call(ctx, base, sub_8234DCB0, r);
    state = kStateRequest;
    kSetupState.Store(base, r, state);
  }
  if (state == kStateRequest) {
    ppc::GuestStackFrame frame(ctx, base, kNameSize);
    const uint32_t name = frame.local(0);
    const uint64_t world_name = LoadU64(base, kWorldName);
    if (world_name != 0) {
      const uint32_t i = ppc::Call(ctx, base, sub_822D2BA0, kNameList, world_name).u32();
      ppc::Call(ctx, base, sub_822D2AF0, kNameList, i, name, kNameSize);
    } else {
      ppc::Call(ctx, base, sub_822D29D0, kNameList, kDefaultWorldName, name, kNameSize);
    }
    // The suffix is appended within the buffer, the text cut short if it would not fit.
    uint32_t length = 0;
    while (length + 1 < kNameSize && LoadU8(base, name + length) != 0) ++length;
    for (uint32_t i = 0; length + 1 < kNameSize; ++i, ++length) {
      const uint8_t c = LoadU8(base, kFileSuffix + i);
      if (c == 0) break;
      StoreU8(base, name + length, c);
    }
    StoreU8(base, name + length, 0);
    const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, kDataBlockCode).u32();
    kLoadRequest.Store(base, r,
                       ppc::Call(ctx, base, sub_8210E1F0, kFileReader, name, r + 36u,
                                 kDataFile.Load(base, r), size, 0u)
                           .u32());
    kSetupState.Store(base, r, kStateWait);
    return done(0);
  }
  if (state == kStateWait) {
    if (kLoadFinished.Load(base, r) != 0) kSetupState.Store(base, r, kStatePrepare);
    return done(0);
  }
  if (state == kStatePrepare) {
    kLoadRequest.Store(base, r, 0);
    ppc::Call(ctx, base, sub_822D7250, kDataFile.Load(base, r));
    state = kStateTakeHeader;
    kSetupState.Store(base, r, state);
  }
  const uint32_t file = kDataFile.Load(base, r);
  if (state == kStateTakeHeader) {
    ppc::Call(ctx, base, sub_82347CD0, r + kEntryList);
    kKindDescriptors.Store(base, r, LoadU32(base, header + kHeaderKindDescriptors));
    kDataBehindHeader.Store(base, r, (file + LoadU32(base, file + kFileHeaderSize) + 15) & ~15u);
    kFieldDifference.Store(base, r,
                           static_cast<uint16_t>(LoadU16(base, file + kFileField24) -
                                                 LoadU16(base, file + kFileField28)));
    kRestoredEntries.Store(base, r, 0);
    kPrepared.Store(base, r, 2);
    kSetupState.Store(base, r, kStateLoaded);
    kFileField28Copy.Store(base, r, LoadU16(base, file + kFileField28));
    return done(1);
  }
  if (state == kStateLoaded) {
    const uint32_t from = kDataBehindHeader.Load(base, r);
    const uint32_t entries = LoadU32(base, file + kFileEntryRecords);
    const uint32_t pool_records = LoadU32(base, file + kFilePoolRecords);
    for (uint32_t i = 0; i < kRestoredEntries.Load(base, r); ++i) {
      for (uint32_t w = 0; w < 64; w += 8) {
        StoreU64(base, entries + 64 * i + w, LoadU64(base, from + 64 * i + w));
      }
      const uint32_t record = pool_records + 80 * i;
      StoreU8(base, record + 67, 0);
      ppc::Call(ctx, base, sub_82347CB0, record);
    }
    for (uint32_t j = 0; j < kListEntryCount; ++j) {
      ppc::Call(ctx, base, sub_82347CB0, r + kListEntries + kListEntrySize * j);
    }
    ppc::Call(ctx, base, sub_82347CD0, r + kEntryList);
    return done(1);
  }
  done(0);
}

// Reload request: cancels a pending load and makes the next world start load the file again.
// r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BC608) {
  const GuestRef<WorldSetupRecord> r(ctx.r3.u32);
  if (kLoadRequest.Load(base, r) != 0) {
    ppc::Call(ctx, base, sub_821019E8, kFileReader, kLoadRequest.Load(base, r));
    kLoadRequest.Store(base, r, 0);
  }
  kLoadFinished.Store(base, r, 0);
  ppc::Call(ctx, base, sub_8210D230, kStateSlots, kDataBlockCode, 0u);
  kSlotBlock.Store(base, r, 0);
  kDataFile.Store(base, r, 0);
  kRestoredEntries.Store(base, r, 0);
  kFieldDifference.Store(base, r, 0);
  kSetupState.Store(base, r, kStateReload);
  kPrepared.Store(base, r, 0);
}

// Kind handler set-up: fills the three handler addresses and runs each handler's set-up.
// r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BC7E0) {
  const uint32_t r = ctx.r3.u32;
  StoreU32(base, r + kKindHandlers, r + kKindHandler0);
  StoreU32(base, r + kKindHandlers + 4, kObjectSlotPool.address());
  StoreU32(base, r + kKindHandlers + 8, kLinkedEntryPool);
  for (uint32_t h = 0; h < kKindHandlerCount; ++h) {
    ppc::CallVirtualSlot(ctx, base, LoadU32(base, r + kKindHandlers + 4 * h), kHandlerSetUpSlot);
  }
}

// Per-frame pass: each kind handler's frame method, then the entry list's. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BC578) {
  const uint32_t r = ctx.r3.u32;
  if (!WorldDataSwitch(ctx, base)) return;
  for (uint32_t h = 0; h < kKindHandlerCount; ++h) {
    const uint32_t handler = LoadU32(base, r + kKindHandlers + 4 * h);
    if (handler != 0) ppc::CallVirtualSlot(ctx, base, handler, kHandlerFrameSlot);
  }
  ppc::Call(ctx, base, sub_8234DDD0, r + kEntryList);
}

// Release of a world entry: its kind's handler may decline; then the race world state lets it
// go and the entry leaves the entry list. r3 = record, r4 = world entry.
PPC_FUNC_IMPL(__imp__sub_820BC6D0) {
  const uint32_t r = ctx.r3.u32, entry = ctx.r4.u32;
  const uint8_t kind = LoadU8(base, entry + kEntryKind);
  const uint32_t descriptors = LoadU32(base, WorldDataHeader(base) + kHeaderKindDescriptors);
  const uint32_t h = LoadU32(base, descriptors + kKindDescriptorSize * kind + kDescriptorHandler);
  // A handler index past the three handlers names none.
  const uint32_t handler = h < kKindHandlerCount ? LoadU32(base, r + kKindHandlers + 4 * h) : 0;
  if (handler != 0 &&
      ppc::CallVirtualSlot(ctx, base, handler, kHandlerReleaseSlot, entry).u32() == 0) {
    return;
  }
  if (ppc::Call(ctx, base, sub_82277518, kRaceWorldState, entry).u32() != 0) {
    ppc::Call(ctx, base, sub_8234B730, r + kEntryList, entry);
  }
}

// Registration of a visible entry in the list of its kind. r3 = entry-list record (word +52,
// the world entry); r3 = 1. A kind list that is full, or a kind past the 128 lists, takes no
// more.
PPC_FUNC_IMPL(__imp__sub_820BC690) {
  const uint32_t entry = LoadU32(base, ctx.r3.u32 + 52);
  const uint8_t kind = LoadU8(base, entry + kEntryKind);
  ctx.r3.u64 = 1;
  if (kind >= kKindListCount) return;
  const uint32_t counter = kKindCounters + 2 * kind;
  const uint16_t n = LoadU16(base, counter);
  if (n >= kKindListCapacity) return;
  StoreU32(base, kKindLists + 4 * (kKindListCapacity * kind + n), entry);
  StoreU16(base, counter, static_cast<uint16_t>(n + 1));
}

// Pair table: appends (r4, r5); r3 = 1 when stored, 0 when the 32 pairs are taken.
// r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BC790) {
  const GuestRef<WorldSetupRecord> r(ctx.r3.u32);
  const uint32_t n = kPairCount.Load(base, r);
  if (n >= kPairCapacity) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, r + kPairFirst + 4 * n, ctx.r4.u32);
  StoreU32(base, r + kPairSecond + 4 * n, ctx.r5.u32);
  kPairCount.Store(base, r, n + 1);
  ctx.r3.u64 = 1;
}
