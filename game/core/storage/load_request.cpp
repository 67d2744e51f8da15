// The load request (kind 4) on the worker: the save is found by its display name, a progress
// message stays up for its minimum time, the file is opened for the game to read, closed, and
// the game verifies what it read; failures are shown and the outcome reported.
#include "game/core/storage/request_steps.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kLoad{0x826B0A54};
constexpr RequestRef kRead{0x826B0D84};  // kind 24
constexpr uint32_t kOpenFile = 0x2C, kDeviceName = 0x34, kEnumCell = 0x6C, kWanted = 0x70,
                   kNameRecord = 0x78, kTitleCell = 0x84;
constexpr uint32_t kReadOnly = 1;
constexpr uint32_t kReadingDone = 2, kDataGood = 6, kDataBad = 7;
constexpr int32_t kErrorRejected = 13;

enum State : uint32_t {
  kStart = 0,
  kFailed = 3,
  kVerify = 4,
  kFind = 36,
  kReadFile = 74,
  kOpen = 79,
  kFinish = 126,
};

uint32_t SubStep(const uint8_t* base) { return kRequestScratch.Load(base, kLoad); }
void Go(uint8_t* base, uint32_t state, uint32_t sub_step = 0) {
  kRequestStep.Store(base, kLoad, state);
  kRequestScratch.Store(base, kLoad, sub_step);
}
void SetCode(uint8_t* base, int32_t code) { kRequestCode.Store(base, kLoad, code); }
void SetStatus(uint8_t* base, uint32_t status) { kRequestStatus.Store(base, kLoad, status); }
uint32_t Title(const uint8_t* base) { return LoadU32(base, kLoad + kTitleCell); }

void Ask(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t items, uint32_t arg) {
  ppc::Call(ctx, base, sub_82091018, kResult.address(), id, items, arg);
  ClearReply(base);
}

void CloseAfterRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t r =
      ppc::Call(ctx, base, sub_82096788, Context(base).address(), LoadU32(base, kLoad + kOpenFile))
          .u32();
  if (kRequestStatus.Load(base, kRead) == kStatusFailed) return;
  switch (r) {
    case 0:
      Go(base, kVerify);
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

// Kind 4: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209AC20) {
  if (LoadU8(base, kGateEnable) && !GatePasses(base)) return;
  switch (kRequestStep.Load(base, kLoad)) {
    case kStart:
      SetStatus(base, kStatusQueued);
      SetCode(base, kCodeNone);
      StoreU8(base, kLoad + 0x30, 0);
      Go(base, kFind);
      break;
    case kFind: {
      const uint32_t wanted = LoadU32(base, LoadU32(base, kLoad + kNameRecord + 8));
      StoreU32(base, kLoad + kWanted, wanted);
      const uint32_t r = FindSave(ctx, base, kLoad + kEnumCell, wanted);
      if (r == 11) {
        Go(base, kOpen);
      } else {
        SetCode(base, r == kOutcomeNoUser ? kErrorNoUser : 9);
        Go(base, kFailed);
      }
      break;
    }
    case kOpen:
      if (SubStep(base) == 0) {
        Ask(ctx, base, 10, 0, Title(base));
        StartTimer(base);
        Go(base, kOpen, kOpen);
      } else if (SubStep(base) == kOpen) {
        const uint32_t r =
            ppc::Call(ctx, base, sub_820962D0, Context(base).address(), kLoad + kRequestDevice,
                      kLoad + kNameRecord, kLoad + kOpenFile, kReadOnly)
                .u32();
        if (r == 0) {
          kResultKind.Store(base, kResult, 15);
          kResultStatus.Store(base, kResult, 0);
          kResultCode.Store(base, kResult, 0);
          StoreU32(base, kResult + 0x84, LoadU32(base, kLoad + kOpenFile));
          StoreU32(base, kResult + 0x88, LoadU32(base, kLoad + kNameRecord));
          Go(base, kReadFile);
        } else {
          int32_t code = kCodeNone;
          if (r == kOutcomeDeviceGone) code = kErrorDeviceMissing;
          if (r == kOutcomeCorrupt) code = kErrorRejected;
          if (r == kOutcomeNotFound) code = 9;
          if (r == kOutcomeNoUser) code = kErrorNoUser;
          SetCode(base, code);
          Go(base, kFailed);
        }
      }
      break;
    case kReadFile:
      if (SubStep(base) == 0) {
        kResultKind.Store(base, kResult, 29);
        ClearReply(base);
        Go(base, kReadFile, 75);
      } else if (SubStep(base) == 75) {
        if (kRequestStatus.Load(base, kRead) == kStatusFailed) {
          SetCode(base, kRequestCode.Load(base, kRead));
          Go(base, kFailed);
          CloseAfterRead(ctx, base);
        } else if (Reply(base) == kReadingDone) {
          CloseAfterRead(ctx, base);
        }
      }
      break;
    case kVerify:
      if (SubStep(base) == 0) {
        kResultKind.Store(base, kResult, 31);
        ClearReply(base);
        Go(base, kVerify, 78);
      } else if (SubStep(base) == 78) {
        if (Reply(base) == kDataGood) {
          SetStatus(base, kStatusDone);
          SetCode(base, 0);
          Go(base, kFinish);
        } else if (Reply(base) == kDataBad) {
          SetStatus(base, kStatusFailed);
          SetCode(base, kErrorRejected);
          Go(base, kFailed);
        }
      }
      break;
    case kFailed:
      if (SubStep(base) == 0) {
        if (!GatePasses(base)) break;
        SetStatus(base, kStatusFailed);
        const int32_t code = kRequestCode.Load(base, kLoad);
        if (code == 1 || code == 2 || DeviceUnavailable(ctx, base, kLoad)) {
          if (code == kCodeNone || code == 9) SetCode(base, kErrorDeviceMissing);
          Ask(ctx, base, 12, 0x3, kLoad + kDeviceName);
        } else {
          Ask(ctx, base, 11, 0x3, Title(base));
          kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kLoad));
          kResultCode.Store(base, kResult, code);
        }
        Go(base, kFailed, 5);
      } else if (SubStep(base) == 5) {
        if (DeviceRemoved(ctx, base, kLoad)) SetCode(base, kErrorDeviceMissing);
        if (Reply(base) == 10) Go(base, kFinish);
      }
      break;
    case kFinish:
      if (!GatePasses(base)) break;
      kResultKind.Store(base, kResult, 4);
      kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kLoad));
      kResultCode.Store(base, kResult, kRequestCode.Load(base, kLoad));
      RemoveFromQueue(ctx, base, kLoad);
      break;
    default:
      break;
  }
}
