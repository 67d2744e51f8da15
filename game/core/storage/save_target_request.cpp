// The save target request (kind 5) on the worker: it prepares a save without writing. The size
// check runs as a sub-request (and lets the player choose a device when none is given), an
// existing save of the wanted name is looked for, and the player may be asked before it is
// overwritten.
#include "game/core/storage/request_steps.h"
#include "rex/kernel/notifications.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kTarget{0x826B09BC};
constexpr RequestRef kCheck{0x826B0BBC};  // kind 34
constexpr uint32_t kDeviceName = 0x34, kNameRecord = 0x6C, kWantedCell = 0x74, kTitleCell = 0x78,
                   kAskFirst = 0x7C, kEnumCell = 0x80, kWanted = 0x84, kSize = 0x88;
constexpr uint32_t kCheckMainFound = 0xED;

enum State : uint32_t {
  kStart = 0,
  kCheckSize = 24,
  kNoDevice = 30,
  kFind = 36,
  kAsk = 60,
  kAnswer = 61,
  kFinish = 126,
};

uint32_t SubStep(const uint8_t* base) { return kRequestScratch.Load(base, kTarget); }
void Go(uint8_t* base, uint32_t state, uint32_t sub_step = 0) {
  kRequestStep.Store(base, kTarget, state);
  kRequestScratch.Store(base, kTarget, sub_step);
}
void End(uint8_t* base, uint32_t status, int32_t code) {
  kRequestStatus.Store(base, kTarget, status);
  kRequestCode.Store(base, kTarget, code);
  Go(base, kFinish);
}

void PostSizeCheck(PPCContext& ctx, uint8_t* base) {
  kRequestScratch.Store(base, kTarget, 1);
  StoreU32(base, kCheck + kRequestDevice, 0);
  kRequestReport.Store(base, kCheck, 0);
  kRequestStep.Store(base, kCheck, 0);
  kRequestStatus.Store(base, kCheck, kStatusQueued);
  kRequestCode.Store(base, kCheck, kCodeNone);
  ppc::CallVirtualSlot(ctx, base, kCheck.address(), 1);
  CopyWords(base, kCheck + kRequestDevice, kTarget + kRequestDevice, 3);
  CopyWords(base, kCheck + 0x34, kTarget + kNameRecord, 5);
  StoreU32(base, kCheck + 0x48, LoadU32(base, kTarget + kSize));
  StoreU32(base, kCheck + 0x4C, kRequestKind.Load(base, kTarget));
  AddToQueue(ctx, base, kCheck);
}

}  // namespace

// Kind 5: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209B4A8) {
  const ContextRef context = Context(base);
  switch (kRequestStep.Load(base, kTarget)) {
    case kStart: {
      kRequestStatus.Store(base, kTarget, kStatusQueued);
      kRequestCode.Store(base, kTarget, kCodeNone);
      StoreU8(base, kTarget + 0x30, 0);
      StoreU8(base, kTarget + 0x95, 1);
      ppc::GuestStackFrame frame(ctx, base, 16);
      ppc::Call(ctx, base, __imp__XNotifyGetNext, kDeviceListener.Load(base, context), 0u,
                frame.local(), frame.local(4));
      Go(base, LoadU32(base, kTarget + kRequestDevice) != 0 ? kFind : kCheckSize);
      PostSizeCheck(ctx, base);
      break;
    }
    case kCheckSize:
      if (SubStep(base) == 0) {
        PostSizeCheck(ctx, base);
      } else if (SubStep(base) == 1) {
        const uint32_t a = static_cast<uint32_t>(kRequestCode.Load(base, kCheck));
        if (a > 24) break;
        if (a == 0) {
          CopyWords(base, kTarget + kRequestDevice, context + kSelectedDevice, 3);
          ppc::Call(ctx, base, sub_82095DF8, kTarget + kRequestDevice, kTarget + kDeviceName);
          const bool ask =
              LoadU8(base, kTarget + kAskFirst) && LoadU8(base, kCheck + kCheckMainFound);
          Go(base, ask ? kAsk : kFind);
        } else if (a == 1 || a == 24) {
          End(base, kStatusFailed, kErrorDeviceMissing);
        } else if (a == 2) {
          End(base, kStatusFailed, 2);
        } else if (a == 8) {
          if (LoadU32(base, kCheck + kRequestDevice) != 0) {
            End(base, kStatusFailed, kErrorCancelled);
          } else {
            kRequestStatus.Store(base, kTarget, kStatusDone);
            kRequestCode.Store(base, kTarget, kErrorCancelled);
            Go(base, kNoDevice);
          }
        } else if (a == 23) {
          // The selection failed: reported as the save request reports it.
          End(base, kStatusFailed, kErrorFailed);
        }
      }
      break;
    case kFind: {
      const uint32_t wanted = LoadU32(base, LoadU32(base, kTarget + kWantedCell));
      StoreU32(base, kTarget + kWanted, wanted);
      const uint32_t r = FindSave(ctx, base, kTarget + kEnumCell, wanted);
      if (LoadU8(base, kTarget + kAskFirst) && r == 11) {
        Go(base, kAsk);
      } else {
        End(base, kStatusDone, 0);
      }
      break;
    }
    case kAsk:
      ppc::Call(ctx, base, sub_8209A418, kResult.address(), 13u, 0x607u,
                LoadU32(base, kTarget + kTitleCell), kTarget + kDeviceName);
      ClearReply(base);
      Go(base, kAnswer);
      break;
    case kAnswer:
      if (Reply(base) == 10) {
        End(base, 2, 0);
      } else if (Reply(base) == 11) {
        End(base, kStatusDone, 0);
      } else if (DeviceRemoved(ctx, base, kTarget)) {
        End(base, kStatusFailed, kErrorDeviceMissing);
      }
      break;
    case kNoDevice:
      if (SubStep(base) == 0) {
        ppc::Call(ctx, base, sub_82090F98, kResult.address(), 0u, 0x30805u);
        ClearReply(base);
        Go(base, kNoDevice, 5);
      } else if (SubStep(base) == 5) {
        if (Reply(base) == 10) {
          Go(base, kCheckSize);
        } else if (Reply(base) == 11) {
          End(base, 2, kErrorCancelled);
        } else if (Reply(base) == 12) {
          End(base, kStatusDone, kErrorCancelled);
        }
      }
      break;
    case kFinish:
      kResultKind.Store(base, kResult, 5);
      kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kTarget));
      kResultCode.Store(base, kResult, kRequestCode.Load(base, kTarget));
      RemoveFromQueue(ctx, base, kTarget);
      break;
    default:
      break;
  }
}
