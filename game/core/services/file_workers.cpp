// File workers: registration under a device name, opening a file request at once or through the
// worker's thread, posting reads, seeks and closes, loading a file into an owner's buffer; the
// thread wrapper's small methods and the storage manager's step in milliseconds.
#include <cstdint>

#include "game/core/services/file_request.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "sdk/system/thread_priority.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using RequestRef = rex::GuestRef<FileRequest>;
using WorkerRef = rex::GuestRef<FileWorker>;

// Worker registry: two worker addresses, two five-byte names (four characters and a NUL).
constexpr uint32_t kRegistryWorkers = 0x82D2A964;
constexpr uint32_t kRegistryNames = 0x82D2A96C;
constexpr uint32_t kRegistryNameSize = 5;
constexpr uint32_t kRegistryCount = 0x82D2AE30;
constexpr uint32_t kRegistryCapacity = 2;

constexpr uint32_t kWorkerRecordOffset = 8;  // class-table byte offset: record i of the worker
constexpr uint32_t kDescriptionFormat = 0x82013410;
constexpr uint32_t kDescriptionText = 0x82010E58;

constexpr uint32_t kPathRoot = 0x82046694;  // the root text of request paths
constexpr uint32_t kPathDeviceSpan = 5;     // a device name's colon lies in the first five
constexpr uint32_t kOptionThreaded = 0x10;

constexpr uint32_t kReadFailedClass = 3;
constexpr uint32_t kWorkerFailure = 6;  // reported to the worker's error callback
constexpr uint32_t kSeekFromCurrent = 1;
constexpr uint32_t kSeekFromEnd = 2;

// Loading into a buffer.
constexpr uint32_t kLoadMode = 0x820469F0;  // mode text of the path lookup
constexpr uint32_t kLoadBuffers = 35892;    // the owner's 16 KiB buffers
constexpr uint32_t kLoadBufferSize = 16384;
constexpr uint32_t kLoadReadSlot = 2;
constexpr uint32_t kLoadDoneSlot = 1;
constexpr uint32_t kLoadResult = 56;   // of the load record
constexpr uint32_t kLoadAddress = 52;  // of the load record

// Thread wrapper.
constexpr uint32_t kWorkerLoop = 0x8236A580;     // the threaded worker's loop
constexpr uint32_t kCallingThread = 0xFFFFFFFE;  // the console's calling-thread handle

constexpr uint32_t kWrapperReferences = 4;
constexpr uint32_t kWrapperRoutine = 8;
constexpr uint32_t kWrapperThread = 20;  // thread record
constexpr uint32_t kWrapperPriority = 32;
constexpr uint32_t kWrapperStarted = 36;

void Wake(PPCContext& ctx, uint8_t* base, RequestRef request) {
  rex::ppc::Call(ctx, base, sub_825AFD70,
                 kWorkerWakeEvent.Load(base, kFileOwner.Load(base, request)));
}

void ReportFailure(PPCContext& ctx, uint8_t* base, WorkerRef worker, uint32_t error) {
  const uint32_t callback = kWorkerErrorCallback.Load(base, worker);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, error, kWorkerErrorContext.Load(base, worker));
  }
}

}  // namespace

// Registers the worker r3 with r4 records under the name r5 (0: unnamed, not in the registry),
// resets its records' statuses and writes its description. r3 = 1, or 0 when the registry is
// full.
PPC_FUNC_IMPL(__imp__sub_8236B5D8) {
  const WorkerRef worker(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  const uint32_t name = ctx.r5.u32;
  kWorkerRecordCount.Store(base, worker, static_cast<int32_t>(count));
  kWorkerError.Store(base, worker, 0);
  kWorkerRegistered.Store(base, worker, 1);
  if (name != 0) {
    const uint32_t n = rex::LoadU32(base, kRegistryCount);
    if (n >= kRegistryCapacity) {
      kWorkerError.Store(base, worker, 1);
      ctx.r3.u64 = 0;
      return;
    }
    rex::StoreU32(base, kRegistryWorkers + 4 * n, worker.address());
    for (uint32_t i = 0; i < 4; ++i) {
      rex::StoreU8(base, kRegistryNames + kRegistryNameSize * n + i, rex::LoadU8(base, name + i));
    }
    rex::StoreU32(base, kRegistryCount, n + 1);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const RequestRef record =
        rex::ppc::CallVirtualOffset(ctx, base, worker.address(), kWorkerRecordOffset, i)
            .ref<FileRequest>();
    kFileStatus.Store(base, record, kFileStatusNone);
  }
  rex::ppc::Call(ctx, base, sub_8259DA78, worker + kWorkerDescription, kWorkerDescriptionSize,
                 kDescriptionFormat, kDescriptionText);
  ctx.r3.u64 = 1;
}

// Opens the request r3 for the path r5 (r4 = operation argument, r6 = options): at once, or with
// option 0x10 through the worker's thread. r3 = 0, or the open's error (also reported to the
// worker's error callback).
PPC_FUNC_IMPL(__imp__sub_82370518) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t argument = ctx.r4.u32;
  const uint32_t path = ctx.r5.u32;
  const uint32_t options = ctx.r6.u32;
  kFileCancel.Store(base, request, 0);
  kFileStatus.Store(base, request, kFileStatusBusy);
  uint32_t rest = path;
  for (uint32_t i = 0; i < kPathDeviceSpan; ++i) {
    const uint8_t c = rex::LoadU8(base, path + i);
    if (c == ':') {
      rest = path + i + 1;
      break;
    }
    if (c == 0) break;
  }
  rex::ppc::Call(ctx, base, sub_82362430, request + kFilePath, kFileRequestPathSize, kPathRoot,
                 rest, static_cast<uint32_t>('\\'));
  kFileOperationArgument.Store(base, request, argument);
  kFileError.Store(base, request, 0);
  kFilePosition.Store(base, request, 0);
  kFileMode.Store(base, request, options & kOptionThreaded);
  if ((options & kOptionThreaded) != 0) {
    kFilePendingOp.Store(base, request, kFileOpOpen);
    Wake(ctx, base, request);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t error = rex::ppc::Call(ctx, base, sub_82360128, request).u32();
  if (error != 0) ReportFailure(ctx, base, kFileOwner.Load(base, request), error);
  ctx.r3.u64 = error;
}

// Read: r3 = request, r4 = destination, r5 = length. Served at once: r3 = the bytes read; posted
// to the worker's thread: r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8236A3E8) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t destination = ctx.r4.u32;
  const uint32_t length = ctx.r5.u32;
  kFileStatus.Store(base, request, kFileStatusBusy);
  kFileCancel.Store(base, request, 0);
  if (kFileMode.Load(base, request) == 0) {
    const uint32_t read =
        rex::ppc::Call(ctx, base, sub_823601C0, request, destination, length, 1u).u32();
    if (kFileError.Load(base, request) == kReadFailedClass) {
      ReportFailure(ctx, base, kFileOwner.Load(base, request), kWorkerFailure);
    }
    ctx.r3.u64 = read;
    return;
  }
  kFileReadDestination.Store(base, request, destination);
  kFileReadRemaining.Store(base, request, length);
  kFilePendingOp.Store(base, request, kFileOpRead);
  Wake(ctx, base, request);
  ctx.r3.u64 = 0;
}

// Seek: r3 = request, r4 = 64-bit offset, r5 = origin (0 start, 2 end, anything else the current
// position). The current position is answered without a seek for (0, current); served at once,
// the seek's result; posted, 0.
PPC_FUNC_IMPL(__imp__sub_8236A498) {
  const RequestRef request(ctx.r3.u32);
  const uint64_t offset = ctx.r4.u64;
  uint32_t origin = ctx.r5.u32;
  if (origin != 0 && origin != kSeekFromEnd) origin = kSeekFromCurrent;
  if (origin == kSeekFromCurrent && offset == 0) {
    ctx.r3.u64 = kFilePosition.Load(base, request);
    return;
  }
  kFileStatus.Store(base, request, kFileStatusBusy);
  kFileCancel.Store(base, request, 0);
  if (kFileMode.Load(base, request) == 0) {
    rex::ppc::Call(ctx, base, sub_82360268, request, offset, origin);
    return;
  }
  kFileSeekOffset.Store(base, request, offset);
  kFileSeekOrigin.Store(base, request, origin);
  kFilePendingOp.Store(base, request, kFileOpSeek);
  Wake(ctx, base, request);
  ctx.r3.u64 = 0;
}

// Close of the request r3: the handle is closed and the request is free. r3 = the close result.
PPC_FUNC_IMPL(__imp__sub_8236A3A0) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t result =
      rex::ppc::Call(ctx, base, sub_825AED30, kFileHandle.Load(base, request)).u32();
  kFileHandle.Store(base, request, 0xFFFFFFFF);
  kFilePendingOp.Store(base, request, kFileOpNone);
  kFileStatus.Store(base, request, kFileStatusNone);
  ctx.r3.u64 = result;
}

// Loads up to 16 KiB of the file at the path r5 into buffer r6 of the owner r3, for the record
// r4: the count read goes to the record's +56, and the buffer's address to +52 when anything was
// read. A path no worker can open leaves the record unchanged.
PPC_FUNC_IMPL(__imp__sub_8236A5C8) {
  const uint32_t owner = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  const uint32_t path = ctx.r5.u32;
  const uint32_t index = ctx.r6.u32;
  const uint32_t request = rex::ppc::Call(ctx, base, sub_82362680, path, kLoadMode).u32();
  if (request == 0) return;
  const uint32_t destination = owner + kLoadBuffers + kLoadBufferSize * (index & 0x3FFFF);
  const uint32_t read =
      rex::ppc::CallVirtualSlot(ctx, base, request, kLoadReadSlot, destination, kLoadBufferSize)
          .u32();
  rex::StoreU32(base, record + kLoadResult, read);
  rex::ppc::CallVirtualSlot(ctx, base, request, kLoadDoneSlot);
  if (rex::LoadU32(base, record + kLoadResult) != 0) {
    rex::StoreU32(base, record + kLoadAddress, destination);
  }
}

// Thread wrapper: adds a reference (r3 = the new count).
PPC_FUNC_IMPL(__imp__sub_8236B808) {
  const uint32_t wrapper = ctx.r3.u32;
  const uint32_t count = rex::LoadU32(base, wrapper + kWrapperReferences) + 1;
  rex::StoreU32(base, wrapper + kWrapperReferences, count);
  ctx.r3.u64 = count;
}

// Thread wrapper: sleeps r4 milliseconds.
PPC_FUNC_IMPL(__imp__sub_8236B880) { rex::ppc::Call(ctx, base, sub_82423A90, ctx.r4.u32); }

// Thread wrapper: keeps the class priority r4 and applies it to its thread.
PPC_FUNC_IMPL(__imp__sub_8236B888) {
  const uint32_t wrapper = ctx.r3.u32;
  const int32_t priority = ctx.r4.s32;
  rex::StoreU32(base, wrapper + kWrapperPriority, static_cast<uint32_t>(priority));
  rex::ppc::Call(ctx, base, sub_82423CF0, wrapper + kWrapperThread, priority);
}

// Thread wrapper's thread entry: waits, a millisecond at a time, until it has been started and
// then runs its routine with the wrapper. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8236B998) {
  const uint32_t wrapper = ctx.r3.u32;
  while (rex::LoadU8(base, wrapper + kWrapperStarted) == 0) {
    rex::ppc::Call(ctx, base, sub_82423A90, 1u);
  }
  rex::ppc::CallAddress(ctx, base, rex::LoadU32(base, wrapper + kWrapperRoutine), wrapper);
  ctx.r3.u64 = 0;
}

// Thread wrapper's deleting destructor: r3 = wrapper, r4 = flags (bit 0: free it). r3 = the
// wrapper.
PPC_FUNC_IMPL(__imp__sub_8236BAD0) {
  const uint32_t wrapper = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  rex::ppc::Call(ctx, base, sub_8236B898, wrapper);
  if ((flags & 1) != 0) rex::ppc::Call(ctx, base, sub_8259E7C0, wrapper);
  ctx.r3.u64 = wrapper;
}

// Clears bit 0 of the byte at r3 (nothing for 0).
PPC_FUNC_IMPL(__imp__sub_8236C158) {
  const uint32_t address = ctx.r3.u32;
  if (address != 0) rex::StoreU8(base, address, rex::LoadU8(base, address) & 0xFE);
}

// Storage step of the `StorageManager` r3: runs the storage state machine for the milliseconds
// since the last step, then hands it a requested state when one is pending.
PPC_FUNC_IMPL(__imp__sub_8236BDB0) {
  using namespace storage;
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t ticks = rex::ppc::Call(ctx, base, sub_82424268).u32();
  const int32_t rate = rex::ppc::Call(ctx, base, sub_82424350).s32();
  const int32_t ms = rex::ppc::DivS32(static_cast<int32_t>(ticks * 1000u), rate);
  const uint32_t result =
      rex::ppc::Call(ctx, base, sub_820905C0, kManagerStepHolder.Load(base, manager), ms).u32();
  kManagerBusyWord.Store(base, manager, result);
  if (kManagerAsking.Load(base, manager) != 0) {
    const uint32_t requested = kManagerRequestedState.Load(base, manager);
    kManagerRequestedState.Store(base, manager, 0);
    if (requested != 0) {
      rex::ppc::Call(ctx, base, sub_82090300, kManagerStepHolder.Load(base, manager), requested);
      kManagerAsking.Store(base, manager, 0);
    }
  }
}

// Starts a threaded file worker: its wake and completion events, its thread on the worker loop
// (one priority step above the caller's, up to 2), its records reset and owned, then its
// registration under the name.
PPC_FUNC_IMPL(__imp__sub_82370600) {
  const WorkerRef worker(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  const uint32_t records = ctx.r5.u32;
  const uint32_t name = ctx.r6.u32;
  kWorkerWakeEvent.Store(base, worker, rex::ppc::Call(ctx, base, sub_825AE968, 0, 0, 0, 0).u32());
  kWorkerCompletionEvent.Store(base, worker,
                               rex::ppc::Call(ctx, base, sub_825AE968, 0, 0, 0, 0).u32());
  const uint32_t thread =
      rex::ppc::Call(ctx, base, sub_825AF158, 0, 0, kWorkerLoop, worker, 0, 0).u32();
  kWorkerThread.Store(base, worker, thread);
  const int32_t priority =
      rex::ppc::Call(ctx, base, __imp__GetThreadPriority, kCallingThread).s32();
  rex::ppc::Call(ctx, base, sub_825AEE40, thread, priority < 2 ? priority + 1 : priority);
  kWorkerRecords.Store(base, worker, records);
  kWorkerCurrent.Store(base, worker, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const RequestRef request(records + i * kFileRequestSize);
    kFileOwner.Store(base, request, worker);
    kFileHandle.Store(base, request, 0xFFFFFFFF);
    kFilePendingOp.Store(base, request, kFileOpNone);
    kFileCancel.Store(base, request, 0);
  }
  kWorkerErrorCallback.Store(base, worker, 0);
  kWorkerErrorContext.Store(base, worker, 0);
  rex::ppc::Call(ctx, base, sub_8236B5D8, worker, count, name);
}
