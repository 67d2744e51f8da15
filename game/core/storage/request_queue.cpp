// The storage request queue (a stack: the newest request is served first, removing it brings
// back the one it set aside) and the small virtual methods of the request records: the reset
// before posting, the per-class clearing of parameters and the device record's reset and set-up.
#include <initializer_list>

#include "game/core/storage/storage_service_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

// Kinds 1 to 7 and 10 are the game's own requests, counted while they are queued.
bool IsGameRequest(uint32_t kind) { return kind - 1 <= 6 || kind == 10; }

void ResetForPosting(uint8_t* base, RequestRef request, uint8_t report) {
  kRequestReport.Store(base, request, report);
  StoreU32(base, request + kRequestDevice, 0);
  kRequestStep.Store(base, request, 0);
  kRequestStatus.Store(base, request, kStatusQueued);
  kRequestCode.Store(base, request, kCodeNone);
}

void ZeroWords(uint8_t* base, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, at + 4 * i, 0);
}

// The parameter word +0x2C and the byte +0x30 every request class clears first.
void ClearCommon(uint8_t* base, uint32_t request) {
  StoreU32(base, request + 0x2C, 0);
  StoreU8(base, request + 0x30, 0);
}

}  // namespace

// Queue add: the head is set aside (dropped when 16 are already set aside) and the request
// becomes the head, from its first step.
PPC_FUNC_IMPL(__imp__sub_820950D0) {
  const QueueRef queue(ctx.r3.u32);
  const RequestRef request(ctx.r4.u32);
  const RequestRef head = kQueueHead.Load(base, queue);
  const int32_t set_aside = kQueueSetAside.Load(base, queue);
  if (head && set_aside <= static_cast<int32_t>(kQueueStackSize) - 1) {
    StoreU32(base, queue + kQueueStack + 4 * static_cast<uint32_t>(set_aside), head.address());
    kQueueSetAside.Store(base, queue, set_aside + 1);
  }
  kQueueHead.Store(base, queue, request);
  kRequestStep.Store(base, request, 0);
  kRequestScratch.Store(base, request, 0);
  if (IsGameRequest(kRequestKind.Load(base, request))) {
    kQueueGameRequests.Store(base, queue, kQueueGameRequests.Load(base, queue) + 1);
  }
}

// Queue remove: the request set aside last becomes the head again (none: the queue is empty).
PPC_FUNC_IMPL(__imp__sub_82095150) {
  const QueueRef queue(ctx.r3.u32);
  const RequestRef request(ctx.r4.u32);
  const int32_t set_aside = kQueueSetAside.Load(base, queue);
  if (set_aside >= 1) {
    kQueueSetAside.Store(base, queue, set_aside - 1);
    kQueueHead.Store(
        base, queue,
        RequestRef(LoadU32(base, queue + kQueueStack + 4 * static_cast<uint32_t>(set_aside - 1))));
  } else {
    kQueueHead.Store(base, queue, RequestRef(0));
  }
  if (request && IsGameRequest(kRequestKind.Load(base, request))) {
    kQueueGameRequests.Store(base, queue, kQueueGameRequests.Load(base, queue) - 1);
  }
}

PPC_FUNC_IMPL(__imp__sub_820951D0) {
  ResetForPosting(base, RequestRef(ctx.r3.u32), static_cast<uint8_t>(ctx.r4.u32));
}

PPC_FUNC_IMPL(__imp__sub_82095208) {
  const RequestRef request(ctx.r3.u32);
  const uint8_t report = static_cast<uint8_t>(ctx.r4.u32);
  ppc::CallVirtualSlot(ctx, base, request.address(), 1);
  ResetForPosting(base, request, report);
}

// Clear-parameters methods of the request classes.
PPC_FUNC_IMPL(__imp__sub_820951F8) { ClearCommon(base, ctx.r3.u32); }

PPC_FUNC_IMPL(__imp__sub_82095270) {
  const uint32_t r = ctx.r3.u32;
  ClearCommon(base, r);
  ZeroWords(base, r + 0x34, 11);
  StoreU32(base, r + 0x60, 0);
}

PPC_FUNC_IMPL(__imp__sub_820952A0) {
  ClearCommon(base, ctx.r3.u32);
  ZeroWords(base, ctx.r3.u32 + 0x34, 6);
}

PPC_FUNC_IMPL(__imp__sub_82095328) {
  ClearCommon(base, ctx.r3.u32);
  ZeroWords(base, ctx.r3.u32 + 0x34, 6);
}

PPC_FUNC_IMPL(__imp__sub_820952C8) {
  const uint32_t r = ctx.r3.u32;
  ClearCommon(base, r);
  StoreU8(base, r + 0x74, 0);
  ZeroWords(base, r + 0x78, 5);
}

PPC_FUNC_IMPL(__imp__sub_820952F0) {
  const uint32_t r = ctx.r3.u32;
  ClearCommon(base, r);
  ZeroWords(base, r + 0x6C, 5);
  for (uint32_t o : {0x88u, 0x8Cu, 0x90u}) StoreU32(base, r + o, 0);
  StoreU8(base, r + 0x94, 0);
  StoreU8(base, r + 0x95, 0);
}

PPC_FUNC_IMPL(__imp__sub_82095350) {
  const uint32_t r = ctx.r3.u32;
  ClearCommon(base, r);
  ZeroWords(base, r + 0x6C, 6);
  StoreU8(base, r + 0x8C, 0);
  StoreU8(base, r + 0x8D, 0);
}

PPC_FUNC_IMPL(__imp__sub_82095380) {
  const uint32_t r = ctx.r3.u32;
  ZeroWords(base, r + 0x34, 6);
  StoreU32(base, r + 0x4C, 1);
  ZeroWords(base, r + 0x58, 12);
  StoreU32(base, r + 0x88, 12);
  ZeroWords(base, r + 0x8C, 6);
  StoreU8(base, r + 0xEC, 0);
  StoreU8(base, r + 0xED, 0);
  StoreU8(base, r + 0xEE, 1);
}

// Device record (`FileSlot`) reset: released, not in use.
PPC_FUNC_IMPL(__imp__sub_82096068) {
  const SlotRef slot(ctx.r3.u32);
  ZeroWords(base, slot + kSlotNameWords, 5);
  kSlotFlags.Store(base, slot, 1);
  kSlotInUse.Store(base, slot, 0);
  kSlotHandle.Store(base, slot, 0);
}

// Device record set-up from a device triple, five name words and a value; answers 0.
PPC_FUNC_IMPL(__imp__sub_82096098) {
  ppc::ArgReader args(ctx, base);
  const SlotRef slot(args.u32());
  const uint32_t triple = args.u32();
  const uint32_t five = args.u32();
  const uint32_t value = args.u32();
  ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotReleaseSlot);
  for (uint32_t i = 0; i < 3; ++i)
    StoreU32(base, slot + kSlotDevice + 4 * i, LoadU32(base, triple + 4 * i));
  for (uint32_t i = 0; i < 5; ++i)
    StoreU32(base, slot + kSlotNameWords + 4 * i, LoadU32(base, five + 4 * i));
  kSlotFlags.Store(base, slot, value);
  kSlotInUse.Store(base, slot, 0);
  ctx.r3.u64 = 0;
}

PPC_FUNC_IMPL(__imp__sub_820953E8) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 0x18); }
