// Device routines the request handlers share: a device's display name cut to the shown length,
// the test whether the selected device went away, the poll of the device selector, and the
// preparation of a device-selection request.
#include "game/core/storage/worker_support.h"
#include "rex/kernel/notifications.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kNameLimit = 0x826B02B4;   // s32: characters of a device name shown at most
constexpr uint32_t kWorkBuffer = 0x82D40FD0;  // 129 UTF-16 characters
constexpr uint32_t kWorkBufferSize = 258;
constexpr uint32_t kNameUnits = 28;  // the caller's buffer, terminator included
constexpr uint32_t kSystemUiNotification = 9, kDevicesChangedNotification = 11;
constexpr uint32_t kPending = 997;
constexpr uint32_t kCancelled = 1223;
constexpr uint32_t kPollChosen = 0, kPollFailed = 1, kPollCancelled = 14, kPollOpen = 15;

// Takes the next notification of a listener: whether one came, with its id and parameter.
bool NextNotification(PPCContext& ctx, uint8_t* base, uint32_t listener, uint32_t* id,
                      uint32_t* param) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t id_out = frame.local(), param_out = frame.local(4);
  StoreU32(base, id_out, 0);
  StoreU32(base, param_out, 0);
  const bool taken =
      ppc::Call(ctx, base, __imp__XNotifyGetNext, listener, 0u, id_out, param_out).u32() != 0;
  *id = LoadU32(base, id_out);
  *param = LoadU32(base, param_out);
  return taken;
}

}  // namespace

// Device name: (device id cell, out) -> out. Longer names than the limit end in "...".
PPC_FUNC_IMPL(__imp__sub_82095DF8) {
  const uint32_t cell = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32;
  LockStorage(ctx, base);
  StoreU16(base, out, 0);
  const uint32_t id = LoadU32(base, cell);
  if (id != 0 && ppc::Call(ctx, base, sub_825AF1C0, id, out, kNameUnits).u32() == 0) {
    const int32_t length = static_cast<int32_t>(ppc::Call(ctx, base, sub_8259DE20, out).u32());
    const int32_t limit = static_cast<int32_t>(LoadU32(base, kNameLimit));
    if (limit < length) {
      ppc::Call(ctx, base, sub_8259D300, kWorkBuffer, 0u, kWorkBufferSize);
      uint32_t at = 0;
      for (int32_t i = 0; i < limit; ++i, ++at) {
        StoreU16(base, kWorkBuffer + 2 * at, LoadU16(base, out + 2 * at));
      }
      for (int k = 0; k < 3; ++k, ++at) StoreU16(base, kWorkBuffer + 2 * at, '.');
      StoreU16(base, kWorkBuffer + 2 * at, 0);
      // Back into the caller's 28 characters, cut there when the dots run past them.
      uint32_t i = 0;
      for (; i + 1 < kNameUnits && i < at; ++i) {
        StoreU16(base, out + 2 * i, LoadU16(base, kWorkBuffer + 2 * i));
      }
      StoreU16(base, out + 2 * i, 0);
    }
  }
  UnlockStorage(ctx, base);
  ctx.r3.u64 = out;
}

// Storage-change test: (device id cell) -> 1 when a devices-changed notification came and the
// device is none or no longer available. One call takes one notification.
PPC_FUNC_IMPL(__imp__sub_82095F70) {
  const uint32_t cell = ctx.r3.u32;
  const ContextRef context = Context(base);
  uint32_t id = 0, param = 0;
  uint32_t changed = 0;
  if (NextNotification(ctx, base, kDeviceListener.Load(base, context), &id, &param) &&
      id == kDevicesChangedNotification) {
    const uint32_t device = LoadU32(base, cell);
    changed = (device == 0 || ppc::Call(ctx, base, sub_825AF1B0, device, 0u).u32() != 0) ? 1 : 0;
  }
  ctx.r3.u64 = changed;
}

// Selector poll: 0 chosen, 1 failed, 14 cancelled, 15 still open.
PPC_FUNC_IMPL(__imp__sub_82097140) {
  const ContextRef context = Context(base);
  uint32_t id = 0, param = 0;
  if (NextNotification(ctx, base, kUiListener.Load(base, context), &id, &param) &&
      id == kSystemUiNotification) {
    kUiShown.Store(base, context, param != 0 ? 1 : 0);
  }
  if (LoadU32(base, context + kSelectorOverlapped) == kPending || kUiShown.Load(base, context)) {
    ctx.r3.u64 = kPollOpen;
    return;
  }
  const uint32_t error = ppc::Call(ctx, base, sub_825AF7B8, context + kSelectorOverlapped).u32();
  if (error != 0) {
    for (uint32_t i = 0; i < 3; ++i) StoreU32(base, context + kSelectedDevice + 4 * i, 0);
    ctx.r3.u64 = error == kCancelled ? kPollCancelled : kPollFailed;
    return;
  }
  StoreU32(base, context + kSelectedDevice, kChosenDevice.Load(base, context));
  ctx.r3.u64 = kPollChosen;
}

// Prepare and post a device-selection request: (request, device triple, u64 blocks, report,
// option). The caller holds the storage lock.
PPC_FUNC_IMPL(__imp__sub_8209A390) {
  ppc::ArgReader args(ctx, base);
  const RequestRef request(args.u32());
  const uint32_t device = args.u32();
  const uint64_t blocks = args.u64();
  const uint8_t report = args.u8();
  const uint8_t option = args.u8();
  kRequestReport.Store(base, request, report);
  CopyWords(base, request + kRequestDevice, device, 3);
  kRequestStatus.Store(base, request, kStatusQueued);
  kRequestStep.Store(base, request, 0);
  kRequestCode.Store(base, request, kCodeNone);
  StoreU64(base, request + 48, blocks);
  StoreU8(base, request + 56, option);
  AddToQueue(ctx, base, request);
}
