// The result handlers' shared steps: dismissing a message, mapping status and code for the
// tracker, the error step that shows an error or answers it at once with a default reply, and
// setting the selected device.
#include "game/core/storage/handler_steps.h"

#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;

namespace storage_service {

namespace {

constexpr uint32_t kShowSlot = 0, kDismissSlot = 1, kMasksChangedSlot = 16;
constexpr uint32_t kWatchBit = 0x100;
constexpr uint32_t kCodes[25] = {0, 1, 2, 4, 5,  6,  11, 6, 11, 9,  9, 7, 7,
                                 8, 9, 7, 7, 12, 10, 8,  3, 7,  14, 7, 7};
constexpr uint32_t kMostItems = 16;

struct ErrorRule {
  uint32_t bit, reply;
};
// Error ids 10 to 21: the mask bit that suppresses each and the reply then given.
constexpr ErrorRule kErrorRules[12] = {{0x2000, 8},   {0x8000, 10}, {0x8000, 10},  {0x100, 11},
                                       {0x100, 11},   {0x200, 8},   {0x800, 10},   {0x800, 10},
                                       {0x10000, 11}, {0x20000, 8}, {0x80000, 10}, {0x80000, 10}};

}  // namespace

uint32_t ResultWord(const uint8_t* base, uint32_t result, uint32_t offset) {
  return LoadU32(base, result + offset - 4);
}

uint32_t MappedStatus(PPCContext& ctx, uint8_t* base, uint32_t status) {
  return status > 3 ? 4 : ppc::Call(ctx, base, sub_82094CA8, status).u32();
}

uint32_t MappedCode(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return code > 24 ? 0xFFFFFFFF : ppc::Call(ctx, base, sub_82094D08, code).u32();
}

void Report(PPCContext& ctx, uint8_t* base, ClientRef client, uint32_t result, uint32_t block) {
  const uint32_t status = MappedStatus(ctx, base, ResultWord(base, result, 8));
  const uint32_t code = MappedCode(ctx, base, ResultWord(base, result, 12));
  ppc::Call(ctx, base, sub_82097AE8, TrackerOf(base, client).address(), status, code, block);
}

void DeviceLostCheck(PPCContext& ctx, uint8_t* base, ClientRef client, uint32_t result) {
  const uint32_t code = ResultWord(base, result, 12);
  if (kClientWatchFlag.Load(base, client) && (code == 1 || code == 2 || code == 20)) {
    DeviceLost(ctx, base, client);
  }
}

void DeviceLost(PPCContext& ctx, uint8_t* base, ClientRef client) {
  const uint32_t suppress = kSuppressMask.Load(base, client) & ~kWatchBit;
  const uint32_t force = kForceMask.Load(base, client) & ~kWatchBit;
  kClientWatchFlag.Store(base, client, 0);
  kSuppressMask.Store(base, client, suppress);
  kForceMask.Store(base, client, force);
  ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, client), kMasksChangedSlot);
}

void WaitForAnswer(uint8_t* base) {
  kResultKind.Store(base, kResult, 0);
  StoreU32(base, kMailbox, kResult.address());
}

void Dismiss(PPCContext& ctx, uint8_t* base, ClientRef client) {
  ppc::Call(ctx, base, sub_82094C58, client.address());
}

}  // namespace storage_service

using namespace storage_service;

// Dismiss: (client).
PPC_FUNC_IMPL(__imp__sub_82094C58) {
  const ClientRef client(ctx.r3.u32);
  if (kMessageShown.Load(base, client)) {
    ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, client), kDismissSlot);
    kMessageShown.Store(base, client, 0);
  }
}

// Status map: (status 0..3).
PPC_FUNC_IMPL(__imp__sub_82094CA8) { ctx.r3.u64 = ctx.r3.u32; }

// Code map: (code 0..24).
PPC_FUNC_IMPL(__imp__sub_82094D08) {
  const uint32_t code = ctx.r3.u32;
  ctx.r3.u64 = code < 25 ? kCodes[code] : 0xFFFFFFFF;
}

// Error step: (client, error result). Shows the error, or answers it with its default reply
// when its group is suppressed.
PPC_FUNC_IMPL(__imp__sub_82094508) {
  const ClientRef client(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  const TrackerRef tracker = TrackerOf(base, client);
  const uint32_t code = ResultWord(base, result, 0x0C);
  const uint32_t id = ResultWord(base, result, 0x10);
  uint32_t mask = kSuppressMask.Load(base, client);
  if (kClientWatchFlag.Load(base, client) &&
      LoadU32(base, client + kClientDevice) == LoadU32(base, client + kClientWatchedDevice)) {
    mask |= kWatchBit;
  }
  if (kTrackerMode.Load(base, tracker) == kModeSaveChain) {
    uint32_t extra = code == 9 ? 0x8000 : 0;
    if (kTrackerErrorLatch.Load(base, tracker)) {
      extra |= 0x2000;
    } else if (id == 10) {
      kTrackerErrorLatch.Store(base, tracker, 1);
    }
    mask |= extra;
  }
  kTrackerLastError.Store(base, tracker, id);
  if (const uint32_t force = kForceMask.Load(base, client)) mask &= ~force;

  if (id >= 10 && id <= 21 && (mask & kErrorRules[id - 10].bit)) {
    ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client), kServiceReplySlot,
                         kErrorRules[id - 10].reply, 0u);
    return;
  }
  kWaitWord.Store(base, client, 0);
  uint32_t count = ResultWord(base, result, 0x18);
  if (count > kMostItems) count = kMostItems;
  ppc::GuestStackFrame frame(ctx, base, 4 * kMostItems);
  const uint32_t texts = frame.local();
  for (uint32_t i = 0; i < count; ++i) {
    StoreU32(base, texts + 4 * i, ResultWord(base, result, 0x20 + 8 * i));
  }
  Dismiss(ctx, base, client);
  ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, client), kShowSlot,
                       ResultWord(base, result, 0x14), count, texts);
  kMessageShown.Store(base, client, 1);
}

// Set device: (client, device id), registered with the service.
PPC_FUNC_IMPL(__imp__sub_820928A0) {
  const ClientRef client(ctx.r3.u32);
  const uint32_t device = ctx.r4.u32;
  const uint32_t pending = kPendingDevice.Load(base, client);
  StoreU32(base, client + kClientDevice, device);
  StoreU32(base, client + kClientDevice + 4, pending ? 3 : 0);
  StoreU32(base, client + kClientDevice + 8, pending);
  kDeviceRegistration.Store(base, client,
                            ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client),
                                                 kServiceRegisterSlot, client + kClientDevice)
                                .u32());
}
