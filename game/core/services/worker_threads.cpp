// Lock objects over a console critical section, thread records (the main thread's record, the
// calling thread, priorities, exit state, creation with a start hand-over) and reference-counted
// worker thread objects whose stack block comes from the memory service.
#include <cstdint>

#include "game/core/services/worker_thread.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using ThreadRef = rex::GuestRef<ThreadRecord>;
using WorkerRef = rex::GuestRef<WorkerThread>;

constexpr uint32_t kStillActive = 259;
constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kThreadStartRoutine = 0x824239E8;
constexpr uint32_t kWorkerThreadRoutine = 0x8236B998;
constexpr uint32_t kWorkerDefaultStack = 4096;
constexpr uint32_t kDeletingDestructorOffset = 32;  // class-table byte offset

// Memory service attribute list: kind, value, next node.
constexpr uint32_t kAttributeNodeSize = 12;
constexpr uint32_t kAttributeAlignment = 16;
constexpr uint32_t kStackBlockTag = 0x82046B80;
constexpr uint32_t kAllocateOffset = 0;  // class-table byte offsets of the memory service
constexpr uint32_t kReleaseOffset = 4;

// Thread start block: started word, entry, argument.
constexpr uint32_t kStartBlockSize = 12;

// The handle a thread record stands for: the main thread's for 0, the current-thread value for
// -1.
uint32_t RecordHandle(uint8_t* base, uint32_t record) {
  if (record == 0) return kThreadHandle.Load(base, kMainThreadRecord);
  if (record == kCallingThreadRecord) return kCallingThreadHandle;
  return kThreadHandle.Load(base, ThreadRef(record));
}

// Priority levels -3..3 as the console's thread priorities; other levels are normal.
int32_t ConsolePriority(int32_t level) {
  switch (level) {
    case -3:
      return -15;
    case 3:
      return 15;
    case -2:
    case -1:
    case 1:
    case 2:
      return level;
    default:
      return 0;
  }
}

// Waits for a worker's thread to end, gives its stack block back and marks it stopped.
void StopWorker(PPCContext& ctx, uint8_t* base, WorkerRef worker) {
  rex::ppc::Call(ctx, base, sub_82423EA8, worker + kWorkerThreadRecord, 0u);
  const uint32_t service = rex::LoadU32(base, kMemoryServiceHolder);
  rex::ppc::CallVirtualOffset(ctx, base, service, kReleaseOffset,
                              kWorkerStackBlock.Load(base, worker), 0u);
  kWorkerStarted.Store(base, worker, 0);
}

}  // namespace

// Constructs a lock object at r3. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_8236B740) {
  const uint32_t object = ctx.r3.u32;
  rex::StoreU32(base, object, kLockObjectTable);
  for (uint32_t o = 4; o < 36; o += 4) rex::StoreU32(base, object + o, 0);
  kLockReady.Store(base, rex::GuestRef<LockObject>(object), 1);
  rex::ppc::Call(ctx, base, sub_824239C8, object + kLockSectionOwner);
  ctx.r3.u64 = object;
}

// Allocates and constructs a lock object. r3 = the object, or 0.
PPC_FUNC_IMPL(__imp__sub_8236B7C0) {
  const uint32_t object = rex::ppc::Call(ctx, base, sub_8259F370, kLockObjectSize).u32();
  if (object == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_8236B740, object).u32();
}

// Leaves the lock object's critical section.
PPC_FUNC_IMPL(__imp__sub_82362C78) {
  rex::ppc::Call(ctx, base, sub_824239E0, ctx.r3.u32 + kLockSectionOwner);
}

// Deleting destructor of a lock object: r3 = object, r4 = flags (bit 0: free it). r3 = object.
PPC_FUNC_IMPL(__imp__sub_82362C80) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  rex::StoreU32(base, object, kLockObjectTable);
  rex::ppc::Call(ctx, base, sub_824239D0, object + kLockSectionOwner);
  if ((flags & 1) != 0) rex::ppc::Call(ctx, base, sub_8259E7C0, object);
  ctx.r3.u64 = object;
}

// Sets up the main thread's record for the calling thread.
PPC_FUNC_IMPL(__imp__sub_82423A28) {
  kThreadHandle.Store(base, kMainThreadRecord, kCallingThreadHandle);
  const uint32_t id = rex::ppc::Call(ctx, base, sub_825AF9E8).u32();
  kThreadId.Store(base, kMainThreadRecord, id);
}

// r3 = thread record: 1 when it is the calling thread.
PPC_FUNC_IMPL(__imp__sub_82423AF8) {
  const uint32_t record = ctx.r3.u32;
  if (record == kCallingThreadRecord) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t id = rex::ppc::Call(ctx, base, sub_825AF9E8).u32();
  const ThreadRef ref = record == 0 ? kMainThreadRecord : ThreadRef(record);
  ctx.r3.u64 = id == kThreadId.Load(base, ref) ? 1 : 0;
}

// r3 = thread record, r4 = priority level -3..3. r3 = 0 when the record has no handle, else 1.
PPC_FUNC_IMPL(__imp__sub_82423CF0) {
  const uint32_t handle = RecordHandle(base, ctx.r3.u32);
  const int32_t level = ctx.r4.s32;
  if (handle == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::Call(ctx, base, sub_825AEE40, handle, ConsolePriority(level));
  ctx.r3.u64 = 1;
}

// r3 = thread record: 1 when its thread has ended.
PPC_FUNC_IMPL(__imp__sub_82423E48) {
  const ThreadRef record(ctx.r3.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t code = frame.local();
  const bool ok =
      rex::ppc::Call(ctx, base, sub_825AEF80, kThreadHandle.Load(base, record), code).u32() != 0;
  ctx.r3.u64 = ok && rex::LoadU32(base, code) != kStillActive ? 1 : 0;
}

// Creates a thread: r3 = record (0: none kept), r4 = entry, r5 = its argument, r7 = stack size,
// r8 = priority level. Returns once the thread has read its start block. r3 = 1, or 0 when the
// console refused.
PPC_FUNC_IMPL(__imp__sub_82423F28) {
  rex::ppc::ArgReader args(ctx, base);
  uint32_t record = args.u32();
  const uint32_t entry = args.u32();
  const uint32_t argument = args.u32();
  args.u32();  // not used
  const uint32_t stack_size = args.u32();
  const int32_t priority = args.s32();

  rex::ppc::GuestStackFrame frame(ctx, base, kStartBlockSize + kThreadRecordSize);
  const uint32_t block = frame.local();
  const bool temporary = record == 0;
  if (temporary) record = frame.local(kStartBlockSize);
  const ThreadRef ref(record);
  rex::StoreU32(base, block, 0);
  rex::StoreU32(base, block + 4, entry);
  rex::StoreU32(base, block + 8, argument);

  const uint32_t handle =
      rex::ppc::Call(ctx, base, sub_825AF158, 0u, stack_size, kThreadStartRoutine, block,
                     kCreateSuspended, kThreadId.at(ref))
          .u32();
  kThreadHandle.Store(base, ref, handle);
  if (handle == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::Call(ctx, base, sub_82423CF0, record, priority);
  rex::ppc::Call(ctx, base, sub_825AEE00, handle);
  while (rex::LoadU32(base, block) == 0) rex::ppc::Call(ctx, base, sub_82423A90, 1u);
  if (temporary) rex::ppc::Call(ctx, base, sub_825AED30, handle);
  ctx.r3.u64 = 1;
}

// Alertable sleep of r3 milliseconds.
PPC_FUNC_IMPL(__imp__sub_82423A90) { rex::ppc::Call(ctx, base, sub_825B3BC8, ctx.r3.u32, 1u); }

// Allocates a worker thread object: one reference, 4096 bytes of stack, not started. r3 = the
// object, or 0.
PPC_FUNC_IMPL(__imp__sub_8236B920) {
  const uint32_t object = rex::ppc::Call(ctx, base, sub_8259F370, kWorkerThreadSize).u32();
  if (object == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const WorkerRef worker(object);
  rex::StoreU32(base, object, kWorkerThreadTable);
  kWorkerReferences.Store(base, worker, 1);
  kWorkerEntry.Store(base, worker, 0);
  kWorkerStackSize.Store(base, worker, kWorkerDefaultStack);
  kWorkerStackBlock.Store(base, worker, 0);
  for (uint32_t o = 0; o < kThreadRecordSize; o += 4) {
    rex::StoreU32(base, object + kWorkerThreadRecord + o, 0);
  }
  kWorkerPriority.Store(base, worker, 0);
  kWorkerStarted.Store(base, worker, 0);
  ctx.r3.u64 = object;
}

// r3 = worker, r4 = stack size.
PPC_FUNC_IMPL(__imp__sub_8236B878) {
  kWorkerStackSize.Store(base, WorkerRef(ctx.r3.u32), ctx.r4.u32);
}

// Starts the worker r3 with the entry r4: a stack block from the memory service, then its thread,
// which waits for the started flag set last.
PPC_FUNC_IMPL(__imp__sub_8236B9F8) {
  const WorkerRef worker(ctx.r3.u32);
  kWorkerEntry.Store(base, worker, ctx.r4.u32);
  {
    rex::ppc::GuestStackFrame frame(ctx, base, 4 * kAttributeNodeSize);
    const uint32_t list = frame.local();
    const uint32_t nodes[4][2] = {{4, 0}, {3, 0}, {2, kAttributeAlignment}, {1, kStackBlockTag}};
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t node = list + kAttributeNodeSize * i;
      rex::StoreU32(base, node, nodes[i][0]);
      rex::StoreU32(base, node + 4, nodes[i][1]);
      rex::StoreU32(base, node + 8, i < 3 ? node + kAttributeNodeSize : 0);
    }
    const uint32_t service = rex::LoadU32(base, kMemoryServiceHolder);
    const uint32_t block = rex::ppc::CallVirtualOffset(ctx, base, service, kAllocateOffset,
                                                       kWorkerStackSize.Load(base, worker), list)
                               .u32();
    kWorkerStackBlock.Store(base, worker, block);
  }
  rex::ppc::Call(ctx, base, sub_82423F28, worker + kWorkerThreadRecord, kWorkerThreadRoutine,
                 worker.address(), 0u, kWorkerStackSize.Load(base, worker),
                 kWorkerPriority.Load(base, worker));
  kWorkerStarted.Store(base, worker, 1);
}

// Releases a reference of the worker r3: r3 = the count left, or 0 once destroyed.
PPC_FUNC_IMPL(__imp__sub_8236B820) {
  const WorkerRef worker(ctx.r3.u32);
  const int32_t count =
      static_cast<int32_t>(static_cast<uint32_t>(kWorkerReferences.Load(base, worker)) - 1u);
  kWorkerReferences.Store(base, worker, count);
  if (count <= 0) {
    rex::ppc::CallVirtualOffset(ctx, base, worker.address(), kDeletingDestructorOffset, 1u);
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = static_cast<uint32_t>(count);
}

// Stops the worker r3: waits for its thread to end and gives the stack block back.
PPC_FUNC_IMPL(__imp__sub_82362CE0) { StopWorker(ctx, base, WorkerRef(ctx.r3.u32)); }

// Destructor body of a worker r3: a started worker is stopped and its handle closed. r3 = the
// worker.
PPC_FUNC_IMPL(__imp__sub_8236B898) {
  const WorkerRef worker(ctx.r3.u32);
  rex::StoreU32(base, worker.address(), kWorkerThreadTable);
  if (kWorkerStarted.Load(base, worker) != 0) {
    StopWorker(ctx, base, worker);
    rex::ppc::Call(ctx, base, sub_82423A78, worker + kWorkerThreadRecord);
  }
  ctx.r3.u64 = worker.address();
}
