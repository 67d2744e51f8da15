// Wrappers of the storage manager record for the storage dispatcher and start-up: release of
// the current task, the requested state, task arguments and flags, option bits of the step
// object, and the addresses of the record's sub-blocks.
#include <cstdint>

#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace storage;

namespace {

constexpr uint32_t kRestartFlag = 0x82D2AE3D;  // byte
constexpr uint32_t kReleasedMark = 55;
constexpr uint32_t kRecord128Size = 128;
constexpr uint32_t kRecord64Size = 64;

// Option-bit kinds of the step object.
constexpr uint32_t kOptionsClear = 0;
constexpr uint32_t kOptionsSet = 1;
constexpr uint32_t kOptionMask4 = 4;
constexpr uint32_t kOptionMask2 = 2;

uint32_t Holder(const uint8_t* base, ManagerRef manager) {
  return kManagerStepHolder.Load(base, manager);
}

}  // namespace

// Releases the current task of the manager r3 and the record's buffers. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82362DE0) {
  const ManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82090100, Holder(base, manager));
  rex::ppc::Call(ctx, base, sub_8259EFD8, kManagerBuffer.Load(base, manager));
  kManagerBuffer.Store(base, manager, 0);
  kManagerStepHolder.Store(base, manager, 0);
  rex::ppc::Call(ctx, base, sub_8259EFD8, kManagerSecondBuffer.Load(base, manager));
  kManagerSecondBuffer.Store(base, manager, 0);
  kManagerReleased.Store(base, manager, kReleasedMark);
  ctx.r3.u64 = 1;
}

// Requested state: r3 = manager, r4 = request 0 to 3, stored as state request + 1. While the
// restart flag is set every request ends in state 2, and a request of 1 clears the flag.
PPC_FUNC_IMPL(__imp__sub_82362FE8) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t request = ctx.r4.u32;
  if (rex::LoadU8(base, kRestartFlag) != 0) {
    if (request != 1) {
      kManagerRequestedState.Store(base, manager, 2);
      return;
    }
    rex::StoreU8(base, kRestartFlag, 0);
  } else if (request > 3) {
    return;
  }
  kManagerRequestedState.Store(base, manager, request + 1);
}

// Takes the restart flag (r3) and clears it.
PPC_FUNC_IMPL(__imp__sub_82362FA8) {
  ctx.r3.u64 = rex::LoadU8(base, kRestartFlag);
  rex::StoreU8(base, kRestartFlag, 0);
}

// Starts a step: r3 = manager, r4 = a, r5 = b, r6 = flag (low byte: also option mask 2).
PPC_FUNC_IMPL(__imp__sub_82363118) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const bool flag = ctx.r6.u8 != 0;
  rex::ppc::Call(ctx, base, sub_82090550, Holder(base, manager), kOptionsSet, kOptionMask4);
  if (flag) {
    rex::ppc::Call(ctx, base, sub_82090550, Holder(base, manager), kOptionsSet, kOptionMask2);
  }
  rex::ppc::Call(ctx, base, sub_820902C8, Holder(base, manager), a, b);
}

// Task arguments: r3 = manager, r4 = a (second argument), r5 = b (first argument).
PPC_FUNC_IMPL(__imp__sub_823636D0) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerOutcome.Store(base, manager, ctx.r4.u32);
  kManagerResult.Store(base, manager, ctx.r5.u32);
  kManagerArgumentsSet.Store(base, manager, 1);
}

// Clears the second task argument of the manager r3.
PPC_FUNC_IMPL(__imp__sub_823636E8) { kManagerOutcome.Store(base, ManagerRef(ctx.r3.u32), 0); }

// Clears the second task argument of the manager r3. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_823638D8) {
  kManagerOutcome.Store(base, ManagerRef(ctx.r3.u32), 0);
  ctx.r3.u64 = 0;
}

// Single task argument: r3 = manager, r4 = a; every option bit of the step object is cleared.
PPC_FUNC_IMPL(__imp__sub_82363948) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerResult.Store(base, manager, ctx.r4.u32);
  kManagerOutcome.Store(base, manager, 0);
  kManagerArgumentsSet.Store(base, manager, 1);
  rex::ppc::Call(ctx, base, sub_82090550, Holder(base, manager), kOptionsClear, 0xFFFFFFFFu);
}

// r3 = manager: byte +193 cleared, byte +92 set.
PPC_FUNC_IMPL(__imp__sub_82363AB0) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerFlag193.Store(base, manager, 0);
  kManagerFlag92.Store(base, manager, 1);
}

// r3 = manager, r4 = kind, r5 = sub-kind: the kind as the first argument; byte +93 set for
// sub-kind 1 of kinds 1 and 3.
PPC_FUNC_IMPL(__imp__sub_82363AC8) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t kind = ctx.r4.u32;
  const uint32_t sub_kind = ctx.r5.u32;
  kManagerResult.Store(base, manager, kind);
  kManagerOutcome.Store(base, manager, 0);
  kManagerAbandon.Store(base, manager, sub_kind == 1 && (kind == 1 || kind == 3) ? 1 : 0);
}

// r3 = manager, r4 = kind: the kind as the first argument, byte +93 set.
PPC_FUNC_IMPL(__imp__sub_82363B08) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerResult.Store(base, manager, ctx.r4.u32);
  kManagerAbandon.Store(base, manager, 1);
}

// r3 = manager, r4 onwards: the arguments handed to the step entry on the manager's holder.
PPC_FUNC_IMPL(__imp__sub_82363B38) {
  const ManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82090400, Holder(base, manager), ctx.r4.u32, ctx.r5.u32, ctx.r6.u32,
                 ctx.r7.u32, ctx.r8.u32, ctx.r9.u32, ctx.r10.u32);
}

// Accessors of the manager r3.
PPC_FUNC_IMPL(__imp__sub_82363B28) {
  ctx.r3.u64 = kManagerWord204.Load(base, ManagerRef(ctx.r3.u32));
}
PPC_FUNC_IMPL(__imp__sub_82363460) { ctx.r3.u64 = ctx.r3.u32 + kManagerBlock32992; }
PPC_FUNC_IMPL(__imp__sub_82362F48) { ctx.r3.u64 = ctx.r3.u32 + kManagerContentRequest; }
PPC_FUNC_IMPL(__imp__sub_82363B18) { ctx.r3.u64 = ctx.r3.u32 + kManagerTaskStatus; }
// r4 = index (low 25 bits).
PPC_FUNC_IMPL(__imp__sub_82363470) {
  ctx.r3.u64 = ctx.r3.u32 + kManagerRecords128 + kRecord128Size * (ctx.r4.u32 & 0x1FFFFFF);
}
// r4 = index (low 26 bits).
PPC_FUNC_IMPL(__imp__sub_82362F88) {
  ctx.r3.u64 = ctx.r3.u32 + kManagerRecords64 + kRecord64Size * (ctx.r4.u32 & 0x3FFFFFF);
}
