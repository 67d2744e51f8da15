// The client's handler of creation (operation state 32): one item, or one item per name of the
// client's list while a group of error messages is suppressed; at the end the player is told
// when nothing was created, and the operation ends when the game has answered.
#include "game/core/storage/handler_steps.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kCreateSlot = 7;
constexpr uint32_t kEndFlag = 0xA0, kNarrowName = 0xEC, kDescriptor = 0x140,
                   kMessageArgument = 0x14C, kAccepted = 0x17C, kNames = 0x18C, kNameCount = 0x190,
                   kNextName = 0x194, kWideName = 0x198, kNameReference = 0x1E8;
constexpr uint32_t kRunBits = 0x70001;
constexpr uint32_t kOneItem = 25, kNameRun = 26;
constexpr uint32_t kNothingCreated = 20, kKeepsMessage = 19;

void Complete(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t status, uint32_t code) {
  ppc::Call(ctx, base, sub_82097AE8, TrackerOf(base, c).address(), status, code, c + kNarrowName);
}

void End(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t result) {
  Report(ctx, base, c, result, c + kNarrowName);
  DeviceLostCheck(ctx, base, c, result);
}

void CreateNext(PPCContext& ctx, uint8_t* base, ClientRef c) {
  kSuppressMask.Store(base, c, kSuppressMask.Load(base, c) | kRunBits);
  for (uint32_t i = 0; i < 32; ++i) StoreU8(base, c + kNarrowName + i, 0);
  for (uint32_t i = 0; i < 64; ++i) StoreU8(base, c + kWideName + i, 0);
  const uint32_t index = LoadU32(base, c + kNextName);
  const uint32_t name = LoadU32(base, LoadU32(base, c + kNames) + 4 * index);
  ppc::Call(ctx, base, sub_8259D2A0, c + kNarrowName, name, 31u);
  ppc::Call(ctx, base, sub_820908E8, c + kWideName, name);
  StoreU32(base, c + kNameReference, c + kWideName);
  StoreU32(base, c + kNextName, index + 1);
  ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kCreateSlot, c + kClientDevice,
                       c + kDescriptor);
}

}  // namespace

// State 32: (client, result).
PPC_FUNC_IMPL(__imp__sub_82093AF8) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  switch (ResultWord(base, result, 4)) {
    case 0:
      if (kWaitWord.Load(base, c) == 0) {
        WaitForAnswer(base);
        break;
      }
      kOperationState.Store(base, c, 0);
      kStepWord.Store(base, c, 0);
      Dismiss(ctx, base, c);
      if (LoadU8(base, c + kAccepted)) {
        Complete(ctx, base, c, 0, 0);
      } else {
        Complete(ctx, base, c, 1, 9);
      }
      break;
    case 7: {
      StoreU8(base, c + kEndFlag, 1);
      const uint32_t status = ResultWord(base, result, 8), code = ResultWord(base, result, 12);
      if (kStepWord.Load(base, c) == kOneItem) {
        kOperationState.Store(base, c, 0);
        Dismiss(ctx, base, c);
        End(ctx, base, c, result);
        break;
      }
      if (status != 0 && code != 9) {
        kOperationState.Store(base, c, 0);
        kStepWord.Store(base, c, 0);
        Dismiss(ctx, base, c);
        kSuppressMask.Store(base, c, kSuppressMask.Load(base, c) & ~kRunBits);
        kForceMask.Store(base, c, kForceMask.Load(base, c) & ~kRunBits);
        End(ctx, base, c, result);
        break;
      }
      if (status == 0) StoreU8(base, c + kAccepted, 1);
      kForceMask.Store(base, c, kForceMask.Load(base, c) & ~kRunBits);
      if (LoadU32(base, c + kNextName) < LoadU32(base, c + kNameCount)) {
        CreateNext(ctx, base, c);
      } else {
        kSuppressMask.Store(base, c, kSuppressMask.Load(base, c) & ~kRunBits);
        if (LoadU8(base, c + kAccepted)) {
          kWaitWord.Store(base, c, 1);
        } else {
          ppc::GuestStackFrame frame(ctx, base, 160);
          const uint32_t block = frame.local();
          ppc::Call(ctx, base, sub_82091018, block, kNothingCreated, 3u,
                    LoadU32(base, c + kMessageArgument));
          kWaitWord.Store(base, c, 0);
          ppc::Call(ctx, base, sub_82094508, c.address(), block + 4);
        }
        WaitForAnswer(base);
      }
      DeviceLostCheck(ctx, base, c, result);
      break;
    }
    case 27: {
      const uint32_t id = ResultWord(base, result, 0x10);
      StoreU8(base, c + kEndFlag, id == kKeepsMessage ? 0 : 1);
      if (id == kNothingCreated && kStepWord.Load(base, c) == kNameRun &&
          ResultWord(base, result, 0x0C) == 9) {
        ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kServiceReplySlot, 10u, 0u);
      } else {
        ppc::Call(ctx, base, sub_82094508, c.address(), result);
      }
      break;
    }
    default:
      break;
  }
}
