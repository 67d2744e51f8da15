// Glue between the system tasks, the framework and the storage context: operations of the
// current storage object, the storage flag, two recorded blocks, and one storage step run with a
// status block.
#include <cstdint>

#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace storage;

namespace {

constexpr uint32_t kFirstRecordedBlock = 52276;
constexpr uint32_t kSecondRecordedBlock = 52384;

constexpr uint32_t kQueryOffset = 120;  // class-table byte offsets of the storage object
constexpr uint32_t kOperationOffset = 128;
constexpr uint32_t kFlagOperationOffset = 132;

constexpr uint32_t kStatusBlockSize = 20;
constexpr uint32_t kStatusReady = 16;

uint32_t StorageObject(PPCContext& ctx, uint8_t* base, ManagerRef manager) {
  return rex::ppc::Call(ctx, base, sub_820905C8, kManagerStepHolder.Load(base, manager)).u32();
}

}  // namespace

// Operation +128 of the current storage object with r4; r3 = its result.
PPC_FUNC_IMPL(__imp__sub_82360580) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t value = ctx.r4.u32;
  const uint32_t object = StorageObject(ctx, base, manager);
  ctx.r3.u64 = rex::ppc::CallVirtualOffset(ctx, base, object, kOperationOffset, value).u32();
}

// Query +120 of the current storage object; r3 = its result.
PPC_FUNC_IMPL(__imp__sub_823605C8) {
  const uint32_t object = StorageObject(ctx, base, ManagerRef(ctx.r3.u32));
  ctx.r3.u64 = rex::ppc::CallVirtualOffset(ctx, base, object, kQueryOffset).u32();
}

// Operation +132 of the current storage object with the flag r4, which is then kept (low byte);
// r3 = the operation's result.
PPC_FUNC_IMPL(__imp__sub_82360620) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t flag = ctx.r4.u32;
  const uint32_t object = StorageObject(ctx, base, manager);
  const uint32_t result =
      rex::ppc::CallVirtualOffset(ctx, base, object, kFlagOperationOffset, flag).u32();
  kManagerStorageFlag.Store(base, manager, static_cast<uint8_t>(flag));
  ctx.r3.u64 = result;
}

// The storage flag: set, cleared, read.
PPC_FUNC_IMPL(__imp__sub_82360680) { kManagerStorageFlag.Store(base, ManagerRef(ctx.r3.u32), 1); }
PPC_FUNC_IMPL(__imp__sub_82360568) { kManagerStorageFlag.Store(base, ManagerRef(ctx.r3.u32), 0); }
PPC_FUNC_IMPL(__imp__sub_82360698) {
  ctx.r3.u64 = kManagerStorageFlag.Load(base, ManagerRef(ctx.r3.u32));
}

// Addresses of the two recorded blocks.
PPC_FUNC_IMPL(__imp__sub_82360600) { ctx.r3.u64 = ctx.r3.u32 + kFirstRecordedBlock; }
PPC_FUNC_IMPL(__imp__sub_82360610) { ctx.r3.u64 = ctx.r3.u32 + kSecondRecordedBlock; }

// One storage step: r3 = manager, r4 = the step's argument, r5 = status block (0: a fresh one),
// r6 low byte = also mark bit 2. Ready when the storage flag is set or the context's current word
// is 0. r3 = the step's result.
PPC_FUNC_IMPL(__imp__sub_823606A8) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t argument = ctx.r4.u32;
  uint32_t status = ctx.r5.u32;
  const bool extra = ctx.r6.u8 != 0;
  const uint32_t context = kManagerStepHolder.Load(base, manager);
  rex::ppc::GuestStackFrame frame(ctx, base, kStatusBlockSize + 12);
  const uint32_t word = frame.local(kStatusBlockSize + 4);
  rex::ppc::Call(ctx, base, sub_82090550, context, 1u, 4u);
  if (extra) rex::ppc::Call(ctx, base, sub_82090550, context, 1u, 2u);
  rex::ppc::Call(ctx, base, sub_82090480, context, word);
  const uint8_t ready =
      (kManagerStorageFlag.Load(base, manager) != 0 || rex::LoadU32(base, word) == 0) ? 1 : 0;
  if (status == 0) {
    status = frame.local();
    rex::ppc::Call(ctx, base, sub_82090830, status);
  }
  rex::StoreU8(base, status + kStatusReady, ready);
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_820902C8, context, argument, status).u32();
}
