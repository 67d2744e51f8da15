// The storage client: construction (its fields, its request tracker and the storage service,
// then the device registration) and destruction.
#include "game/core/storage/client_support.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kServiceSize = 32;

void ZeroRange(uint8_t* base, uint32_t at, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) StoreU8(base, at + i, 0);
}

// Every field the constructor gives a start value, except the service, the tracker, the device
// registration and the list count.
void StartValues(PPCContext& ctx, uint8_t* base, ClientRef c) {
  StoreU32(base, c + 0x1F4, 0);
  kPendingDevice.Store(base, c, 0);
  ZeroRange(base, c + kClientDevice, 12);
  ZeroRange(base, c + kClientWatchedDevice, 12);
  kClientWatchFlag.Store(base, c, 0);
  kOperationState.Store(base, c, 0);
  kStepWord.Store(base, c, 0);
  kWaitWord.Store(base, c, 0);
  kMessageShown.Store(base, c, 0);
  kSuppressMask.Store(base, c, 0);
  kForceMask.Store(base, c, 0);
  kClientFlagA0.Store(base, c, 1);
  kWatchMode.Store(base, c, 0);
  ResetCheckReport(base, c + kClientCheckReport);
  ZeroRange(base, c + 0x0C0, 0x10C + 4 - 0x0C0);  // +0x0C0..+0x10F
  ppc::Call(ctx, base, sub_820905F8, c + kClientEntryCopy);
  kDeviceRegistration.Store(base, c, 0);
  ZeroRange(base, c + 0x140, 0x1F4 - 0x140);  // +0x140..+0x1F3
}

}  // namespace

// Constructor: (block, platform record, callbacks, settings) -> block.
PPC_FUNC_IMPL(__imp__sub_82091348) {
  ppc::ArgReader args(ctx, base);
  const ClientRef client(args.u32());
  const uint32_t platform = args.u32(), callbacks = args.u32(), settings = args.u32();
  CopyWords(base, client + kClientPlatform, platform, 5);
  kClientCallbacks.Store(base, client, callbacks);
  CopyWords(base, client + kClientSettings, settings, kSettingsWords);
  StartValues(ctx, base, client);

  const TrackerRef tracker(
      StorageAllocate(ctx, base, LoadU32(base, kAllocatorHolder), kTrackerSize));
  if (tracker) {
    kTrackerClient.Store(base, tracker, client.address());
    kTrackerCallbacks.Store(base, tracker, callbacks);
    kTrackerDepth.Store(base, tracker, 0);
    kTrackerMode.Store(base, tracker, 0);
    kTrackerWatchWord.Store(base, tracker, 0);
    kTrackerCreationFailed.Store(base, tracker, 0);
    kTrackerErrorLatch.Store(base, tracker, 0);
    kTrackerLastError.Store(base, tracker, 0);
    kTrackerWatchReported.Store(base, tracker, 0);
    ResetCheckReport(base, tracker + kTrackerCheckReport);
    kTrackerWatchFlag.Store(base, tracker, 0);
    for (uint32_t i = 0; i < 3; ++i) StoreU32(base, StepAt(tracker, i), 0);
  }
  kClientTracker.Store(base, client, tracker);

  ZeroRange(base, client + 0x0EC, 32);
  ZeroRange(base, client + 0x198, 64);
  ZeroRange(base, client + 0x140, 0x11);
  ZeroRange(base, client + 0x1E8, 12);
  ZeroRange(base, client + 0x0C0, 0x2C);
  ZeroRange(base, client + 0x1D8, 16);

  StoreU32(base, kAllocatorHolder, LoadU32(base, platform));
  uint32_t service = 0;
  {
    ppc::GuestStackFrame frame(ctx, base, 32);
    const uint32_t copy = frame.local();
    CopyWords(base, copy, platform, 5);
    service = StorageAllocate(ctx, base, LoadU32(base, platform), kServiceSize);
    if (service != 0) service = ppc::Call(ctx, base, sub_82095480, service, copy).u32();
  }
  StoreU32(base, kServiceHolder, service);
  kClientService.Store(base, client, service);

  if (service != 0) {
    const uint32_t pending = kPendingDevice.Load(base, client);
    StoreU32(base, client + kClientDevice, 0);
    StoreU32(base, client + kClientDevice + 4, pending ? 3 : 0);
    StoreU32(base, client + kClientDevice + 8, pending);
    kDeviceRegistration.Store(
        base, client,
        ppc::CallVirtualSlot(ctx, base, service, kServiceRegisterSlot, client + kClientDevice)
            .u32());
  }
  ctx.r3.u64 = client.address();
}

// Destructor: (client). The service is released, the tracker reset and freed, the settings and
// the name-matching arrays cleared.
PPC_FUNC_IMPL(__imp__sub_82091838) {
  const ClientRef client(ctx.r3.u32);
  if (const uint32_t service = ServiceOf(base, client)) {
    ppc::CallVirtualSlot(ctx, base, service, kServiceDestroySlot);
  }
  kClientService.Store(base, client, 0);
  kClientCallbacks.Store(base, client, 0);
  if (const TrackerRef tracker = TrackerOf(base, client)) {
    kTrackerClient.Store(base, tracker, 0);
    kTrackerCallbacks.Store(base, tracker, 0);
    kTrackerDepth.Store(base, tracker, 0);
    kTrackerMode.Store(base, tracker, 0);
    kTrackerWatchWord.Store(base, tracker, 0);
    kTrackerCreationFailed.Store(base, tracker, 0);
    kTrackerErrorLatch.Store(base, tracker, 0);
    ppc::Call(ctx, base, sub_820987C0, tracker.address());
    StorageFree(ctx, base, tracker.address(), kTrackerSize);
    kClientTracker.Store(base, client, TrackerRef(0));
  }
  ZeroRange(base, client + kClientSettings, 4 * kSettingsWords);
  for (uint32_t array : kClientArrays) {
    ppc::Call(ctx, base, sub_8259E7C0, LoadU32(base, client + array));
    StoreU32(base, client + array, 0);
  }
}
