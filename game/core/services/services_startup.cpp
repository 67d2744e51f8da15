// System services start-up: the stream-style file calls installed into the core platform layer's
// function table, and the bring-up of debug channels, the main thread's record, the tick service,
// the memory service and the storage start-up state on the storage manager.
#include <cstdint>

#include "game/core/presentation.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace storage;

namespace {

constexpr uint32_t kTablePatched = 0x82D2AE34;
constexpr uint32_t kSavedTable = 0x82D2A938;
constexpr uint32_t kFileCallTable = presentation::kSystemFunctionTable;
constexpr uint32_t kFileCallCount = 11;
constexpr uint32_t kReturnsZero = 0x82103ED8;
constexpr uint32_t kFileCalls[kFileCallCount] = {0x82362910, 0x82362680,   0x82362750, 0x82362780,
                                                 0x823627D0, kReturnsZero, 0x82362820, 0x82362860,
                                                 0x82362880, kReturnsZero, 0x82362970};

constexpr uint32_t kMemoryServiceHolder = 0x82D2AE40;
constexpr uint32_t kMemoryService = 0x82697B94;
constexpr uint32_t kStringTableHolder = 0x82D2AE44;
constexpr uint32_t kStringTableCode = 0x82010E58;  // two characters
constexpr uint32_t kStringTableCodeOffset = 152;
constexpr uint32_t kTickRate = 100;

constexpr uint32_t kBeforeServicesOffset = 88;  // class-table byte offsets of the manager
constexpr uint32_t kAfterServicesOffset = 92;

constexpr uint32_t kSettingsBlock = 0x82D39638;  // 20 bytes
constexpr uint32_t kSettingsHead = 0x826A1C08;   // 8 bytes
constexpr uint32_t kSettingsTail = 0x82053E50;   // 12 bytes

constexpr uint32_t kMemoryServiceTable = 0x82046B48;
constexpr uint32_t kAllocatorBaseTable = 0x8204698C;
constexpr uint32_t kServiceAllocator = 4;
constexpr uint32_t kServiceHeapState = 12;

void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) rex::StoreU8(base, to + i, rex::LoadU8(base, from + i));
}

}  // namespace

// Installs the stream-style file calls into the core platform layer's function table, once;
// the previous contents are kept. r3 = 1 when installed now, 0 when already installed.
PPC_FUNC_IMPL(__imp__sub_8236B4E8) {
  if (rex::LoadU32(base, kTablePatched) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t k = 0; k < kFileCallCount; ++k) {
    rex::StoreU32(base, kSavedTable + 4 * k, rex::LoadU32(base, kFileCallTable + 4 * k));
    rex::StoreU32(base, kFileCallTable + 4 * k, kFileCalls[k]);
  }
  rex::StoreU32(base, kTablePatched, 1);
  ctx.r3.u64 = 1;
}

// Brings the system services up for the storage manager r3.
PPC_FUNC_IMPL(__imp__sub_82362D40) {
  const ManagerRef manager(ctx.r3.u32);
  rex::ppc::CallVirtualOffset(ctx, base, manager.address(), kBeforeServicesOffset);
  rex::ppc::Call(ctx, base, sub_824248C8);
  rex::ppc::Call(ctx, base, sub_82423A28);
  rex::ppc::Call(ctx, base, sub_824240F8, kTickRate);
  rex::ppc::Call(ctx, base, sub_82423FF0);
  rex::ppc::CallVirtualOffset(ctx, base, manager.address(), kAfterServicesOffset);
  rex::StoreU32(base, kMemoryServiceHolder, kMemoryService);
  rex::StoreU32(base, kStringTableHolder, 0);
  rex::ppc::Call(ctx, base, sub_8259D2A0, manager + kStringTableCodeOffset, kStringTableCode, 2u);
  kManagerReleased.Store(base, manager, 1);
}

// Fills the start-up settings block from the game data.
PPC_FUNC_IMPL(__imp__sub_82423FF0) {
  CopyBytes(base, kSettingsBlock, kSettingsHead, 8);
  CopyBytes(base, kSettingsBlock + 8, kSettingsTail, 12);
}

// Clears the 32-byte object r3; r3 = the object.
PPC_FUNC_IMPL(__imp__sub_82423990) {
  const uint32_t object = ctx.r3.u32;
  rex::ppc::Call(ctx, base, sub_825BF7F0, object, 32u);
  ctx.r3.u64 = object;
}

// Deleting destructor of the memory service r3: its allocator and heap state released, freed
// when bit 0 of r4 is set. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_8236B6C8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  rex::StoreU32(base, object, kMemoryServiceTable);
  rex::ppc::Call(ctx, base, sub_82347860, object + kServiceAllocator);
  rex::ppc::Call(ctx, base, sub_82401918, object + kServiceHeapState);
  rex::StoreU32(base, object, kAllocatorBaseTable);
  if ((flags & 1) != 0) rex::ppc::Call(ctx, base, sub_8259E7C0, object);
  ctx.r3.u64 = object;
}
