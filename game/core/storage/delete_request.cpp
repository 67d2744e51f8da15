// The delete request (kind 7) on the worker: the player is asked first, the device checked, a
// progress message kept up for its minimum time, the save found by its display name and deleted
// whole or by one file; failures are shown and the outcome reported.
#include "game/core/storage/request_steps.h"
#include "rex/kernel/notifications.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kDelete{0x826B0B2C};
constexpr uint32_t kWholeSave = 0x8207BEB4;
constexpr uint32_t kDeviceName = 0x34, kFileName = 0x6C, kWantedCell = 0x74, kTitleCell = 0x78,
                   kEnumCell = 0x84, kWanted = 0x88;

enum State : uint32_t { kStart = 0, kFailed = 3, kAsk = 85, kDeleteSave = 87, kFinish = 126 };

uint32_t SubStep(const uint8_t* base) { return kRequestScratch.Load(base, kDelete); }
void Go(uint8_t* base, uint32_t state, uint32_t sub_step = 0) {
  kRequestStep.Store(base, kDelete, state);
  kRequestScratch.Store(base, kDelete, sub_step);
}
void SetCode(uint8_t* base, int32_t code) { kRequestCode.Store(base, kDelete, code); }
void SetStatus(uint8_t* base, uint32_t status) { kRequestStatus.Store(base, kDelete, status); }
uint32_t Title(const uint8_t* base) { return LoadU32(base, kDelete + kTitleCell); }

void AskDelete(PPCContext& ctx, uint8_t* base) {
  ppc::Call(ctx, base, sub_8209A418, kResult.address(), 18u, 0x607u, Title(base),
            kDelete + kDeviceName);
  ClearReply(base);
  Go(base, kAsk, 86);
}

}  // namespace

// Kind 7: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209C798) {
  if (LoadU8(base, kGateEnable) && !GatePasses(base)) return;
  const ContextRef context = Context(base);
  switch (kRequestStep.Load(base, kDelete)) {
    case kStart: {
      SetStatus(base, kStatusQueued);
      SetCode(base, kCodeNone);
      StoreU8(base, kDelete + 0x30, 0);
      ppc::GuestStackFrame frame(ctx, base, 16);
      ppc::Call(ctx, base, __imp__XNotifyGetNext, kDeviceListener.Load(base, context), 0u,
                frame.local(), frame.local(4));
      AskDelete(ctx, base);
      break;
    }
    case kAsk:
      if (SubStep(base) == 0) {
        AskDelete(ctx, base);
      } else if (SubStep(base) == 86) {
        if (LoadU32(base, kDelete + kRequestDevice) == 0 || DeviceUnavailable(ctx, base, kDelete)) {
          Go(base, kFailed);
        } else if (Reply(base) == 10) {
          SetStatus(base, 2);
          SetCode(base, 0);
          Go(base, kFinish);
        } else if (Reply(base) == 11) {
          Go(base, kDeleteSave);
        }
      }
      break;
    case kDeleteSave:
      if (SubStep(base) == 0) {
        ppc::Call(ctx, base, sub_82091018, kResult.address(), 19u, 0u, Title(base));
        ClearReply(base);
        StartTimer(base);
        Go(base, kDeleteSave, 18);
      } else if (SubStep(base) == 18) {
        const uint32_t wanted = LoadU32(base, LoadU32(base, kDelete + kWantedCell));
        StoreU32(base, kDelete + kWanted, wanted);
        if (FindSave(ctx, base, kDelete + kEnumCell, wanted) == 11) {
          Go(base, kDeleteSave, 87);
        } else {
          SetCode(base, 9);
          Go(base, kFailed);
        }
      } else if (SubStep(base) == 87) {
        Go(base, kFailed);
        const uint32_t wanted = LoadU32(base, kDelete + kWanted);
        const uint32_t file = LoadU32(base, kDelete + kFileName);
        uint32_t r;
        if (ppc::Call(ctx, base, sub_8259CCE0, file, kWholeSave).u32() == 0) {
          r = ppc::Call(ctx, base, sub_82096A88, context.address(), kDelete + kRequestDevice,
                        wanted)
                  .u32();
        } else {
          r = ppc::Call(ctx, base, sub_82096880, context.address(), kDelete + kRequestDevice,
                        wanted, file)
                  .u32();
        }
        if (r == 0) {
          SetStatus(base, kStatusDone);
          SetCode(base, 0);
          Go(base, kFinish);
        } else {
          SetStatus(base, kStatusFailed);
          SetCode(base, (r == 2 || r == 13) ? kErrorDeviceMissing : r == 9 ? 9 : kErrorFailed);
        }
      }
      break;
    case kFailed:
      if (SubStep(base) == 0) {
        if (!GatePasses(base)) break;
        SetStatus(base, kStatusFailed);
        const int32_t code = kRequestCode.Load(base, kDelete);
        if (code == 1 || code == 2 || DeviceUnavailable(ctx, base, kDelete)) {
          if (code == kCodeNone) SetCode(base, kErrorDeviceMissing);
          ppc::Call(ctx, base, sub_82091018, kResult.address(), 21u, 3u, kDelete + kDeviceName);
        } else {
          ppc::Call(ctx, base, sub_82091018, kResult.address(), 20u, 3u, Title(base));
          kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kDelete));
          kResultCode.Store(base, kResult, code);
        }
        ClearReply(base);
        Go(base, kFailed, 5);
      } else if (SubStep(base) == 5) {
        if (DeviceRemoved(ctx, base, kDelete)) SetCode(base, kErrorDeviceMissing);
        if (Reply(base) == 10) Go(base, kFinish);
      }
      break;
    case kFinish:
      if (!GatePasses(base)) break;
      kResultKind.Store(base, kResult, 7);
      kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kDelete));
      kResultCode.Store(base, kResult, kRequestCode.Load(base, kDelete));
      RemoveFromQueue(ctx, base, kDelete);
      break;
    default:
      break;
  }
}
