// The storage worker thread: pass after pass it serves the request at the head of the queue
// under the storage lock, one handler step per pass, and publishes the handler's result through
// the mailbox. While a result waits in the mailbox no request runs. Closing a file (kind 21) and
// the acknowledgement (kind 26) are carried out here.
#include "game/core/storage/worker_support.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kKindClose = 21, kKindAcknowledge = 26;
constexpr uint32_t kResultClosed = 16, kResultAcknowledged = 22;
constexpr uint32_t kPassPause = 5;

// Handlers by kind minus 1; nullptr where a kind has none.
PPCFunc* const kHandlers[34] = {
    sub_8209A4A0, sub_8209A9E0, sub_8209AAB0, sub_8209AC20, sub_8209B4A8,  // 1-5
    sub_8209BC40, sub_8209C798, nullptr,      nullptr,      sub_8209DA98,  // 6-10
    nullptr,      nullptr,      nullptr,      sub_820988A0, sub_82098988,  // 11-15
    nullptr,      nullptr,      sub_82099E08, sub_82099F18, sub_82099FE8,  // 16-20
    nullptr,      sub_8209A260, sub_82099308, sub_82099158, sub_82098FC0,  // 21-25
    nullptr,      sub_8209A0E8, nullptr,      sub_82099418, sub_82098B08,  // 26-30
    nullptr,      nullptr,      nullptr,      sub_8209CF08,                // 31-34
};

void Finish(uint8_t* base, RequestRef request, uint32_t status, int32_t code) {
  kRequestStatus.Store(base, request, status);
  kRequestCode.Store(base, request, code);
}

void CloseFile(PPCContext& ctx, uint8_t* base, RequestRef request) {
  const uint32_t outcome = ppc::Call(ctx, base, sub_82096788, LoadU32(base, kContextHolder),
                                     kRequestParam44.Load(base, request))
                               .u32();
  if (outcome != 0) {
    Finish(base, request, kStatusFailed, kErrorFailed);
  } else {
    Finish(base, request, kStatusDone, 0);
  }
  if (kRequestReport.Load(base, request)) {
    kResultKind.Store(base, kResult, kResultClosed);
    kResultStatus.Store(base, kResult, kRequestStatus.Load(base, request));
    kResultCode.Store(base, kResult, kRequestCode.Load(base, request));
  }
  RemoveFromQueue(ctx, base, request);
}

void Acknowledge(PPCContext& ctx, uint8_t* base, RequestRef request) {
  Finish(base, request, kStatusDone, 0);
  RemoveFromQueue(ctx, base, request);
  if (kRequestReport.Load(base, request)) {
    kResultKind.Store(base, kResult, kResultAcknowledged);
    kResultStatus.Store(base, kResult, 0);
    kResultCode.Store(base, kResult, 0);
    StoreU32(base, kMailbox, kResult.address());
  }
}

void ServeHead(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = LoadU32(base, kLockHolder);
  ppc::CallVirtualSlot(ctx, base, lock, kLockSlot);
  const RequestRef head = kQueueHead.Load(base, kQueue);
  if (head) {
    for (uint32_t i = 0; i < kResultWords; ++i) StoreU32(base, kResult + 4 * i, 0);
    const uint32_t kind = kRequestKind.Load(base, head);
    StoreU32(base, kMailbox, 0);
    if (kind - 1 <= 33) {
      if (kind == kKindClose) {
        CloseFile(ctx, base, head);
      } else if (kind == kKindAcknowledge) {
        Acknowledge(ctx, base, head);
      } else if (PPCFunc* handler = kHandlers[kind - 1]) {
        ppc::Call(ctx, base, handler);
      }
    }
    if (kResultKind.Load(base, kResult) != 0) StoreU32(base, kMailbox, kResult.address());
  }
  ppc::CallVirtualSlot(ctx, base, lock, kUnlockSlot);
}

}  // namespace

// Worker thread body: runs until the stop flag is set; answers 0.
PPC_FUNC_IMPL(__imp__sub_820957E0) {
  while (LoadU8(base, kStopFlag) == 0) {
    if (LoadU32(base, kMailbox) == 0 && kQueueHead.Load(base, kQueue)) ServeHead(ctx, base);
    ppc::CallVirtualSlot(ctx, base, LoadU32(base, kThreadHolder), kThreadPauseSlot, kPassPause);
  }
  ctx.r3.u64 = 0;
}
