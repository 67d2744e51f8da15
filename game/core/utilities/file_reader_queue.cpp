// Operations on the file reader's request ring: reset, cancel one request by its ticket, abort
// the request in progress and wait for the reader's inflate worker, and abort everything.
#include <atomic>

#include "game/core/framework/file_reader.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;

namespace {
using SlotRef = GuestRef<FileSlot>;

// Class-table byte offsets of the open file slot besides those of the reader pump.
constexpr uint32_t kSlotOperationOffset = 20;
constexpr uint32_t kSlotStopOffset = 24;
constexpr uint32_t kSlotWaiting = 3;  // a further busy state

// A cancelled entry keeps these marks in its compressed-data words.
constexpr uint32_t kCancelledAt = 0xAAAAAAAA;
constexpr uint32_t kCancelledSize = 0xBBBBBBBB;

RequestRef Entry(ReaderRef reader, uint32_t k) { return RequestRef(reader + kRequestSize * k); }
uint32_t NextEntry(uint32_t k) { return k + 1 == kRequestCount ? 0 : k + 1; }
uint32_t PreviousEntry(uint32_t k) { return k == 0 ? kRequestCount - 1 : k - 1; }

uint32_t SlotState(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  return ppc::CallVirtualOffset(ctx, base, slot, kSlotStateOffset).u32();
}

// The inflate worker clears its running byte on its own thread: read it with acquire order.
void WaitForInflateWorker(uint8_t* base) {
  std::atomic_ref<uint8_t> running(*GuestToHost(base, kInflateJob + kJobRunning));
  while (running.load(std::memory_order_acquire) != 0) {
  }
}

void Reset(uint8_t* base, ReaderRef reader) {
  kOpenSlot.Store(base, reader, 0);
  kHeadIndex.Store(base, reader, 0);
  kTailIndex.Store(base, reader, 0);
  kRequestCounter.Store(base, reader, 1);
  for (uint32_t k = 0; k < kRequestCount; ++k) {
    const RequestRef e = Entry(reader, k);
    StoreU8(base, e.address(), 0);  // the request's name
    kCompletionByte.Store(base, e, 0);
    kBuffer.Store(base, e, 0);
    kBufferSize.Store(base, e, 0);
    kTicket.Store(base, e, 0);
    kCompressedMark.Store(base, e, 0);
    kInflatedMark.Store(base, e, 0);
  }
  kCompleteMark.Store(base, reader, 0);
  kReadPending.Store(base, reader, 0);
}
}  // namespace

// Reset: (reader).
PPC_FUNC_IMPL(__imp__sub_82101890) { Reset(base, ReaderRef(ctx.r3.u32)); }

// Cancel by ticket: (reader, ticket) -> 1 when a request with the ticket was found and cancelled.
PPC_FUNC_IMPL(__imp__sub_821019E8) {
  const ReaderRef reader(ctx.r3.u32);
  const uint16_t ticket = static_cast<uint16_t>(ctx.r4.u32);
  const uint32_t head = kHeadIndex.Load(base, reader);
  const uint32_t tail = kTailIndex.Load(base, reader);

  if (kTicket.Load(base, Entry(reader, head)) == ticket) {
    // The request in progress: stop its transfer and leave the entry to the pump.
    const uint32_t slot = kOpenSlot.Load(base, reader);
    if (slot != 0) {
      if (SlotState(ctx, base, slot) == kSlotBusy || SlotState(ctx, base, slot) == kSlotWaiting) {
        ppc::CallVirtualOffset(ctx, base, slot, kSlotStopOffset);
      }
    }
    kCompleteMark.Store(base, reader, 1);
    kReadPending.Store(base, reader, 0);
    ctx.r3.u64 = 1;
    return;
  }
  if (head == tail && kTicket.Load(base, Entry(reader, head)) == 0) {
    ctx.r3.u64 = 0;  // empty ring
    return;
  }

  uint32_t k = head;
  bool found = false;
  do {
    k = NextEntry(k);
    found = kTicket.Load(base, Entry(reader, k)) == ticket;
  } while (!found && k != tail);
  if (!found) {
    ctx.r3.u64 = 0;
    return;
  }

  const RequestRef e = Entry(reader, k);
  kTicket.Store(base, e, 0);
  kCompressedMark.Store(base, e, 0);
  kInflatedMark.Store(base, e, 0);
  kCompressedAt.Store(base, e, kCancelledAt);
  kCompressedSize.Store(base, e, kCancelledSize);

  if (k == tail) {
    // Move the tail back over the free entries behind it, not past the head.
    uint32_t t = tail;
    while (t != head) {
      t = PreviousEntry(t);
      if (kTicket.Load(base, Entry(reader, t)) != 0) break;
    }
    kTailIndex.Store(base, reader, t);
  }
  ctx.r3.u64 = 1;
}

// Abort the request in progress and wait for the inflate worker: (reader).
PPC_FUNC_IMPL(__imp__sub_821018E8) {
  const ReaderRef reader(ctx.r3.u32);
  const uint32_t slot = kOpenSlot.Load(base, reader);
  if (slot != 0) {
    if (SlotState(ctx, base, slot) == kSlotBusy) {
      ppc::CallVirtualOffset(ctx, base, slot, kSlotStopOffset);
      ppc::CallVirtualOffset(ctx, base, slot, kSlotOperationOffset, 1u);
    }
    if (SlotState(ctx, base, slot) != 0) {
      ppc::CallVirtualOffset(ctx, base, slot, kSlotCloseOffset);
    }
    kOpenSlot.Store(base, reader, 0);
  }
  WaitForInflateWorker(base);
}

// Abort everything and reset: (reader).
PPC_FUNC_IMPL(__imp__sub_82101B98) {
  const ReaderRef reader(ctx.r3.u32);
  const uint32_t slot = kOpenSlot.Load(base, reader);
  if (slot != 0 && SlotState(ctx, base, slot) == kSlotBusy) {
    ppc::CallVirtualOffset(ctx, base, slot, kSlotStopOffset);
    ppc::CallVirtualOffset(ctx, base, slot, kSlotCloseOffset);
    kOpenSlot.Store(base, reader, 0);
  }
  WaitForInflateWorker(base);
  kJobStarted.Store(base, kInflateJob, 0);
  Reset(base, reader);
}
