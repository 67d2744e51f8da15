// Methods of the storage service on the game side: the posted result handed over as a copy, the
// replies to the worker, cancelling everything, small queries; the device-watch request the
// worker answers in one pass; the accessors of the storage context; the save-size estimator; and
// the service's reference count.
#include "game/core/storage/worker_support.h"
#include "rex/kernel/notifications.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kReplyWord = 0x82D40F04;
constexpr uint32_t kReply9Flag = 0x82D40F08;
constexpr uint32_t kGateEnable = 0x82D40F0A;  // minimum-time gate enable
constexpr uint32_t kTimerRunning = 0x82D40F24;
constexpr uint32_t kTimerElapsed = 0x82D40F28;
constexpr uint32_t kServiceHolder = 0x82D40F20;
constexpr uint32_t kCopyBuffer = 0x82D41170;  // 39 words; the client gets it from its word 1
constexpr uint32_t kCopyReady = 0x82D4120C;
constexpr uint32_t kCopyExitCleanUp = 0x825C6730;
constexpr uint32_t kNameLimit = 0x826B02B4;
constexpr int32_t kSmallestNameLimit = 32;
constexpr uint32_t kBlockSize = 4096;

constexpr RequestRef kWatchRequest{0x826B096C};  // kind 3
constexpr uint32_t kResultWatch = 3;
constexpr uint32_t kNotificationDevicesChanged = 11;
constexpr uint32_t kWatchPresent = 0, kWatchGone = 1, kWatchChanged = 2;

// Save-size estimator fields.
constexpr uint32_t kEstimatorDevice = 0x8, kEstimatorValue = 0x18, kEstimatorFiles = 0x1C;
constexpr uint32_t kEstimatorFactor = 0x8207C1E0;

// Service reference count and its table slots.
constexpr uint32_t kServiceCount = 0x1C;
constexpr uint32_t kReleaseHookSlot = 36, kDeletingDestructorSlot = 26;
constexpr uint32_t kInterfaceTable = 0x8207C0D0;

void ZeroWords(uint8_t* base, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, at + 4 * i, 0);
}

}  // namespace

// Take the posted result: (service, elapsed milliseconds) -> address of its copy from the
// result kind on, or 0 when none is posted.
PPC_FUNC_IMPL(__imp__sub_82095B20) {
  const uint32_t elapsed = ctx.r4.u32;
  if (LoadU8(base, kTimerRunning))
    StoreU32(base, kTimerElapsed, LoadU32(base, kTimerElapsed) + elapsed);
  if ((LoadU32(base, kCopyReady) & 1) == 0) {
    StoreU32(base, kCopyReady, LoadU32(base, kCopyReady) | 1);
    ZeroWords(base, kCopyBuffer, kResultWords);
    ppc::Call(ctx, base, sub_8259E020, kCopyExitCleanUp);
  }
  ZeroWords(base, kCopyBuffer, kResultWords);
  const uint32_t posted = LoadU32(base, kMailbox);
  if (posted == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  LockStorage(ctx, base);
  CopyWords(base, kCopyBuffer + 4, LoadU32(base, kMailbox) + 4, kResultWords - 1);
  StoreU32(base, kMailbox, 0);
  UnlockStorage(ctx, base);
  ctx.r3.u64 = kCopyBuffer + 4;
}

// Reply to the worker: (service, value, argument).
PPC_FUNC_IMPL(__imp__sub_82095C48) {
  const uint32_t value = ctx.r4.u32;
  const uint32_t argument = ctx.r5.u32;
  LockStorage(ctx, base);
  StoreU32(base, kReplyWord, value);
  if (value == 8) StoreU8(base, kTimerRunning, 0);
  if (value == 9) StoreU8(base, kReply9Flag, argument == 0 ? 1 : 0);
  UnlockStorage(ctx, base);
}

// Cancel every queued request and the posted result.
PPC_FUNC_IMPL(__imp__sub_82095D28) {
  LockStorage(ctx, base);
  StoreU32(base, kMailbox, 0);
  ZeroWords(base, kResult.address(), kResultWords);
  while (const RequestRef head = kQueueHead.Load(base, kQueue)) {
    ppc::CallVirtualSlot(ctx, base, kQueue.address(), kQueueRemoveSlot, head.address());
  }
  UnlockStorage(ctx, base);
}

// Whether a request is queued.
PPC_FUNC_IMPL(__imp__sub_82095448) { ctx.r3.u64 = kQueueHead.Load(base, kQueue) ? 1 : 0; }

// The device id chosen in the device selector.
PPC_FUNC_IMPL(__imp__sub_82095438) { ctx.r3.u64 = kChosenDevice.Load(base, Context(base)); }

// The save-size estimator.
PPC_FUNC_IMPL(__imp__sub_82095470) { ctx.r3.u64 = kSizeEstimator; }

// The block size, after taking and releasing the storage lock.
PPC_FUNC_IMPL(__imp__sub_82095CD0) {
  LockStorage(ctx, base);
  UnlockStorage(ctx, base);
  ctx.r3.u64 = kBlockSize;
}

// Length limit of shown device names: (service, limit); limits below 32 are ignored.
PPC_FUNC_IMPL(__imp__sub_82095DE0) {
  const int32_t limit = static_cast<int32_t>(ctx.r4.u32);
  if (limit >= kSmallestNameLimit) StoreU32(base, kNameLimit, static_cast<uint32_t>(limit));
}

// Kind 3, device watch, in one pass: whether the request's device is gone, or (no device)
// whether the storage devices changed.
PPC_FUNC_IMPL(__imp__sub_8209AAB0) {
  const RequestRef request = kWatchRequest;
  const uint32_t device = LoadU32(base, request + kRequestDevice);
  uint32_t outcome = kWatchPresent;
  if (device != 0) {
    if (ppc::Call(ctx, base, sub_825AF1B0, device, 0u).u32() != 0) outcome = kWatchGone;
  } else {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t id_out = frame.local(), param_out = frame.local(4);
    StoreU32(base, id_out, 0);
    const bool taken = ppc::Call(ctx, base, __imp__XNotifyGetNext,
                                 kDeviceListener.Load(base, Context(base)), 0u, id_out, param_out)
                           .u32() != 0;
    if (taken && LoadU32(base, id_out) == kNotificationDevicesChanged) outcome = kWatchChanged;
  }
  ZeroWords(base, kResult.address(), kResultWords);
  kResultKind.Store(base, kResult, kResultWatch);
  kResultStatus.Store(base, kResult, 0);
  kResultCode.Store(base, kResult, static_cast<int32_t>(outcome));
  StoreU32(base, kResult + 0x4C, 0);
  StoreU32(base, kResult + 0x48, 0);
  StoreU8(base, kResult + 0x50, 0);
  StoreU8(base, kResult + 0x51, 0);
  RemoveFromQueue(ctx, base, request);
}

// Storage context accessors: (ignored, ...).
PPC_FUNC_IMPL(__imp__sub_8209F408) {
  StoreU32(base, ctx.r4.u32, static_cast<uint32_t>(kContextUser.Load(base, Context(base))));
}
PPC_FUNC_IMPL(__imp__sub_8209F420) {
  kContextUser.Store(base, Context(base), static_cast<int32_t>(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_8209F430) {
  kSelectorFlag200.Store(base, Context(base), static_cast<uint8_t>(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_8209F440) { StoreU8(base, kGateEnable, static_cast<uint8_t>(ctx.r4.u32)); }

// Save-size estimator: reset, set the device, account a file of a size in bytes.
PPC_FUNC_IMPL(__imp__sub_8209F450) {
  StoreU32(base, ctx.r3.u32 + kEstimatorValue, 0);
  StoreU32(base, ctx.r3.u32 + kEstimatorFiles, 0);
}
PPC_FUNC_IMPL(__imp__sub_8209F460) {
  CopyWords(base, ctx.r3.u32 + kEstimatorDevice, ctx.r4.u32, 3);
}
PPC_FUNC_IMPL(__imp__sub_8209F480) {
  const uint32_t estimator = ctx.r3.u32;
  const uint32_t bytes = ctx.r4.u32;
  if (bytes == 0) return;
  const uint32_t blocks = (bytes + 4095) >> 12;
  const uint32_t overhead = blocks <= 168 ? 56 : 8 * ((4 * blocks + 4) / 680 + 8);
  const uint32_t total = overhead + 4 * blocks;
  const double space =
      static_cast<double>(total / 4 * 4096 + 4095) * LoadF64(base, kEstimatorFactor);
  const uint32_t value = static_cast<uint32_t>(ppc::TruncToS64(space));
  StoreU32(base, estimator + kEstimatorValue, LoadU32(base, estimator + kEstimatorValue) - value);
  StoreU32(base, estimator + kEstimatorFiles, LoadU32(base, estimator + kEstimatorFiles) + 1);
}

// Deleting destructor of the service's interface base class: (object, flags) -> object.
PPC_FUNC_IMPL(__imp__sub_8209F5A0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, kInterfaceTable);
  if (flags & 1) ppc::Call(ctx, base, sub_8259E7C0, object);
  ctx.r3.u64 = object;
}

// Service reference count up: the new count.
PPC_FUNC_IMPL(__imp__sub_8209F7B8) {
  const uint32_t count = LoadU32(base, ctx.r3.u32 + kServiceCount) + 1;
  StoreU32(base, ctx.r3.u32 + kServiceCount, count);
  ctx.r3.u64 = count;
}

// Service release: the new count; at 0 the service is destroyed.
PPC_FUNC_IMPL(__imp__sub_8209F7D0) {
  const uint32_t service = ctx.r3.u32;
  ppc::CallVirtualSlot(ctx, base, service, kReleaseHookSlot);
  const uint32_t count = LoadU32(base, service + kServiceCount) - 1;
  StoreU32(base, service + kServiceCount, count);
  if (count == 0) {
    if (LoadU32(base, kServiceHolder) == service) StoreU32(base, kServiceHolder, 0);
    ppc::CallVirtualSlot(ctx, base, service, kDeletingDestructorSlot, 1u);
  }
  ctx.r3.u64 = LoadU32(base, service + kServiceCount);
}
