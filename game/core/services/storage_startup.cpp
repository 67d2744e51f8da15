// Storage start-up on the storage manager (run by the storage worker thread), the storage task
// requests that set the storage context's permission bits and hand the request to a storage
// step function, and the manager's small accessors.
#include <cstdint>

#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace storage;

namespace {

constexpr uint32_t kRequestDescription = 28;
constexpr uint32_t kRequestDescriptionText = 0x82046B8C;
constexpr uint32_t kStringTableCode = 152;
constexpr uint32_t kContentSlotSize = 64;
constexpr uint32_t kContentWordLiteral = 35668;
constexpr uint32_t kStartupFlagByte = 0x82D2AE3C;
constexpr uint32_t kStringTableHolder = 0x82D2AE44;

// Host interface block handed to the storage context.
constexpr uint32_t kHostBlockSize = 20;
constexpr uint32_t kHostServices[4] = {0x82697B94, 0x826980D8, 0x826980B0, 0x82362E50};
constexpr uint32_t kRequestObjectSize = 76;
constexpr uint32_t kRequestObjectMark = 0xDEADBEEF;
constexpr uint32_t kStartedOffset = 96;  // class-table byte offset of the manager

constexpr uint32_t kTaskContentRunning = 2;

// Permission modes of the storage context.
constexpr uint32_t kClear = 0;
constexpr uint32_t kSet = 1;

uint32_t Context(const uint8_t* base, ManagerRef manager) {
  return kManagerStepHolder.Load(base, manager);
}

void Permit(PPCContext& ctx, uint8_t* base, ManagerRef manager, uint32_t mode, uint32_t mask) {
  rex::ppc::Call(ctx, base, sub_82090550, Context(base, manager), mode, mask);
}

uint32_t ModeOf(uint32_t argument) { return (argument & 0xFF) != 0 ? kSet : kClear; }

}  // namespace

// Storage start-up of the manager r3: runs its start-up states through to 8. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8236BB20) {
  const ManagerRef manager(ctx.r3.u32);
  for (;;) {
    const uint32_t state = kManagerReleased.Load(base, manager);
    switch (state) {
      case 1:
      case 55:
        rex::ppc::Call(ctx, base, sub_820908E8, manager + kRequestDescription,
                       kRequestDescriptionText);
        kManagerAsking.Store(base, manager, 0);
        kManagerFlag193.Store(base, manager, 0);
        rex::StoreU8(base, kStartupFlagByte, 0);
        kManagerRequestedState.Store(base, manager, 0);
        kManagerOperationBuffer2.Store(base, manager, 0);
        kManagerOperationBuffer1.Store(base, manager, 0);
        kManagerWord204.Store(base, manager, 1);
        kManagerReleased.Store(base, manager, 2);
        break;
      case 2:
        kManagerReleased.Store(base, manager, 3);
        break;
      case 3:
        if (rex::LoadU32(base, kStringTableHolder) == 0) {
          rex::ppc::Call(ctx, base, sub_82362E60, manager.address(), manager + kStringTableCode);
        }
        kManagerReleased.Store(base, manager, 4);
        break;
      case 4: {
        const uint32_t block = rex::ppc::Call(ctx, base, sub_8259F370, kHostBlockSize).u32();
        if (block != 0) {
          for (uint32_t o = 0; o < kHostBlockSize; o += 4) rex::StoreU32(base, block + o, 0);
          for (uint32_t k = 0; k < 4; ++k) rex::StoreU32(base, block + 4 * k, kHostServices[k]);
        }
        kManagerSecondBuffer.Store(base, manager, block);
        const uint32_t request = rex::ppc::Call(ctx, base, sub_8259F370, kRequestObjectSize).u32();
        if (request != 0) {
          rex::ppc::Call(ctx, base, sub_820906A0, request, manager + kRequestDescription,
                         kRequestObjectMark, 1u, 0u);
        }
        kManagerBuffer.Store(base, manager, request);
        const uint32_t context =
            rex::ppc::Call(ctx, base, sub_82090000, block, manager.address(), request).u32();
        kManagerStepHolder.Store(base, manager, context);
        kManagerReleased.Store(base, manager, 5);
        break;
      }
      case 5:
        rex::ppc::CallVirtualOffset(ctx, base, manager.address(), kStartedOffset);
        kManagerReleased.Store(base, manager, 6);
        break;
      case 6:
        kManagerReleased.Store(base, manager, 7);
        break;
      case 7:
        kManagerReleased.Store(base, manager, 8);
        ctx.r3.u64 = 1;
        return;
      default:
        ctx.r3.u64 = 1;
        return;
    }
  }
}

// Starts the content operation of the manager r3.
PPC_FUNC_IMPL(__imp__sub_823630A0) {
  const ManagerRef manager(ctx.r3.u32);
  Permit(ctx, base, manager, kClear, 0x1001);
  Permit(ctx, base, manager, kSet, 0x6000);
  rex::ppc::Call(ctx, base, sub_82090180, Context(base, manager), manager + kManagerContentRequest,
                 0u, 0u, 0u);
  kManagerBusyWord.Store(base, manager, kTaskContentRunning);
}

PPC_FUNC_IMPL(__imp__sub_82363178) {
  const ManagerRef manager(ctx.r3.u32);
  Permit(ctx, base, manager, kSet, 0x4);
  rex::ppc::Call(ctx, base, sub_82090378, Context(base, manager),
                 kManagerWord204.Load(base, manager));
}

// r3 = manager, r4, r5 = passed on, r6 / r7 low bytes: permission bits 0x100 / 0x400.
PPC_FUNC_IMPL(__imp__sub_823631C0) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const uint32_t fourth = ctx.r6.u32;
  const uint32_t fifth = ctx.r7.u32;
  Permit(ctx, base, manager, ModeOf(fifth), 0x400);
  Permit(ctx, base, manager, ModeOf(fourth), 0x100);
  rex::ppc::Call(ctx, base, sub_82090270, Context(base, manager), a, manager + kManagerRecords64, b,
                 manager + kManagerContentDescription, 0u);
}

// r3 = manager, r4, r5 = passed on, r6 = name slot, r7 low byte: permission bit 0x8000.
PPC_FUNC_IMPL(__imp__sub_82363248) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const uint32_t slot = ctx.r6.u32 & 0x03FFFFFF;
  const uint32_t fifth = ctx.r7.u32;
  Permit(ctx, base, manager, kClear, 0x1001);
  Permit(ctx, base, manager, kSet, 0x6008);
  Permit(ctx, base, manager, ModeOf(fifth), 0x8000);
  rex::ppc::Call(ctx, base, sub_82090288, Context(base, manager), a,
                 manager + kManagerRecords64 + kContentSlotSize * slot, b,
                 kManagerContentWord.Load(base, manager), 0u, kContentWordLiteral);
}

PPC_FUNC_IMPL(__imp__sub_823632E8) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32;
  Permit(ctx, base, manager, kSet, 0x100);
  rex::ppc::Call(ctx, base, sub_82090258, Context(base, manager), a,
                 manager + kManagerContentDescription, 0u);
}

// r3 = manager, r4 low byte 1: list for the user slot; r5 = option byte; r6 low byte 0: bit 2.
PPC_FUNC_IMPL(__imp__sub_82363348) {
  const ManagerRef manager(ctx.r3.u32);
  const bool listed = ctx.r4.u8 == 1;
  const uint8_t option = ctx.r5.u8;
  const uint32_t fourth = ctx.r6.u32;
  kManagerRequestOption.Store(base, manager, option);
  Permit(ctx, base, manager, kSet, 0x4);
  Permit(ctx, base, manager, (fourth & 0xFF) == 0 ? kSet : kClear, 0x2);
  if (listed) {
    const uint32_t list = manager + kManagerContentList;
    kManagerContentListPointer.Store(base, manager, list);
    rex::ppc::Call(ctx, base, sub_82090490, Context(base, manager), 1u, 1u,
                   kManagerContentListPointer.at(manager), 0u, kManagerWord204.Load(base, manager),
                   list);
  } else {
    rex::ppc::Call(ctx, base, sub_82090490, Context(base, manager), 0u, 0u, 0u, 0u, 0xFFFFFFFFu);
  }
}

// r3 = manager, r4 low byte 1: allow (bits 0x2 and 0x4), else clear every bit.
PPC_FUNC_IMPL(__imp__sub_823633F8) {
  const ManagerRef manager(ctx.r3.u32);
  const bool allow = ctx.r4.u8 == 1;
  rex::ppc::Call(ctx, base, sub_82090540, Context(base, manager), allow ? 1u : 0u);
  if (allow) {
    Permit(ctx, base, manager, kSet, 0x6);
  } else {
    Permit(ctx, base, manager, kClear, 0xFFFFFFFF);
  }
}

// r3 = manager, r4 = where the storage context's current word (+108) is stored.
PPC_FUNC_IMPL(__imp__sub_82363B30) {
  const ManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82090480, Context(base, manager), ctx.r4.u32);
}

// 1 when no content operation runs.
PPC_FUNC_IMPL(__imp__sub_82362F20) {
  ctx.r3.u64 = kManagerBusyWord.Load(base, ManagerRef(ctx.r3.u32)) == 0 ? 1 : 0;
}

// The success byte.
PPC_FUNC_IMPL(__imp__sub_82362F40) {
  ctx.r3.u64 = kManagerFlag193.Load(base, ManagerRef(ctx.r3.u32));
}

// Takes the texts-changed byte: 1 once after a change.
PPC_FUNC_IMPL(__imp__sub_82362FC0) {
  const ManagerRef manager(ctx.r3.u32);
  if (kManagerTextsChanged.Load(base, manager) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kManagerTextsChanged.Store(base, manager, 0);
  ctx.r3.u64 = 1;
}

// Addresses of the manager's request areas and of its string table code.
PPC_FUNC_IMPL(__imp__sub_82362F58) { ctx.r3.u64 = ctx.r3.u32 + kManagerContentDescription; }
PPC_FUNC_IMPL(__imp__sub_82362F68) { ctx.r3.u64 = ctx.r3.u32 + kManagerContentList; }
PPC_FUNC_IMPL(__imp__sub_82362F78) { ctx.r3.u64 = ctx.r3.u32 + kManagerContentName; }
PPC_FUNC_IMPL(__imp__sub_82362FA0) { ctx.r3.u64 = ctx.r3.u32 + kStringTableCode; }

// User slot r4 of the manager r3.
PPC_FUNC_IMPL(__imp__sub_82363B20) {
  kManagerWord204.Store(base, ManagerRef(ctx.r3.u32), ctx.r4.u32);
}
