// The save request (kind 6) on the worker: a device is chosen when none is given, an existing
// save of the same name is overwritten only when the player agrees, the free space is checked,
// a progress message stays up for its minimum time, the save file is created and handed to the
// game for writing, then closed; failures are shown and the outcome reported.
#include "game/core/storage/request_steps.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kSave{0x826B09BC};
constexpr RequestRef kSelect{0x826B0E60};  // kind 30
constexpr RequestRef kWrite{0x826B0D10};   // kind 25
constexpr uint32_t kShortfall = 0x826B0C5C;
constexpr uint32_t kShortfallTypes = 0x8207C0C4;
constexpr uint32_t kEstimator = 0x826B0860;

constexpr uint32_t kDeviceName = 0x34, kNameRecord = 0x6C, kTitleCell = 0x78, kEnumCell = 0x80,
                   kWanted = 0x84, kOpenFile = 0x90;
constexpr uint32_t kCreateReadWrite = 0x203;

enum State : uint32_t {
  kStart = 0,
  kFailed = 3,
  kCheckSpace = 24,
  kNoSpace = 30,
  kFindExisting = 36,
  kAskOverwrite = 60,
  kOverwriteAnswer = 61,
  kWriteFile = 67,
  kOpen = 79,
  kChoose = 124,
  kCancelled = 125,
  kFinish = 126,
};

uint32_t Step(const uint8_t* base) { return kRequestStep.Load(base, kSave); }
uint32_t SubStep(const uint8_t* base) { return kRequestScratch.Load(base, kSave); }
void Go(uint8_t* base, uint32_t state, uint32_t sub_step = 0) {
  kRequestStep.Store(base, kSave, state);
  kRequestScratch.Store(base, kSave, sub_step);
}
void SetCode(uint8_t* base, int32_t code) { kRequestCode.Store(base, kSave, code); }
void SetStatus(uint8_t* base, uint32_t status) { kRequestStatus.Store(base, kSave, status); }
uint32_t Title(const uint8_t* base) { return LoadU32(base, kSave + kTitleCell); }

uint32_t Estimate(PPCContext& ctx, uint8_t* base, uint64_t free_bytes) {
  return ppc::Call(ctx, base, sub_8209F518, kEstimator, kSave + kRequestDevice, kSave + kNameRecord,
                   free_bytes)
      .u32();
}

// A question: the error result, the reply word cleared, the sub-step to wait in.
void AskOne(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t items, uint32_t arg) {
  ppc::Call(ctx, base, sub_82091018, kResult.address(), id, items, arg);
  ClearReply(base);
}

// The close after the game's writes; the write's own failure wins.
void CloseAfterWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t r =
      ppc::Call(ctx, base, sub_82096788, Context(base).address(), LoadU32(base, kSave + kOpenFile))
          .u32();
  if (kRequestStatus.Load(base, kWrite) == kStatusFailed) return;
  switch (r) {
    case 0:
      SetStatus(base, kStatusDone);
      SetCode(base, 0);
      Go(base, kFinish);
      break;
    case 2:
      SetCode(base, kErrorDeviceMissing);
      Go(base, kFailed);
      break;
    case 13:
      SetCode(base, kErrorNoUser);
      Go(base, kFailed);
      break;
    default:
      SetCode(base, kCodeNone);
      Go(base, kFailed);
  }
}

}  // namespace

// Kind 6: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209BC40) {
  if (LoadU8(base, kGateEnable) && !GatePasses(base)) return;
  const ContextRef context = Context(base);
  switch (Step(base)) {
    case kStart:
      SetStatus(base, kStatusQueued);
      SetCode(base, kCodeNone);
      StoreU8(base, kSave + 0x30, 0);
      StoreU8(base, kSave + 0x95, 0);
      Go(base, LoadU32(base, kSave + kRequestDevice) == 0 ? kChoose : kFindExisting);
      break;
    case kChoose:
      if (SubStep(base) == 0) {
        Go(base, kChoose, 1);
        const uint32_t blocks = Estimate(ctx, base, 0);
        ppc::Call(ctx, base, sub_8209A390, kSelect.address(), kSave + kRequestDevice,
                  uint64_t{blocks}, 0u, 1u);
      } else if (SubStep(base) == 1) {
        const uint32_t t = static_cast<uint32_t>(kRequestCode.Load(base, kSelect));
        if (t > 24) break;
        if (t == 0) {
          CopyWords(base, kSave + kRequestDevice, context + kSelectedDevice, 3);
          ppc::Call(ctx, base, sub_82095DF8, kSave + kRequestDevice, kSave + kDeviceName);
          Go(base, kFindExisting);
        } else if (t == 1 || t == 2) {
          SetCode(base, static_cast<int32_t>(t));
          Go(base, kFailed);
        } else if (t == 8) {
          SetStatus(base, kStatusFailed);
          SetCode(base, kErrorCancelled);
          Go(base, kCancelled);
        } else if (t == 23 || t == 24) {
          SetCode(base, kErrorFailed);
          Go(base, kFailed);
        }
      }
      break;
    case kCancelled:
      if (SubStep(base) == 0) {
        ppc::Call(ctx, base, sub_82090F98, kResult.address(), 0u, 0x305u);
        StoreU32(base, kResult + 0x14,
                 ppc::Call(ctx, base, sub_82090C60, 9u, kShortfallTypes, LoadU32(base, kShortfall))
                     .u32());
        ClearReply(base);
        Go(base, kCancelled, 5);
      } else if (SubStep(base) == 5) {
        if (Reply(base) == 10) {
          Go(base, kChoose);
        } else if (Reply(base) == 11) {
          Go(base, kFinish);
        }
      }
      break;
    case kFindExisting: {
      CopyWords(base, context + kSelectedDevice, kSave + kRequestDevice, 3);
      const uint32_t wanted = LoadU32(base, LoadU32(base, kSave + kNameRecord + 8));
      StoreU32(base, kSave + kWanted, wanted);
      const uint32_t r = FindSave(ctx, base, kSave + kEnumCell, wanted);
      Go(base, r == 11 ? kAskOverwrite : kCheckSpace);
      break;
    }
    case kAskOverwrite:
      ppc::Call(ctx, base, sub_8209A418, kResult.address(), 13u, 0x607u, Title(base),
                kSave + kDeviceName);
      ClearReply(base);
      Go(base, kOverwriteAnswer);
      break;
    case kOverwriteAnswer:
      if (DeviceRemoved(ctx, base, kSave)) {
        SetCode(base, kErrorDeviceMissing);
        Go(base, kFailed);
      } else if (Reply(base) == 10) {
        SetStatus(base, 2);
        SetCode(base, 0);
        Go(base, kFinish);
      } else if (Reply(base) == 11) {
        Go(base, kOpen);
      }
      break;
    case kCheckSpace: {
      ppc::GuestStackFrame frame(ctx, base, 80);
      const uint32_t data = frame.local();
      if (ppc::Call(ctx, base, sub_825AF1B8, LoadU32(base, kSave + kRequestDevice), data).u32() !=
          0) {
        ppc::Call(ctx, base, sub_825AF6C0);
        SetStatus(base, kStatusFailed);
        Go(base, kFailed);
        break;
      }
      const uint64_t free_bytes = LoadU64(base, data + 16);
      const uint32_t needed = Estimate(ctx, base, free_bytes);
      if ((free_bytes >> 12) < uint64_t{needed}) {
        SetStatus(base, kStatusFailed);
        SetCode(base, kErrorCancelled);
        Go(base, kNoSpace);
      } else {
        Go(base, kOpen);
      }
      break;
    }
    case kNoSpace:
      if (SubStep(base) == 0) {
        AskOne(ctx, base, 22, 0x305, kSave + kDeviceName);
        Go(base, kNoSpace, 5);
      } else if (SubStep(base) == 5) {
        if (DeviceRemoved(ctx, base, kSave)) {
          SetCode(base, kErrorDeviceMissing);
          Go(base, kFailed);
        } else if (Reply(base) == 10) {
          Go(base, kChoose);
        } else if (Reply(base) == 11) {
          SetStatus(base, 2);
          SetCode(base, 0);
          Go(base, kFinish);
        }
      }
      break;
    case kOpen:
      if (SubStep(base) == 0) {
        AskOne(ctx, base, 15, 0, Title(base));
        StartTimer(base);
        Go(base, kOpen, kOpen);
      } else if (SubStep(base) == kOpen) {
        const uint32_t r =
            ppc::Call(ctx, base, sub_820962D0, context.address(), kSave + kRequestDevice,
                      kSave + kNameRecord, kSave + kOpenFile, kCreateReadWrite)
                .u32();
        if (r == 0) {
          kResultKind.Store(base, kResult, 15);
          kResultStatus.Store(base, kResult, 0);
          kResultCode.Store(base, kResult, 0);
          StoreU32(base, kResult + 0x84, LoadU32(base, kSave + kOpenFile));
          StoreU32(base, kResult + 0x88, LoadU32(base, kSave + kNameRecord));
          Go(base, kWriteFile);
        } else if (r == 2 || r == 13) {
          SetCode(base, kErrorDeviceMissing);
          Go(base, kFailed);
        } else {
          SetStatus(base, kStatusFailed);
          SetCode(base, kErrorFailed);
          Go(base, kFailed);
        }
      }
      break;
    case kWriteFile:
      if (SubStep(base) == 0) {
        kResultKind.Store(base, kResult, 30);
        ClearReply(base);
        Go(base, kWriteFile, kWriteFile);
      } else if (SubStep(base) == kWriteFile) {
        if (kRequestStatus.Load(base, kWrite) == kStatusFailed) {
          SetCode(base, kRequestCode.Load(base, kWrite));
          Go(base, kFailed);
          CloseAfterWrite(ctx, base);
        } else if (Reply(base) == 1) {
          CloseAfterWrite(ctx, base);
        }
      }
      break;
    case kFailed:
      if (SubStep(base) == 0) {
        if (!GatePasses(base)) break;
        SetStatus(base, kStatusFailed);
        const int32_t code = kRequestCode.Load(base, kSave);
        if (code == 1 || code == 2 || DeviceUnavailable(ctx, base, kSave)) {
          if (code == kCodeNone) SetCode(base, kErrorDeviceMissing);
          AskOne(ctx, base, 17, 0x3, kSave + kDeviceName);
        } else {
          AskOne(ctx, base, 16, 0x3, Title(base));
        }
        Go(base, kFailed, 5);
      } else if (SubStep(base) == 5) {
        if (DeviceRemoved(ctx, base, kSave)) SetCode(base, kErrorDeviceMissing);
        if (Reply(base) == 10) Go(base, kFinish);
      }
      break;
    case kFinish:
      if (!GatePasses(base)) break;
      kResultKind.Store(base, kResult, 6);
      kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kSave));
      kResultCode.Store(base, kResult, kRequestCode.Load(base, kSave));
      RemoveFromQueue(ctx, base, kSave);
      break;
    default:
      break;
  }
}

// Save-size estimate: (estimator, triple, name record, free bytes unused) -> blocks needed.
PPC_FUNC_IMPL(__imp__sub_8209F518) {
  const uint32_t estimator = ctx.r3.u32, triple = ctx.r4.u32, name = ctx.r5.u32;
  ppc::CallVirtualSlot(ctx, base, estimator, 0);
  if (LoadU32(base, name + 8) != 0) ppc::CallVirtualSlot(ctx, base, estimator, 2, triple);
  ppc::CallVirtualSlot(ctx, base, estimator, 3, LoadU32(base, name + 4));
  ctx.r3.u64 = ppc::CallVirtualSlot(ctx, base, estimator, 1).u32();
}
