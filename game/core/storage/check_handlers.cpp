// The client's handlers of three short operations: the storage check (state 1), the matching
// of offered names against the client's list with per-entry limits (state 2), and the device
// selection (state 128).
#include "game/core/storage/handler_steps.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kMatchCode = 0x82D41210;
constexpr uint32_t kRetryArgument = 0xD4, kAccepted = 0x17C, kNames = 0x1D8, kLimits = 0x1DC,
                   kCounters = 0x1E0, kMatchedIndex = 0x1E4, kNameCount = 0x1FC;
constexpr uint32_t kRetrySlot = 29;
constexpr uint32_t kAcceptName = 3, kRefuseName = 4;
constexpr uint32_t kGenericItems = 773;

uint8_t ResultByte(const uint8_t* base, uint32_t result, uint32_t offset) {
  return LoadU8(base, result + offset - 4);
}

void Complete(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t status, uint32_t code,
              uint32_t block) {
  ppc::Call(ctx, base, sub_82097AE8, TrackerOf(base, c).address(), status, code, block);
}

void SelectedFromContext(uint8_t* base, uint32_t to) {
  CopyWords(base, to, Context(base) + kSelectedDevice, 3);
}

// A failed match: the generic message with its two items, then the wait for the answer.
void MatchFailed(PPCContext& ctx, uint8_t* base, ClientRef c) {
  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t block = frame.local();
  ppc::Call(ctx, base, sub_82090F98, block, 0u, kGenericItems);
  kWaitWord.Store(base, c, 0);
  ppc::Call(ctx, base, sub_82094508, c.address(), block + 4);
  WaitForAnswer(base);
}

}  // namespace

// State 1: the storage check's result.
PPC_FUNC_IMPL(__imp__sub_82092DD0) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  const uint32_t kind = ResultWord(base, result, 4);
  if (kind == 27) {
    ppc::Call(ctx, base, sub_82094508, c.address(), result);
    return;
  }
  if (kind != 3) return;
  const uint32_t report = c + kClientCheckReport;
  ResetCheckReport(base, report);
  StoreU32(base, report + 4, MappedCode(ctx, base, ResultWord(base, result, 0x0C)));
  StoreU32(base, report, ResultWord(base, result, 0x3C));
  StoreU32(base, report + 8, ResultWord(base, result, 0x48));
  StoreU32(base, report + 0x10, ResultWord(base, result, 0x4C));
  StoreU8(base, report + 0x14, ResultByte(base, result, 0x51));
  StoreU8(base, report + 0x15, ResultByte(base, result, 0x50));
  kOperationState.Store(base, c, 0);
  Dismiss(ctx, base, c);
  Complete(ctx, base, c, 0, LoadU32(base, report + 4), report);
  DeviceLostCheck(ctx, base, c, result);
}

// State 2: name matching.
PPC_FUNC_IMPL(__imp__sub_82092A38) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  switch (ResultWord(base, result, 4)) {
    case 0: {
      const uint32_t answer = kWaitWord.Load(base, c);
      if (answer == 0) {
        WaitForAnswer(base);
      } else if (answer == 1) {
        ppc::GuestStackFrame frame(ctx, base, 16);
        const uint32_t none = frame.local();
        for (uint32_t o = 0; o < 12; o += 4) StoreU32(base, none + o, 0);
        ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kRetrySlot, none,
                             LoadU32(base, c + kRetryArgument));
      } else {
        kOperationState.Store(base, c, 0);
        StoreU32(base, kMatchCode, 11);
        Dismiss(ctx, base, c);
        ppc::GuestStackFrame frame(ctx, base, 16);
        const uint32_t block = frame.local();
        StoreU32(base, block, 0);
        StoreU8(base, block + 4, 0);
        StoreU32(base, block + 8, 0);
        Complete(ctx, base, c, 1, 11, block);
      }
      break;
    }
    case 1:
      if (ResultWord(base, result, 8) == 0) {
        kOperationState.Store(base, c, 0);
        StoreU32(base, kMatchCode, 0);
        SelectedFromContext(base, c + kClientDevice);
        Dismiss(ctx, base, c);
        ppc::GuestStackFrame frame(ctx, base, 16);
        const uint32_t block = frame.local();
        StoreU32(base, block, LoadU32(base, c + kClientDevice));
        StoreU8(base, block + 4, LoadU8(base, c + kAccepted));
        StoreU32(base, block + 8, 0);
        Complete(ctx, base, c, 0, 0, block);
      } else {
        MatchFailed(ctx, base, c);
      }
      break;
    case 34:
      if (ResultWord(base, result, 8) != 0) MatchFailed(ctx, base, c);
      break;
    case 14:
      if (ResultWord(base, result, 0x54) != 0) {
        const uint32_t counter =
            LoadU32(base, c + kCounters) + 4 * LoadU32(base, c + kMatchedIndex);
        StoreU32(base, counter, LoadU32(base, counter) + 1);
      }
      break;
    case 25: {
      const uint32_t pattern = ResultWord(base, result, 0x54);
      const uint32_t count = LoadU32(base, c + kNameCount);
      uint32_t i = 0;
      for (; i < count; ++i) {
        StoreU32(base, c + kMatchedIndex, i);
        const uint32_t name = LoadU32(base, LoadU32(base, c + kNames) + 4 * i);
        if (ppc::Call(ctx, base, sub_820909E0, name, pattern).u32() == 0) continue;
        const uint32_t counter = LoadU32(base, LoadU32(base, c + kCounters) + 4 * i);
        const uint32_t limit = LoadU32(base, LoadU32(base, c + kLimits) + 4 * i);
        uint32_t reply = kRefuseName;
        if (counter < limit) {
          StoreU8(base, c + kAccepted, 1);
          reply = kAcceptName;
        }
        ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kServiceReplySlot, reply, 0u);
        return;
      }
      StoreU32(base, c + kMatchedIndex, i);
      break;
    }
    case 27:
      ppc::Call(ctx, base, sub_82094508, c.address(), result);
      break;
    default:
      break;
  }
}

// State 128: the device selection's result.
PPC_FUNC_IMPL(__imp__sub_82094388) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  const uint32_t kind = ResultWord(base, result, 4);
  if (kind == 27) {
    ppc::Call(ctx, base, sub_82094508, c.address(), result);
    return;
  }
  if (kind != 2 && kind != 5) return;
  kOperationState.Store(base, c, 0);
  Dismiss(ctx, base, c);
  if (kind == 5 && ResultWord(base, result, 8) == 0) {
    SelectedFromContext(base, c + kClientDevice);
    SelectedFromContext(base, c + kClientWatchedDevice);
  }
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t block = frame.local();
  const uint32_t code = ResultWord(base, result, 0x0C);
  if (code == 0) {
    StoreU32(base, block, 1);
    Complete(ctx, base, c, 0, 0, block);
  } else {
    StoreU32(base, block, 0);
    kClientWatchFlag.Store(base, c, 0);
    Complete(ctx, base, c, 1, MappedCode(ctx, base, code), block);
  }
}
