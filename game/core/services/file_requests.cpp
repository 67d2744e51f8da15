// File requests: the worker's step over a request's pending operation, the open, the direct
// read and write on an open file, and the status poll.
#include <cstdint>

#include "game/core/services/file_request.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using RequestRef = rex::GuestRef<FileRequest>;

constexpr uint32_t kNoHandle = 0xFFFFFFFF;
// The open: read access, shared for reading, open existing, no buffering and sequential scan.
constexpr uint32_t kReadAccess = 0x80000000;
constexpr uint32_t kShareRead = 1;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenFlags = 0x28000000;

void SignalCompletion(PPCContext& ctx, uint8_t* base, RequestRef request) {
  const auto owner = kFileOwner.Load(base, request);
  rex::ppc::Call(ctx, base, sub_825AFD70, kWorkerCompletionEvent.Load(base, owner));
}

// A read (`write` false) or write on the open file: the count done advances the position; a
// failure marks the request failed and answers 0.
uint32_t Transfer(PPCContext& ctx, uint8_t* base, bool write) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t length = ctx.r5.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t done = frame.local();
  rex::StoreU32(base, done, 0);
  const bool ok = rex::ppc::Call(ctx, base, write ? sub_825AF1C8 : sub_825AF500,
                                 kFileHandle.Load(base, request), buffer, length, done, 0u)
                      .u32() != 0;
  if (!ok) {
    kFileError.Store(base, request, kFileErrorIo);
    kFileStatus.Store(base, request, kFileStatusFailed);
    return 0;
  }
  const uint32_t count = rex::LoadU32(base, done);
  kFilePosition.Store(base, request, kFilePosition.Load(base, request) + count);
  if (write) kFileStatus.Store(base, request, kFileStatusOpen);
  return count;
}

}  // namespace

// One worker step on the request r3: a cancel, or the next part of its pending operation. The
// owner's completion event is set when the step ends the operation.
PPC_FUNC_IMPL(__imp__sub_823602F8) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t op = kFilePendingOp.Load(base, request);
  if (kFileCancel.Load(base, request) != 0) {
    const bool unopened = op == kFileOpOpen || op == kFileOpHold || op == kFileOpHeld;
    kFileStatus.Store(base, request, unopened ? kFileStatusNone : kFileStatusOpen);
    kFilePendingOp.Store(base, request, kFileOpNone);
    kFileCancel.Store(base, request, 0);
    SignalCompletion(ctx, base, request);
    return;
  }
  switch (op) {
    case kFileOpOpen:
      rex::ppc::Call(ctx, base, sub_82360128, request);
      break;
    case kFileOpRead: {
      const uint32_t remaining = kFileReadRemaining.Load(base, request);
      const uint32_t destination = kFileReadDestination.Load(base, request);
      const bool last = remaining <= kFileReadChunk;
      const uint32_t chunk = last ? remaining : kFileReadChunk;
      const uint32_t read =
          rex::ppc::Call(ctx, base, sub_823601C0, request, destination, chunk, last ? 1u : 0u)
              .u32();
      const uint32_t verdict =
          rex::ppc::CallVirtualSlot(ctx, base, request.address(), kFileRequestChunkDoneSlot).u32();
      if (verdict != 3) {
        kFileReadRemaining.Store(base, request,
                                 kFileReadRemaining.Load(base, request) - kFileReadChunk);
        kFileReadDestination.Store(base, request, kFileReadDestination.Load(base, request) + read);
      }
      break;
    }
    case kFileOpSeek:
      rex::ppc::Call(ctx, base, sub_82360268, request, kFileSeekOffset.Load(base, request),
                     kFileSeekOrigin.Load(base, request));
      break;
    case kFileOpHold:
      kFilePendingOp.Store(base, request, kFileOpHeld);
      break;
    default:
      // Nothing pending (or a held request): no step, no event.
      return;
  }
  if (kFilePendingOp.Load(base, request) == kFileOpNone) SignalCompletion(ctx, base, request);
}

// Opens the file named at +56 of the request r3 for reading: the handle, the size, status 1 and
// no pending operation. r3 = 0, or for a failed open the error class of the failure mapping
// (which also ends the request).
PPC_FUNC_IMPL(__imp__sub_82360128) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t handle = rex::ppc::Call(ctx, base, sub_825AF2F0, request + kFilePath, kReadAccess,
                                         kShareRead, 0u, kOpenExisting, kOpenFlags, 0u)
                              .u32();
  if (handle == kNoHandle) {
    rex::ppc::Call(ctx, base, sub_8235FEB8, request);  // its class stays in r3
    return;
  }
  kFileHandle.Store(base, request, handle);
  const uint32_t size = rex::ppc::Call(ctx, base, sub_825AFD08, handle, 0u).u32();
  kFileSize.Store(base, request, size);
  kFileStatus.Store(base, request, kFileStatusOpen);
  kFilePendingOp.Store(base, request, kFileOpNone);
  ctx.r3.u64 = 0;
}

// Direct read: r3 = request, r4 = buffer, r5 = length. r3 = the bytes read.
PPC_FUNC_IMPL(__imp__sub_8235FCA0) { ctx.r3.u64 = Transfer(ctx, base, false); }

// Direct write: r3 = request, r4 = buffer, r5 = length. r3 = the bytes written.
PPC_FUNC_IMPL(__imp__sub_8235FD20) { ctx.r3.u64 = Transfer(ctx, base, true); }

// Status poll of the request r3: a request in use is polled through its class table first.
// r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8235FC10) {
  const RequestRef request(ctx.r3.u32);
  if (kFileStatus.Load(base, request) != kFileStatusNone) {
    rex::ppc::CallVirtualSlot(ctx, base, request.address(), kFileRequestPollSlot, 0u);
  }
  ctx.r3.u64 = kFileStatus.Load(base, request);
}
