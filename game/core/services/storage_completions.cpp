// Completion callbacks of the storage operations on the storage manager: completion values, the
// finished and success flags the system tasks poll, the texts a list returns, the operation's
// buffers and the follow-up of a device choice.
#include <cstdint>

#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace storage;

namespace {

constexpr rex::Field<StorageManager, uint32_t> kLastCompletion{4};  // three words
constexpr uint32_t kCompletionWords = 96;  // 11 words (the current task's status block)
constexpr uint32_t kCompletionWordCount = 11;
constexpr uint32_t kFollowUpOffset = 84;  // class-table byte offset of the manager

constexpr uint32_t kTitle = 32992;
constexpr uint32_t kTitleUnits = 1024;
constexpr uint32_t kNames = 35040;
constexpr uint32_t kNameUnits = 64;
constexpr uint32_t kNameSlots = 4;

constexpr uint32_t kHeldFlag = 0x82D2AE3C;
constexpr uint32_t kPendingFlag = 0x82D2AE3D;
constexpr uint32_t kRequestedTextsKept = 2;

constexpr uint32_t kServiceHeap = 0x82697B98;
constexpr uint32_t kBufferTags[2] = {0x82046A58, 0x82046A3C};
constexpr uint32_t kAttributeNodeSize = 12;

void ClearPermissions(PPCContext& ctx, uint8_t* base, ManagerRef manager) {
  rex::ppc::Call(ctx, base, sub_82090550, kManagerStepHolder.Load(base, manager), 0u, 0xFFFFFFFFu);
}

void Finish(uint8_t* base, ManagerRef manager) { kManagerArgumentsSet.Store(base, manager, 1); }

// Copies a UTF-16 text into an area of `units`, cutting it to leave room for the terminator.
void CopyText(uint8_t* base, uint32_t to, uint32_t from, uint32_t units) {
  uint32_t i = 0;
  if (from != 0) {
    for (; i + 1 < units; ++i) {
      const uint16_t unit = rex::LoadU16(base, from + 2 * i);
      if (unit == 0) break;
      rex::StoreU16(base, to + 2 * i, unit);
    }
  }
  rex::StoreU16(base, to + 2 * i, 0);
}

}  // namespace

// Manager r3: outcome 0, every permission bit cleared.
PPC_FUNC_IMPL(__imp__sub_823638F0) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerOutcome.Store(base, manager, 0);
  ClearPermissions(ctx, base, manager);
}

// Manager r3: the 11 words at r4 kept, finished.
PPC_FUNC_IMPL(__imp__sub_82363918) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t source = ctx.r4.u32;
  for (uint32_t k = 0; k < kCompletionWordCount; ++k) {
    rex::StoreU32(base, manager + kCompletionWords + 4 * k, rex::LoadU32(base, source + 4 * k));
  }
  Finish(base, manager);
}

// Manager r3: result r4, finished.
PPC_FUNC_IMPL(__imp__sub_82363978) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerResult.Store(base, manager, ctx.r4.u32);
  Finish(base, manager);
}

// Manager r3: outcome r4 and result r5, finished, every permission bit cleared.
PPC_FUNC_IMPL(__imp__sub_82363988) {
  const ManagerRef manager(ctx.r3.u32);
  kManagerOutcome.Store(base, manager, ctx.r4.u32);
  kManagerResult.Store(base, manager, ctx.r5.u32);
  Finish(base, manager);
  ClearPermissions(ctx, base, manager);
}

// Manager r3: the result word +4 of the record r4, finished, every permission bit cleared.
PPC_FUNC_IMPL(__imp__sub_823639B8) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  ClearPermissions(ctx, base, manager);
  kManagerResult.Store(base, manager, rex::LoadU32(base, record + 4));
  Finish(base, manager);
}

// Manager r3, error r4, value r5, kind r6: success for a kind-1 operation without error (and its
// follow-up when asked for), failure for other kinds without error; an error leaves the success
// byte alone. Finished either way.
PPC_FUNC_IMPL(__imp__sub_82363A10) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t error = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  const uint32_t kind = ctx.r6.u32;
  ClearPermissions(ctx, base, manager);
  if (error == 0 && kind == 1) {
    kManagerFlag193.Store(base, manager, 1);
    if (kManagerRequestOption.Load(base, manager) == 1) {
      rex::ppc::CallVirtualOffset(ctx, base, manager.address(), kFollowUpOffset,
                                  rex::LoadU32(base, manager + kManagerContentName), 0u, 1u);
    }
  } else if (error == 0) {
    kManagerFlag193.Store(base, manager, 0);
  }
  kManagerResult.Store(base, manager, value);
  kManagerOutcome.Store(base, manager, error);
  kManagerResult24.Store(base, manager, kind);
  Finish(base, manager);
  kManagerFlag92.Store(base, manager, 0);
}

// Manager r3, value r4, and the three words {w0, w1, w2} in r5 (w0, w1) and r6 (w2): kept, and
// the device choice passed on as the follow-up.
PPC_FUNC_IMPL(__imp__sub_82363668) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t value = ctx.r4.u32;
  const uint32_t w0 = static_cast<uint32_t>(ctx.r5.u64 >> 32);
  const uint32_t w1 = static_cast<uint32_t>(ctx.r5.u64);
  const uint32_t w2 = static_cast<uint32_t>(ctx.r6.u64 >> 32);
  kManagerResult.Store(base, manager, value);
  kManagerWord204.Store(base, manager, w0);
  rex::StoreU32(base, kLastCompletion.at(manager), w0);
  rex::StoreU32(base, kLastCompletion.at(manager) + 4, w1);
  rex::StoreU32(base, kLastCompletion.at(manager) + 8, w2);
  Finish(base, manager);
  kManagerOutcome.Store(base, manager, 0);
  rex::ppc::Call(ctx, base, sub_82090400, kManagerStepHolder.Load(base, manager), w0, 0u, 1u, w2,
                 w1, kLastCompletion.at(manager), w0);
}

// Manager r3; r5, r6 = sizes of the two buffers, r7, r8 = where their addresses go. Each buffer
// asked for is renewed from the memory service's heap and cleared. r3 = 0, or 1 when an
// allocation failed.
PPC_FUNC_IMPL(__imp__sub_823636F8) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t sizes[2] = {ctx.r5.u32, ctx.r6.u32};
  const uint32_t outs[2] = {ctx.r7.u32, ctx.r8.u32};
  const rex::Field<StorageManager, uint32_t> words[2] = {kManagerOperationBuffer1,
                                                         kManagerOperationBuffer2};
  bool failed = false;
  for (uint32_t k = 0; k < 2; ++k) {
    if (sizes[k] == 0) continue;
    const uint32_t held = words[k].Load(base, manager);
    if (held != 0) rex::ppc::Call(ctx, base, sub_823478E8, kServiceHeap, held);
    uint32_t alignment = 0;
    {
      rex::ppc::GuestStackFrame frame(ctx, base, 4 * kAttributeNodeSize);
      const uint32_t list = frame.local();
      const uint32_t nodes[4][2] = {{4, 0}, {3, 0}, {2, 16}, {1, kBufferTags[k]}};
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t node = list + kAttributeNodeSize * i;
        rex::StoreU32(base, node, nodes[i][0]);
        rex::StoreU32(base, node + 4, nodes[i][1]);
        rex::StoreU32(base, node + 8, i < 3 ? node + kAttributeNodeSize : 0);
      }
      for (uint32_t node = list; node != 0; node = rex::LoadU32(base, node + 8)) {
        if (rex::LoadU32(base, node) == 2) alignment = rex::LoadU32(base, node + 4);
      }
    }
    const uint32_t block =
        rex::ppc::Call(ctx, base, sub_823478D8, kServiceHeap, sizes[k], alignment).u32();
    words[k].Store(base, manager, block);
    if (block == 0) {
      failed = true;
      continue;
    }
    for (uint32_t i = 0; i < sizes[k]; ++i) rex::StoreU8(base, block + i, 0);
    rex::StoreU32(base, outs[k], block);
  }
  if (!failed) kManagerOutcome.Store(base, manager, 0);
  ctx.r3.u64 = failed ? 1 : 0;
}

// Manager r3, title r4, name count r5, names r6 (an array of text addresses): the list result.
PPC_FUNC_IMPL(__imp__sub_82363488) {
  const ManagerRef manager(ctx.r3.u32);
  const uint32_t title = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  const uint32_t names = ctx.r6.u32;
  if (count != 0) kManagerAsking.Store(base, manager, 1);
  const bool success = kManagerFlag193.Load(base, manager) != 0;
  if (rex::LoadU8(base, kHeldFlag) != 0 && !success) rex::StoreU8(base, kHeldFlag, 0);
  if (rex::LoadU8(base, kPendingFlag) != 0 && success) {
    rex::StoreU8(base, kPendingFlag, 0);
    rex::StoreU8(base, kHeldFlag, 1);
  }
  if (rex::LoadU8(base, kHeldFlag) != 0 && success) {
    kManagerRequestedState.Store(base, manager, kRequestedTextsKept);
  } else {
    CopyText(base, manager + kTitle, title, kTitleUnits);
    for (uint32_t i = 0; i < kNameSlots; ++i) {
      const uint32_t name = i < count ? rex::LoadU32(base, names + 4 * i) : 0;
      CopyText(base, manager + kNames + 2 * kNameUnits * i, name, kNameUnits);
    }
  }
  kManagerTextsChanged.Store(base, manager, 1);
}
