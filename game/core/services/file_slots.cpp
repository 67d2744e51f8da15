// File slots of a file device: the round-robin choice of the next slot with a pending request,
// the read and seek steps the device's worker runs, the synchronous seek, close, the completion
// wait and the mapping of the system's error codes to failure classes.
#include <cstdint>

#include "game/core/services/file_request.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using RequestRef = rex::GuestRef<FileRequest>;
using WorkerRef = rex::GuestRef<FileWorker>;

constexpr uint32_t kNoHandle = 0xFFFFFFFF;
constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;
constexpr int32_t kDeviceReadFailed = 6;  // device state and error after a failed read
constexpr uint64_t kSectorSize = 2048;

constexpr uint32_t kSeekFromStart = 0;
constexpr uint32_t kSeekFromCurrent = 1;
constexpr uint32_t kSeekFromEnd = 2;

// Second kind of device: 56-byte slots in an array whose address is at +272.
constexpr uint32_t kCompactSlots = 272;
constexpr uint32_t kCompactSlotSize = 56;

// Failure classes of system error codes; any other failure is class 1.
constexpr uint32_t kClassNone = 0;
constexpr uint32_t kClassOther = 1;
constexpr uint32_t kClassNotFound = 2;
constexpr uint32_t kClassNoMoreFiles = 3;
constexpr uint32_t kClassOverflow = 5;

uint32_t FailureClass(uint32_t error) {
  switch (error) {
    case 0:
      return kClassNone;
    case 2:    // file not found
    case 3:    // path not found
    case 15:   // invalid drive
    case 31:   // general failure
    case 123:  // invalid name
      return kClassNotFound;
    case 18:  // no more files
      return kClassNoMoreFiles;
    case 111:  // buffer overflow
      return kClassOverflow;
    default:
      return kClassOther;
  }
}

void EndRequest(uint8_t* base, RequestRef slot, uint32_t status) {
  kFilePendingOp.Store(base, slot, kFileOpNone);
  kFileStatus.Store(base, slot, status);
}

}  // namespace

// Next slot of the device r3 with a pending request, round robin from the cursor. r3 = the slot,
// or 0 with the cursor left as it was.
PPC_FUNC_IMPL(__imp__sub_82360468) {
  const WorkerRef device(ctx.r3.u32);
  const uint32_t count = static_cast<uint32_t>(kWorkerRecordCount.Load(base, device));
  const uint32_t cursor = kWorkerCurrent.Load(base, device);
  const uint32_t slots = kWorkerRecords.Load(base, device);
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t k = cursor + n;
    if (k >= count) k -= count;
    const RequestRef slot(slots + kFileRequestSize * k);
    if (kFilePendingOp.Load(base, slot) != 0) {
      kWorkerCurrent.Store(base, device, k + 1);
      ctx.r3.u64 = slot.address();
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Slot r4 of the device r3.
PPC_FUNC_IMPL(__imp__sub_82360500) {
  const WorkerRef device(ctx.r3.u32);
  ctx.r3.u64 = kWorkerRecords.Load(base, device) + kFileRequestSize * ctx.r4.u32;
}

// Slot r4 of a device of the second kind r3.
PPC_FUNC_IMPL(__imp__sub_8235FC00) {
  ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + kCompactSlots) + kCompactSlotSize * ctx.r4.u32;
}

// Error callback r4 with its context r5 for the device r3.
PPC_FUNC_IMPL(__imp__sub_82360510) {
  const WorkerRef device(ctx.r3.u32);
  kWorkerErrorCallback.Store(base, device, ctx.r4.u32);
  kWorkerErrorContext.Store(base, device, ctx.r5.u32);
}

// Read step: r3 = slot, r4 = destination, r5 = byte count, r6 = last-chunk flag. One synchronous
// read; the request ends after the last or a short chunk. A failed read marks the slot and its
// device.
PPC_FUNC_IMPL(__imp__sub_823601C0) {
  const RequestRef slot(ctx.r3.u32);
  const uint32_t destination = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  const bool last = ctx.r6.u32 != 0;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t done = frame.local();
  rex::StoreU32(base, done, 0);
  const bool ok = rex::ppc::Call(ctx, base, sub_825AF500, kFileHandle.Load(base, slot), destination,
                                 count, done, 0u)
                      .u32() != 0;
  if (!ok) {
    const WorkerRef device = kFileOwner.Load(base, slot);
    kWorkerRegistered.Store(base, device, kDeviceReadFailed);
    kWorkerError.Store(base, device, kDeviceReadFailed);
    kFileError.Store(base, slot, kFileErrorIo);
    EndRequest(base, slot, kFileStatusFailed);
    return;
  }
  const uint32_t got = rex::LoadU32(base, done);
  kFilePosition.Store(base, slot, kFilePosition.Load(base, slot) + got);
  if (last || got < count) EndRequest(base, slot, kFileStatusOpen);
}

// Seek step: r3 = slot, r4 = 64-bit offset, r5 = origin. The end of a file whose size is not a
// whole number of sectors is its size; otherwise the system seek sets the position.
PPC_FUNC_IMPL(__imp__sub_82360268) {
  const RequestRef slot(ctx.r3.u32);
  const uint64_t offset = ctx.r4.u64;
  const uint32_t origin = ctx.r5.u32;
  const uint64_t size = kFileSize.Load(base, slot);
  if (origin == kSeekFromEnd && offset == 0 && size % kSectorSize != 0) {
    kFilePosition.Store(base, slot, size);
  } else {
    rex::ppc::Call(ctx, base, sub_825AFDB0, kFileHandle.Load(base, slot), offset,
                   slot + kFilePosition.offset, origin);
  }
  EndRequest(base, slot, kFileStatusOpen);
}

// Synchronous seek: r3 = slot, r4 = 64-bit offset, r5 = origin (other than 0 and 2: from the
// current position). r3 = the new 64-bit position.
PPC_FUNC_IMPL(__imp__sub_8235FDA0) {
  const RequestRef slot(ctx.r3.u32);
  const uint64_t offset = ctx.r4.u64;
  uint32_t origin = ctx.r5.u32;
  if (origin != kSeekFromStart && origin != kSeekFromEnd) origin = kSeekFromCurrent;
  if (origin == kSeekFromCurrent && offset == 0) {
    ctx.r3.u64 = kFilePosition.Load(base, slot);
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t high = frame.local();
  rex::StoreU32(base, high, static_cast<uint32_t>(offset >> 32));
  const uint32_t low = rex::ppc::Call(ctx, base, sub_825AFBB8, kFileHandle.Load(base, slot),
                                      static_cast<uint32_t>(offset), high, origin)
                           .u32();
  const uint64_t position = (static_cast<uint64_t>(rex::LoadU32(base, high)) << 32) | low;
  kFilePosition.Store(base, slot, position);
  ctx.r3.u64 = position;
}

// Closes the slot r3's file, whatever the system answers.
PPC_FUNC_IMPL(__imp__sub_8235FC60) {
  const RequestRef slot(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_825AED30, kFileHandle.Load(base, slot));
  kFileStatus.Store(base, slot, kFileStatusNone);
  kFileHandle.Store(base, slot, kNoHandle);
}

// Status of the slot r3.
PPC_FUNC_IMPL(__imp__sub_8235FE40) { ctx.r3.u64 = kFileStatus.Load(base, RequestRef(ctx.r3.u32)); }

// Device state (word +260) of the record r3.
PPC_FUNC_IMPL(__imp__sub_8235FE48) {
  ctx.r3.u64 = static_cast<uint32_t>(kWorkerRegistered.Load(base, WorkerRef(ctx.r3.u32)));
}

// Status of the slot r3; with r4 non-zero, first sleeps on the device's completion event while a
// request is in progress.
PPC_FUNC_IMPL(__imp__sub_8235FE50) {
  const RequestRef slot(ctx.r3.u32);
  const bool wait = ctx.r4.u32 != 0;
  while (wait && kFileStatus.Load(base, slot) == kFileStatusBusy) {
    const WorkerRef device = kFileOwner.Load(base, slot);
    rex::ppc::Call(ctx, base, sub_825AFD00, kWorkerCompletionEvent.Load(base, device),
                   kNoTimeLimit);
  }
  ctx.r3.u64 = kFileStatus.Load(base, slot);
}

// Failure of the slot r3: the system's last error as a class; the request ends with status 0.
// r3 = the class.
PPC_FUNC_IMPL(__imp__sub_8235FEB8) {
  const RequestRef slot(ctx.r3.u32);
  const uint32_t error = rex::ppc::Call(ctx, base, sub_825AF6C0).u32();
  const uint32_t failure = FailureClass(error);
  EndRequest(base, slot, kFileStatusNone);
  ctx.r3.u64 = failure;
}
