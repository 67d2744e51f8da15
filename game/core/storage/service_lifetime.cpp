// Construction and destruction of the storage service: its base takes references on the
// platform's provider objects; the service clears the worker's globals, builds the storage
// context with its two notification listeners, makes the worker's lock and starts the worker
// thread. The shutdown stops the worker under the lock, waits for it and frees the context.
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kServiceTable = 0x8207C020, kServiceBaseTable = 0x8207C140,
                   kInterfaceTable = 0x8207C0D0, kSmallClassTable = 0x8207BFA4,
                   kOtherClassTable = 0x8207BFA8;
constexpr uint32_t kServiceSize = 32;

// Service fields: the platform record's five words, the object of provider 2, a count.
constexpr uint32_t kAllocator = 0x04, kProvider1 = 0x08, kProvider2 = 0x0C, kLookupHook = 0x10,
                   kPlatformNumber = 0x14, kPlatformObject = 0x18, kReferenceCount = 0x1C;
// Provider slots: make, take a reference, drop it. Allocator: 2 takes, 3 drops a reference.
constexpr uint32_t kMakeSlot = 0, kReferenceSlot = 1, kDropSlot = 2;
constexpr uint32_t kAllocatorReferenceSlot = 2, kAllocatorDropSlot = 3;
// Worker thread object slots.
constexpr uint32_t kThreadReleaseSlot = 2, kThreadSetupSlot = 3, kThreadStartSlot = 4,
                   kThreadWaitSlot = 5, kThreadValueSlot = 7;
constexpr uint32_t kThreadSetup = 0x400;
constexpr uint32_t kWorkerEntry = 0x820957E0;

constexpr uint32_t kSlotMarker = 0x524D4306;
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

void FreeIfAsked(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t flags, uint32_t size) {
  if (flags & 1) StorageFree(ctx, base, object, size);
}

}  // namespace

// Base constructor: (service, platform record).
PPC_FUNC_IMPL(__imp__sub_8209F5E8) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t platform = ctx.r4.u32;
  StoreU32(base, service, kServiceBaseTable);
  CopyWords(base, service + kAllocator, platform, 5);
  StoreU32(base, service + kPlatformObject, 0);
  StoreU32(base, service + kReferenceCount, 1);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kAllocator), kAllocatorReferenceSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kProvider2), kReferenceSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kProvider1), kReferenceSlot);
  StoreU32(base, kTextLookupHolder, LoadU32(base, service + kLookupHook));
  StoreU32(base, service + kPlatformObject,
           ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kProvider2), kMakeSlot).u32());
}

// Constructor: (service, platform record) -> service.
PPC_FUNC_IMPL(__imp__sub_82095480) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t platform = ctx.r4.u32;
  ppc::Call(ctx, base, sub_8209F5E8, service, platform);
  StoreU32(base, service, kServiceTable);

  StoreU32(base, kGlobal18, 0);
  StoreU32(base, kGlobal04, 0);
  StoreU8(base, kStopFlag, 0);
  StoreU32(base, kGlobal1C, 0);
  for (uint32_t i = 0; i < kResultWords; ++i) StoreU32(base, kResult + 4 * i, 0);
  ppc::Call(ctx, base, sub_8259D300, kItemRecord, 0u, kItemRecordSize);
  StoreU32(base, kTextIdBase, LoadU32(base, platform + 0x10) + 3000);

  uint32_t context = StorageAllocate(ctx, base, LoadU32(base, kAllocatorHolder), kContextSize);
  if (context != 0) context = ppc::Call(ctx, base, sub_82096118, context, platform).u32();
  StoreU32(base, kContextHolder, context);

  const uint32_t lock =
      ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kPlatformObject), kMakeSlot).u32();
  StoreU32(base, kLockHolder, lock);

  const uint32_t thread =
      ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kProvider1), kMakeSlot).u32();
  StoreU32(base, kThreadHolder, thread);
  ppc::CallVirtualSlot(ctx, base, thread, kThreadSetupSlot, kThreadSetup);
  ppc::CallVirtualSlot(ctx, base, thread, kThreadValueSlot, 0u);
  ppc::CallVirtualSlot(ctx, base, thread, kThreadStartSlot, kWorkerEntry);

  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kLockHolder), kLockSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kLockHolder), kUnlockSlot);

  ppc::CallVirtualSlot(ctx, base, kSizeEstimator, 0);
  StoreU32(base, kSizeEstimator + 0x04, LoadU32(base, kContextHolder));
  StoreU32(base, kSizeEstimator + 0x20, 0x1000);
  StoreU32(base, kSizeEstimator + 0x14, LoadU32(base, kLockHolder));
  ctx.r3.u64 = service;
}

// Storage context constructor: (block, platform record, not read) -> block.
PPC_FUNC_IMPL(__imp__sub_82096118) {
  const ContextRef context(ctx.r3.u32);
  StoreU32(base, context.address(), kContextTable);
  kSelectorFlag200.Store(base, context, 0);
  kContextUser.Store(base, context, -1);
  for (uint32_t offset : kFileSlots) {
    const uint32_t slot = context + offset;
    StoreU32(base, slot, kFileSlotTable);
    StoreU32(base, slot + 4, kSlotMarker);
    for (uint32_t o = 8; o <= 0x24; o += 4) StoreU32(base, slot + o, 0);
    StoreU32(base, slot + 0x28, 1);
    StoreU8(base, slot + 0x2C, 0);
    StoreU32(base, slot + 0x30, 0);
  }
  kUiShown.Store(base, context, 0);
  kEnumHandle.Store(base, context, kNoHandle);
  kSearchHandle.Store(base, context, kNoHandle);
  kUiListener.Store(base, context, kNoHandle);
  kDeviceListener.Store(base, context, kNoHandle);
  for (int twice = 0; twice < 2; ++twice) {
    for (uint32_t i = 0; i < 3; ++i) StoreU32(base, context + kSelectedDevice + 4 * i, 0);
  }
  kUiListener.Store(base, context, ppc::Call(ctx, base, sub_825AF9F8, uint64_t{1}).u32());
  kDeviceListener.Store(base, context, ppc::Call(ctx, base, sub_825AF9F8, uint64_t{1}).u32());
  ctx.r3.u64 = context.address();
}

// Destructor: stops the worker under the lock, waits for it, releases it and the lock, and
// destroys the storage context.
PPC_FUNC_IMPL(__imp__sub_820956F8) {
  const uint32_t service = ctx.r3.u32;
  StoreU32(base, service, kServiceTable);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kLockHolder), kLockSlot);
  StoreU8(base, kStopFlag, 1);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kThreadHolder), kThreadValueSlot, 2u);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kLockHolder), kUnlockSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kThreadHolder), kThreadWaitSlot, 0u);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kThreadHolder), kThreadReleaseSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, kLockHolder), kReleaseSlot);
  if (const uint32_t context = LoadU32(base, kContextHolder)) {
    ppc::CallVirtualSlot(ctx, base, context, 0, 1u);
  }
  ppc::Call(ctx, base, sub_8209F728, service);
}

// Deleting destructor: (service, flags) -> service.
PPC_FUNC_IMPL(__imp__sub_82095690) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820956F8, service);
  FreeIfAsked(ctx, base, service, flags, kServiceSize);
  ctx.r3.u64 = service;
}

// Base destructor: drops the references the base constructor took.
PPC_FUNC_IMPL(__imp__sub_8209F728) {
  const uint32_t service = ctx.r3.u32;
  StoreU32(base, service, kServiceBaseTable);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kPlatformObject), kDropSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kProvider1), kDropSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kProvider2), kDropSlot);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kAllocator), kAllocatorDropSlot);
  StoreU32(base, service, kInterfaceTable);
}

// The base's deleting destructor: (service, flags) -> service.
PPC_FUNC_IMPL(__imp__sub_8209F6C0) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  ppc::Call(ctx, base, sub_8209F728, service);
  FreeIfAsked(ctx, base, service, flags, kServiceSize);
  ctx.r3.u64 = service;
}

// Deleting destructor of the small class with table 0x8207BFA4: (object, flags) -> object.
PPC_FUNC_IMPL(__imp__sub_82091108) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, kSmallClassTable);
  if (flags & 1) ppc::Call(ctx, base, sub_8259E7C0, object);
  ctx.r3.u64 = object;
}

// Storage context deleting destructor: closes its listeners; (context, flags) -> context.
PPC_FUNC_IMPL(__imp__sub_82096240) {
  const ContextRef context(ctx.r3.u32);
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, context.address(), kContextTable);
  for (const auto& listener : {kDeviceListener, kUiListener}) {
    if (listener.Load(base, context) != kNoHandle) {
      ppc::Call(ctx, base, sub_825AED30, listener.Load(base, context));
      listener.Store(base, context, kNoHandle);
    }
  }
  StoreU32(base, context.address(), kContextBaseTable);
  FreeIfAsked(ctx, base, context.address(), flags, kContextSize);
  ctx.r3.u64 = context.address();
}

// Deleting destructor of the context's base class: (object, flags) -> object.
PPC_FUNC_IMPL(__imp__sub_82096000) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, kContextBaseTable);
  FreeIfAsked(ctx, base, object, flags, 4);
  ctx.r3.u64 = object;
}

// Deleting destructor of the class with table 0x8207BFA8: (object, flags) -> object.
PPC_FUNC_IMPL(__imp__sub_820953F0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, kOtherClassTable);
  if (flags & 1) ppc::Call(ctx, base, sub_8259E7C0, object);
  ctx.r3.u64 = object;
}
