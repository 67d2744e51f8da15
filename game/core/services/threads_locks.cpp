// Threads, locks and small system records: the entry every game thread starts in, closing and
// ending threads, sleeping for ticks, the main thread record, the lock class over a console
// critical section, counted-object release, the allocator base's destructor, the trace tables'
// accessors and the bounded region record.
#include <cstdint>

#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "sdk/system/thread_priority.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kMainThreadRecord = 0x82D3962C;  // 12 bytes: word, handle, id
constexpr uint32_t kSecondThreadRecord = 0x82D39638;
constexpr uint32_t kThreadRecordSize = 12;
constexpr uint32_t kThreadHandle = 4;
constexpr uint32_t kCurrentThreadRecord = 0xFFFFFFFF;  // -1 as a thread record
constexpr uint32_t kCurrentThreadHandle = 0xFFFFFFFE;  // the console's current-thread handle

constexpr uint32_t kTickRate = 0x82D3967C;  // ticks per second of the tick service, 0 = stopped
constexpr int32_t kStoppedTickRate = 100;

// Thread start block.
constexpr uint32_t kStartStarted = 0;
constexpr uint32_t kStartRoutine = 4;
constexpr uint32_t kStartArgument = 8;

constexpr uint32_t kLockSection = 4;  // the console critical section of a lock
constexpr uint32_t kOwnedLock = 4;    // an owner's lock

constexpr uint32_t kReferenceCount = 36;
constexpr uint32_t kDeletingDestructorSlot = 5;

constexpr uint32_t kAllocatorBaseTable = 0x8204698C;

constexpr uint32_t kTraceOutputs = 0x826A1C20;  // 8 × 12 bytes: routine, in-use byte, byte +8
constexpr uint32_t kTraceOutputSize = 12;
constexpr uint32_t kTraceChannels = 0x826A1C80;  // 64 × 8 bytes: enabled byte +4, flag byte +5
constexpr uint32_t kTraceChannelSize = 8;

// Region record: first word, size, free; data from +12.
constexpr uint32_t kRegionSize = 4;
constexpr uint32_t kRegionFree = 8;
constexpr uint32_t kRegionData = 12;
constexpr uint32_t kRegionHeader = 15;

}  // namespace

// Entry of every game thread: r3 = start block. Marks the start and answers what the routine
// answers for its argument.
PPC_FUNC_IMPL(__imp__sub_824239E8) {
  const uint32_t block = ctx.r3.u32;
  rex::StoreU32(base, block + kStartStarted, 1);
  rex::ppc::CallAddress(ctx, base, rex::LoadU32(base, block + kStartRoutine),
                        rex::LoadU32(base, block + kStartArgument));
}

// Closes the handle of the thread record r3 (-1: the calling thread's handle); the record then
// holds no handle.
PPC_FUNC_IMPL(__imp__sub_82423A78) {
  const uint32_t record = ctx.r3.u32;
  if (record == kCurrentThreadRecord) {
    rex::ppc::Call(ctx, base, sub_825AED30, kCurrentThreadHandle);
    return;
  }
  rex::ppc::Call(ctx, base, sub_825AED30, rex::LoadU32(base, record + kThreadHandle));
  rex::StoreU32(base, record + kThreadHandle, 0);
}

// Ends the calling thread with exit code 0.
PPC_FUNC_IMPL(__imp__sub_82423F20) { rex::ppc::Call(ctx, base, sub_825AF4D8, 0u); }

// Sleeps for r3 ticks of the tick service: ticks × 1000 / rate milliseconds in signed 32-bit
// arithmetic, with 100 ticks a second while the service is stopped.
PPC_FUNC_IMPL(__imp__sub_82423A98) {
  const int32_t ticks = ctx.r3.s32;
  int32_t rate = static_cast<int32_t>(rex::LoadU32(base, kTickRate));
  if (rate == 0) rate = kStoppedTickRate;
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(ticks) * 1000u);
  const int32_t ms = rex::ppc::DivS32(product, rate);
  rex::ppc::Call(ctx, base, sub_825B3BC8, ms, 0u);
}

// Clears the main thread record.
PPC_FUNC_IMPL(__imp__sub_82423A68) {
  for (uint32_t o = 0; o < kThreadRecordSize; o += 4) rex::StoreU32(base, kMainThreadRecord + o, 0);
}

// The second thread record.
PPC_FUNC_IMPL(__imp__sub_82424030) { ctx.r3.u64 = kSecondThreadRecord; }

// Lock class (r3 = lock): set-up, enter, leave and deletion of its critical section.
PPC_FUNC_IMPL(__imp__sub_824239C8) {
  rex::ppc::Call(ctx, base, __imp__RtlInitializeCriticalSection, ctx.r3.u32 + kLockSection);
}
PPC_FUNC_IMPL(__imp__sub_824239D8) {
  rex::ppc::Call(ctx, base, __imp__RtlEnterCriticalSection, ctx.r3.u32 + kLockSection);
}
PPC_FUNC_IMPL(__imp__sub_824239E0) {
  rex::ppc::Call(ctx, base, __imp__RtlLeaveCriticalSection, ctx.r3.u32 + kLockSection);
}
// A console critical section needs no deletion.
PPC_FUNC_IMPL(__imp__sub_824239D0) {}

// Enters the lock that the owner r3 holds at +4.
PPC_FUNC_IMPL(__imp__sub_82362C70) {
  rex::ppc::Call(ctx, base, sub_824239D8, ctx.r3.u32 + kOwnedLock);
}

// Releases a reference of the counted object r3: r3 = the count left, or 0 once the object has
// been destroyed through its deleting destructor.
PPC_FUNC_IMPL(__imp__sub_82362C18) {
  const uint32_t object = ctx.r3.u32;
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, object + kReferenceCount)) - 1;
  rex::StoreU32(base, object + kReferenceCount, static_cast<uint32_t>(count));
  if (count > 0) {
    ctx.r3.u64 = static_cast<uint32_t>(count);
    return;
  }
  rex::ppc::CallVirtualSlot(ctx, base, object, kDeletingDestructorSlot, 1u);
  ctx.r3.u64 = 0;
}

// Deleting destructor of the allocator base class: r3 = object, r4 = flags (bit 0: free it).
// r3 = the object.
PPC_FUNC_IMPL(__imp__sub_82360520) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  rex::StoreU32(base, object, kAllocatorBaseTable);
  if ((flags & 1) != 0) rex::ppc::Call(ctx, base, sub_8259E7C0, object);
  ctx.r3.u64 = object;
}

// Trace tables: an output's routine word and its byte +8, a channel's enabled byte.
PPC_FUNC_IMPL(__imp__sub_82424818) {
  ctx.r3.u64 = rex::LoadU32(base, kTraceOutputs + kTraceOutputSize * ctx.r3.u32);
}
PPC_FUNC_IMPL(__imp__sub_824247D0) {
  ctx.r3.u64 = rex::LoadU8(base, kTraceOutputs + kTraceOutputSize * ctx.r3.u32 + 8);
}
PPC_FUNC_IMPL(__imp__sub_82424840) {
  ctx.r3.u64 = rex::LoadU8(base, kTraceChannels + kTraceChannelSize * ctx.r3.u32 + 4);
}

// Region set-up: r3 = region, r4 = first word, r5 = size; the size less the header is free.
PPC_FUNC_IMPL(__imp__sub_82424998) {
  const uint32_t region = ctx.r3.u32;
  rex::StoreU32(base, region, ctx.r4.u32);
  rex::StoreU32(base, region + kRegionSize, ctx.r5.u32 - kRegionHeader);
  rex::StoreU32(base, region + kRegionFree, ctx.r5.u32 - kRegionHeader);
}

// Room test: r3 = region, r4 = byte count. r3 = 1 when that much is free.
PPC_FUNC_IMPL(__imp__sub_824249B8) {
  ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + kRegionFree) >= ctx.r4.u32 ? 1 : 0;
}

// r3 = region, r4 = address. r3 = 1 when the address lies in the region's used data.
PPC_FUNC_IMPL(__imp__sub_82424A00) {
  const uint32_t region = ctx.r3.u32;
  const uint32_t address = ctx.r4.u32;
  const uint32_t data = region + kRegionData;
  const uint32_t used =
      rex::LoadU32(base, region + kRegionSize) - rex::LoadU32(base, region + kRegionFree);
  ctx.r3.u64 = (address >= data && address < data + used) ? 1 : 0;
}

// The class priority of a thread record (0: the main thread's, -1: the calling thread): its
// console priority mapped back to -3..3; 0 when the record holds no handle or the priority is
// not one of the seven.
PPC_FUNC_IMPL(__imp__sub_82423B80) {
  const uint32_t record = ctx.r3.u32;
  uint32_t handle;
  if (record == 0) {
    handle = rex::LoadU32(base, kMainThreadRecord + kThreadHandle);
  } else if (record == 0xFFFFFFFF) {
    handle = kCurrentThreadHandle;
  } else {
    handle = rex::LoadU32(base, record + kThreadHandle);
  }
  if (handle == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t p = rex::ppc::Call(ctx, base, __imp__GetThreadPriority, handle).s32();
  int32_t level = 0;
  switch (p) {
    case -15:
      level = -3;
      break;
    case -2:
      level = -2;
      break;
    case -1:
      level = -1;
      break;
    case 1:
      level = 1;
      break;
    case 2:
      level = 2;
      break;
    case 15:
      level = 3;
      break;
    default:
      level = 0;
      break;
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(level));
}
