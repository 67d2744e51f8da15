// Requests to the recorder from the state-image control and the simulation: the name field's
// address, the snapshot count with a snapshot request, a jump to the first snapshot at or after a
// time, one per-player entry of the frame record; and the race options taken over from a loaded
// image's header.
#include "game/world/data/state_image_store.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_image;

namespace {

constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kAllSnapshots = 0xFFFFFFFF;
constexpr uint32_t kFrameEntrySize = 16;

// Race options.
constexpr uint32_t kOptions = 0x82A52D50;
constexpr uint32_t kModeTable = 0x82044F10, kModeEntries = 10, kModeEntrySize = 12;
constexpr uint32_t kEntityRecord0 = 0x828765E0;
constexpr uint32_t kSetupRecord = 0x82D13080;
constexpr uint32_t kSetupCopy = 24, kSetupCopySize = 72;
constexpr uint32_t kPackedName = 0x8287B690;
constexpr uint32_t kProgressTableWord = 0x82824E40;
constexpr uint32_t kContentRecord = 0x8281FA78;
constexpr uint32_t kComponentSet = 0x82A59E98;
constexpr uint64_t kRaceComponent = 0x94483A2578410651ull;
constexpr uint32_t kFrontEndManager = 0x82A528B0;

}  // namespace

// r3 = the store: the address of its name text.
PPC_FUNC_IMPL(__imp__sub_823241A0) { ctx.r3.u64 = ctx.r3.u32 + kNameText; }

// r3 = the store: r3 = the snapshot count; a snapshot is taken on the recorder's next run.
PPC_FUNC_IMPL(__imp__sub_82324328) {
  const StoreRef store(ctx.r3.u32);
  ctx.r3.u64 = kEntryCount.Load(base, store);
  kByte551.Store(base, store, 1);
}

// r3 = the store, r5 = scope (-1: every snapshot, else all but the newest), f1 = time offset: a
// jump to the first snapshot not older than the clock plus the offset. r3 = 1 when requested.
PPC_FUNC_IMPL(__imp__sub_82324660) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t scope = ctx.r5.u32;
  const float clock = LoadF32(base, kRaceClock);
  const float target = clock + static_cast<float>(ctx.f1.f64);
  int32_t n = static_cast<int32_t>(kEntryCount.Load(base, store));
  if (scope != kAllSnapshots) n -= 1;
  // Never past the table's eighteen slots.
  if (n > int32_t(kEntrySlotCount)) n = int32_t(kEntrySlotCount);
  if (n <= 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto time = [&](int32_t k) {
    return kEntryTime.Load(base, EntryRef(LoadU32(base, store + kEntrySlots + 4 * uint32_t(k))));
  };
  int32_t k = 0;
  while (k < n && target > time(k)) ++k;
  if (k == n) {
    if (!(clock < time(n - 1))) {
      ctx.r3.u64 = 0;
      return;
    }
    k = n - 1;
  }
  ppc::Call(ctx, base, sub_82324340, store, k);
  ctx.r3.u64 = 1;
}

// r3 = the store, r4 = entry index, r5 = 16-byte block, r6 = three floats: recorded into the
// frame record, or while playing back the recorded entry consumed. r3 = 0 while inactive.
PPC_FUNC_IMPL(__imp__sub_823243D8) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t index = ctx.r4.u32, block = ctx.r5.u32, vector = ctx.r6.u32;
  if (kActive.Load(base, store) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (kPlayback.Load(base, store) == 0) {
    ppc::Call(ctx, base, sub_820BED10, store + kFrameCoder, index, block, vector);
  } else {
    ppc::GuestStackFrame frame(ctx, base, kFrameEntrySize + 16);
    ppc::Call(ctx, base, sub_820BED80, store + kFrameCoder, index, frame.local(),
              frame.local(kFrameEntrySize));
  }
  ctx.r3.u64 = 1;
}

// r3 = the store: the race set-up of its image header copied into the race options; with a known
// mode key the race's set-up record is built and the front end switched to the race. r3 = 1 when
// the mode key was known.
PPC_FUNC_IMPL(__imp__sub_823247C0) {
  const uint32_t store = ctx.r3.u32;
  StoreU64(base, kOptions + 0, LoadU64(base, store + 8));
  StoreU64(base, kOptions + 296, LoadU64(base, store + 16));
  for (uint32_t j = 0; j < 6; ++j) {
    StoreU64(base, kOptions + 424 + 8 * j, LoadU64(base, store + 24 + 8 * j));
    const int32_t byte = static_cast<int8_t>(LoadU8(base, store + 72 + j));
    StoreU32(base, kOptions + 472 + 4 * j, static_cast<uint32_t>(byte));
  }
  StoreU32(base, kOptions + 316, LoadU32(base, store + 88));
  StoreU32(base, kOptions + 332, LoadU32(base, store + 92));
  StoreU32(base, kOptions + 336, LoadU32(base, store + 96));

  const uint32_t key = LoadU32(base, store + 84);
  uint32_t entry = 0;
  for (uint32_t e = 0; e < kModeEntries && entry == 0; ++e) {
    if (LoadU32(base, kModeTable + kModeEntrySize * e) == key)
      entry = kModeTable + kModeEntrySize * e;
  }
  if (entry == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, kOptions + 320, LoadU32(base, entry + 4));
  StoreU8(base, kOptions + 637, 1);
  StoreU8(base, kOptions + 644, 1);
  const uint32_t code = ppc::Call(ctx, base, sub_822D2C68, kPackedName).u32();
  ppc::Call(ctx, base, sub_821F8280, kOptions, code);
  const uint64_t v =
      ppc::Call(ctx, base, sub_820FAD88, LoadU32(base, kProgressTableWord), 0u).u64();
  const uint32_t found = ppc::Call(ctx, base, sub_820FAF08, kContentRecord, v).u32();
  // Without an entry for the key the set-up record keeps its bytes.
  if (found != 0) {
    for (uint32_t i = 0; i < kSetupCopySize; i += 8) {
      StoreU64(base, kSetupRecord + kSetupCopy + i, LoadU64(base, found + i));
    }
  }
  StoreU32(base, kEntityRecord0 + 56, kSetupRecord);
  StoreU32(base, kEntityRecord0 + 60, 1);
  StoreU64(base, kSetupRecord + 0, LoadU64(base, kOptions + 0));
  StoreU64(base, kSetupRecord + 8, LoadU64(base, kOptions + 296));
  StoreU8(base, kSetupRecord + 20, 0);
  StoreU32(base, kSetupRecord + 16, LoadU32(base, entry + 8));
  StoreU32(base, kOptions + 552, kEntityRecord0);
  StoreU32(base, kOptions + 556, kSetupRecord);
  StoreU32(base, kEntityRecord0 + 32, key);
  ppc::Call(ctx, base, sub_82203578, kOptions);
  ppc::Call(ctx, base, sub_820A38E8, kComponentSet, kRaceComponent, 0u);
  ppc::Call(ctx, base, sub_821F6A20, kFrontEndManager);
  ctx.r3.u64 = 1;
}
