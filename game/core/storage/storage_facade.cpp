// The storage steps: the entry points through which the game drives storage. They create and
// destroy the one storage client behind its facade, set error masks, start or queue operation
// chains on the tracker, hand a device to the service, and set up small records their callers
// own. None of them waits.
#include "game/core/storage/client_support.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kFacadeSize = 4;
constexpr uint32_t kEnumerationName = 0x8207BEB8;  // name of the save chain's enumeration step
constexpr uint32_t kNameSize = 64;
constexpr uint32_t kCheckReportSlot = 14;
constexpr uint32_t kSettingsNameBytes = 64;

void ZeroRange(uint8_t* base, uint32_t at, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) StoreU8(base, at + i, 0);
}

}  // namespace

// Create the facade and the client: (platform record, callbacks, settings) -> facade or 0.
PPC_FUNC_IMPL(__imp__sub_82090000) {
  const uint32_t platform = ctx.r3.u32;
  const uint32_t callbacks = ctx.r4.u32;
  const uint32_t settings = ctx.r5.u32;
  StoreU32(base, kAllocatorHolder, LoadU32(base, platform));
  if (const uint32_t existing = LoadU32(base, kFacadeHolder)) {
    ctx.r3.u64 = existing;
    return;
  }
  const uint32_t facade = StorageAllocate(ctx, base, LoadU32(base, kAllocatorHolder), kFacadeSize);
  if (facade == 0) {
    StoreU32(base, kFacadeHolder, 0);
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t client = StorageAllocate(ctx, base, LoadU32(base, kAllocatorHolder), kClientSize);
  if (client != 0) {
    client = ppc::Call(ctx, base, sub_82091348, client, platform, callbacks, settings).u32();
  }
  StoreU32(base, kFacadeHolder, facade);
  StoreU32(base, facade, client);
  ctx.r3.u64 = facade;
}

// Destroy the facade and the client.
PPC_FUNC_IMPL(__imp__sub_82090100) {
  const uint32_t facade = LoadU32(base, kFacadeHolder);
  if (facade == 0) {
    StoreU32(base, kFacadeHolder, 0);
    return;
  }
  if (const uint32_t client = LoadU32(base, facade)) {
    ppc::Call(ctx, base, sub_82091838, client);
    StorageFree(ctx, base, client, kClientSize);
  }
  StorageFree(ctx, base, facade, kFacadeSize);
  StoreU32(base, kFacadeHolder, 0);
}

// Save chain in mode 2: (facade, pattern list, count, name array, item word).
PPC_FUNC_IMPL(__imp__sub_82090180) {
  ppc::ArgReader args(ctx, base);
  const ClientRef client = ClientOf(base, args.u32());
  const uint32_t patterns = args.u32(), count = args.u32(), names = args.u32(),
                 item_word = args.u32();
  const TrackerRef tracker = TrackerOf(base, client);
  kTrackerMode.Store(base, tracker, kModeSaveChain);
  ppc::Call(ctx, base, sub_820987C0, tracker);
  const uint32_t step0 = StepAt(tracker, 0);
  StoreU32(base, step0, 2);
  StoreU32(base, step0 + 0x04, patterns);
  StoreU32(base, step0 + 0x08, 0xFFFFFFFF);
  StoreU32(base, step0 + 0x0C, 0xFFFFFFFF);
  StoreU8(base, step0 + 0x10, 0);
  StoreU32(base, step0 + 0x14, 0);
  if (count != 0) {
    const uint32_t step1 = StepAt(tracker, 1);
    StoreU32(base, step1, 64);
    ZeroRange(base, step1 + 0x04, 0x50);
    StoreU8(base, step1 + 0x54, 0);
    ppc::Call(ctx, base, sub_8259D2A0, step1 + 0x04, kEnumerationName, kNameSize);
    ppc::Call(ctx, base, sub_82097268, StepAt(tracker, 2), count, names, item_word, 0u);
  }
  ppc::Call(ctx, base, sub_82097540, tracker);
}

// Forwarders to the queue steps of kinds 4, 8, 16 and 64, with the client for the facade.
PPC_FUNC_IMPL(__imp__sub_82090258) {
  ppc::Call(ctx, base, sub_82094F98, ClientOf(base, ctx.r3.u32).address(), ctx.r4.u32, ctx.r5.u32,
            ctx.r6.u32);
}
PPC_FUNC_IMPL(__imp__sub_82090270) {
  ppc::Call(ctx, base, sub_82095028, ClientOf(base, ctx.r3.u32).address(), ctx.r4.u32, ctx.r5.u32,
            ctx.r6.u32, ctx.r7.u32, ctx.r8.u32);
}
// The location is passed on only when its selector word or its device word is 1.
PPC_FUNC_IMPL(__imp__sub_82090288) {
  uint32_t location = ctx.r8.u32;
  if (location != 0 && LoadU32(base, location + 0x0C) != 1 && LoadU32(base, location) != 1) {
    location = 0;
  }
  ppc::Call(ctx, base, sub_82094EB8, ClientOf(base, ctx.r3.u32).address(), ctx.r4.u32, ctx.r5.u32,
            ctx.r6.u32, ctx.r7.u32, location);
}
PPC_FUNC_IMPL(__imp__sub_820902C8) {
  ppc::Call(ctx, base, sub_82094E30, ClientOf(base, ctx.r3.u32).address(), ctx.r4.u32, ctx.r5.u32);
}

// The player's answer x to a shown message: (facade, x) -> the service's reply result.
PPC_FUNC_IMPL(__imp__sub_82090300) {
  const ClientRef client = ClientOf(base, ctx.r3.u32);
  const uint32_t answer = ctx.r4.u32;
  kWaitWord.Store(base, client, answer);
  const uint32_t reply = (answer >= 1 && answer <= 4) ? answer + 9 : 0;
  ctx.r3.u64 =
      ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client), kServiceReplySlot, reply, 0u).u32();
}

// Storage check: (facade, device id); a busy tracker answers with the last check's report.
PPC_FUNC_IMPL(__imp__sub_82090378) {
  const ClientRef client = ClientOf(base, ctx.r3.u32);
  const uint32_t device = ctx.r4.u32;
  const TrackerRef tracker = TrackerOf(base, client);
  if (kTrackerMode.Load(base, tracker) == kModeIdle) {
    ppc::Call(ctx, base, sub_820987C0, tracker);
    kTrackerMode.Store(base, tracker, kModeCheck);
    StoreU32(base, StepAt(tracker, 0), 1);
    StoreU32(base, StepAt(tracker, 0) + 4, device);
    ppc::Call(ctx, base, sub_82097540, tracker);
    return;
  }
  StoreU32(base, StepAt(tracker, 1), 0);
  ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, client), kCheckReportSlot,
                       tracker + kTrackerCheckReport);
}

// Select a device: (facade, device id); registered with the service.
PPC_FUNC_IMPL(__imp__sub_82090400) {
  const ClientRef client = ClientOf(base, ctx.r3.u32);
  const uint32_t device = ctx.r4.u32;
  StoreU32(base, client + kClientDevice, device);
  StoreU32(base, client + kClientDevice + 4, 0);
  StoreU32(base, client + kClientDevice + 8, 0);
  if (const uint32_t pending = kPendingDevice.Load(base, client)) {
    StoreU32(base, client + kClientDevice + 4, 3);
    StoreU32(base, client + kClientDevice + 8, pending);
  }
  kDeviceRegistration.Store(base, client,
                            ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client),
                                                 kServiceRegisterSlot, client + kClientDevice)
                                .u32());
}

// The selected device id: (facade, out).
PPC_FUNC_IMPL(__imp__sub_82090480) {
  StoreU32(base, ctx.r4.u32, LoadU32(base, ClientOf(base, ctx.r3.u32) + kClientDevice));
}

// Device selection (kind 128): (facade, a, b, c, d, e), started or queued as step 1.
PPC_FUNC_IMPL(__imp__sub_82090490) {
  ppc::ArgReader args(ctx, base);
  const ClientRef client = ClientOf(base, args.u32());
  uint32_t values[5];
  for (uint32_t& v : values) v = args.u32();
  const TrackerRef tracker = TrackerOf(base, client);
  if (kTrackerMode.Load(base, tracker) == kModeIdle) {
    ppc::Call(ctx, base, sub_820987C0, tracker);
    kTrackerMode.Store(base, tracker, kModeSelection);
    StoreU32(base, StepAt(tracker, 0), kModeSelection);
    for (uint32_t i = 0; i < 5; ++i) StoreU32(base, StepAt(tracker, 0) + 4 + 4 * i, values[i]);
    ppc::Call(ctx, base, sub_82097540, tracker);
    return;
  }
  StoreU32(base, StepAt(tracker, 1), kModeSelection);
  for (uint32_t i = 0; i < 5; ++i) StoreU32(base, StepAt(tracker, 1) + 4 + 4 * i, values[i]);
  const uint32_t depth = kTrackerDepth.Load(base, tracker);
  if (kOperationState.Load(base, client) == 0 && depth >= 1) {
    kTrackerDepth.Store(base, tracker, depth - 1);
  }
}

// Device watch on or off: (facade, flag).
PPC_FUNC_IMPL(__imp__sub_82090540) {
  const ClientRef client = ClientOf(base, ctx.r3.u32);
  const uint32_t flag = ctx.r4.u32;
  kWatchMode.Store(base, client, flag);
  ppc::Call(ctx, base, sub_82097468, TrackerOf(base, client).address(), flag);
}

// Error masks: (facade, mode, mask).
PPC_FUNC_IMPL(__imp__sub_82090550) {
  const ClientRef client = ClientOf(base, ctx.r3.u32);
  const uint32_t mode = ctx.r4.u32;
  const uint32_t mask = ctx.r5.u32;
  uint32_t suppress = kSuppressMask.Load(base, client), force = kForceMask.Load(base, client);
  if (mode == 1) {
    suppress |= mask;
    force &= ~mask;
  } else if (mode == 2) {
    force |= mask;
    suppress &= ~mask;
  } else {
    suppress &= ~mask;
    force &= ~mask;
  }
  kSuppressMask.Store(base, client, suppress);
  kForceMask.Store(base, client, force);
}

// The client's service: (facade).
PPC_FUNC_IMPL(__imp__sub_820905C8) { ctx.r3.u64 = ServiceOf(base, ClientOf(base, ctx.r3.u32)); }

// `StorageSettings`: (record, UTF-16 name, w, b1, b2). Names of more than 32 units are cut.
PPC_FUNC_IMPL(__imp__sub_820906A0) {
  ppc::ArgReader args(ctx, base);
  const uint32_t record = args.u32(), name = args.u32(), w = args.u32();
  const uint8_t b1 = args.u8(), b2 = args.u8();
  ZeroRange(base, record, kSettingsNameBytes);
  for (uint32_t i = 0; name != 0 && i < kSettingsNameBytes / 2; ++i) {
    const uint16_t unit = LoadU16(base, name + 2 * i);
    if (unit == 0) break;
    StoreU16(base, record + 2 * i, unit);
  }
  StoreU32(base, record + 0x44, w);
  StoreU8(base, record + 0x48, b1);
  StoreU8(base, record + 0x49, b2);
}

// Record initialisers.
PPC_FUNC_IMPL(__imp__sub_820905D8) {
  const uint32_t r = ctx.r3.u32;
  for (uint32_t o = 0; o < 12; o += 4) StoreU32(base, r + o, 0);
  StoreU32(base, r + 0x0C, 0xFFFFFFFF);
}

namespace {
void EntryRecord(uint8_t* base, uint32_t r) {
  StoreU32(base, r, 0);
  StoreU32(base, r + 0x04, 8);
  for (uint32_t o = 0x08; o <= 0x18; o += 4) StoreU32(base, r + o, 0);
  ZeroRange(base, r + 0x1C, 6);
  StoreU32(base, r + 0x24, 0xFFFFFFFF);
  StoreU8(base, r + 0x28, 0);
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_820905F8) { EntryRecord(base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82090650) { EntryRecord(base, ctx.r3.u32); }

PPC_FUNC_IMPL(__imp__sub_82090730) {
  for (uint32_t o = 0; o <= 0x68; o += 4) StoreU32(base, ctx.r3.u32 + o, 0);
}
PPC_FUNC_IMPL(__imp__sub_82090818) {
  StoreU32(base, ctx.r3.u32, 0);
  StoreU32(base, ctx.r3.u32 + 4, 0);
  StoreU8(base, ctx.r3.u32 + 8, 0);
}
PPC_FUNC_IMPL(__imp__sub_82090830) {
  for (uint32_t o = 0; o <= 0x0C; o += 4) StoreU32(base, ctx.r3.u32 + o, 0);
  StoreU8(base, ctx.r3.u32 + 0x10, 0);
}
