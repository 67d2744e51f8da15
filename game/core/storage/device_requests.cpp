// Device requests of the worker: presence checks (kinds 2 and 14), the free space of a device
// (kind 15) and the choice of a device, with or without the system's device selector (kind 30).
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kDeviceDataRequest{0x826B0938};  // kind 2
constexpr RequestRef kSpaceRequest{0x826B0CAC};       // kind 14
constexpr RequestRef kFreeSpaceRequest{0x826B0CD8};   // kind 15
constexpr RequestRef kSelectRequest{0x826B0E60};      // kind 30

constexpr uint32_t kResultPresence = 2, kResultSpace = 10, kResultFreeSpace = 11,
                   kResultSelected = 34;
constexpr uint32_t kDeviceDataSize = 80;
constexpr uint32_t kMostBlocks = 50000;
constexpr int32_t kErrorNoSpace = 6;
constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kPending = 997;

// Selection steps.
constexpr uint32_t kStepStart = 0, kStepFailed = 3, kStepShow = 122, kStepPoll = 123,
                   kStepFinish = 126;

uint32_t DeviceOf(const uint8_t* base, RequestRef request) {
  return LoadU32(base, request + kRequestDevice);
}

bool DeviceMissing(PPCContext& ctx, uint8_t* base, uint32_t device) {
  return device == 0 || ppc::Call(ctx, base, sub_825AF1B0, device, 0u).u32() != 0;
}

void EchoDevice(uint8_t* base, RequestRef request) {
  CopyWords(base, kResult + kResultDevice, request + kRequestDevice, 3);
}

void Presence(PPCContext& ctx, uint8_t* base, RequestRef request, uint32_t result_kind,
              bool always_report) {
  kRequestStatus.Store(base, request, kStatusDone);
  const int32_t missing = DeviceMissing(ctx, base, DeviceOf(base, request)) ? 1 : 0;
  kRequestCode.Store(base, request, missing);
  if (always_report || kRequestReport.Load(base, request)) {
    kResultKind.Store(base, kResult, result_kind);
    kResultStatus.Store(base, kResult, kRequestStatus.Load(base, request));
    kResultCode.Store(base, kResult, missing);
    EchoDevice(base, request);
  }
  RemoveFromQueue(ctx, base, request);
}

void SetStep(uint8_t* base, RequestRef request, uint32_t step) {
  kRequestStep.Store(base, request, step);
  kRequestScratch.Store(base, request, 0);
}

}  // namespace

// Kind 14: presence check.
PPC_FUNC_IMPL(__imp__sub_820988A0) {
  kRequestCode.Store(base, kSpaceRequest, kCodeNone);
  Presence(ctx, base, kSpaceRequest, kResultSpace, false);
}

// Kind 2: presence check whose result is always written.
PPC_FUNC_IMPL(__imp__sub_8209A9E0) {
  Presence(ctx, base, kDeviceDataRequest, kResultPresence, true);
}

// Kind 15: free space in blocks, capped at 50000.
PPC_FUNC_IMPL(__imp__sub_82098988) {
  const RequestRef r = kFreeSpaceRequest;
  kRequestStatus.Store(base, r, kStatusDone);
  kRequestCode.Store(base, r, kCodeNone);
  StoreU32(base, r + 44, 0);
  StoreU32(base, r + 48, 0);
  StoreU8(base, r + 52, 0);
  StoreU8(base, r + 53, 0);
  ppc::GuestStackFrame frame(ctx, base, kDeviceDataSize);
  const uint32_t data = frame.local();
  if (ppc::Call(ctx, base, sub_825AF1B8, DeviceOf(base, r), data).u32() != 0) {
    kRequestCode.Store(base, r, kErrorNoDeviceData);
  } else {
    const uint32_t blocks = static_cast<uint32_t>(LoadU64(base, data + 16) >> 12);
    kRequestCode.Store(base, r, 0);
    StoreU32(base, r + 44, blocks);
    StoreU32(base, r + 48, blocks);
    if (blocks >= kMostBlocks + 1) {
      StoreU32(base, r + 44, kMostBlocks);
      StoreU8(base, r + 53, 1);
    }
    if (blocks == 0) {
      kRequestCode.Store(base, r, kErrorNoSpace);
    } else if (blocks >= kMostBlocks + 1) {
      StoreU32(base, r + 48, kMostBlocks);
      StoreU8(base, r + 52, 1);
    }
  }
  if (kRequestReport.Load(base, r)) {
    kResultKind.Store(base, kResult, kResultFreeSpace);
    kResultStatus.Store(base, kResult, kRequestStatus.Load(base, r));
    kResultCode.Store(base, kResult, kRequestCode.Load(base, r));
    EchoDevice(base, r);
    StoreU32(base, kResult + 72, LoadU32(base, r + 44));
    StoreU32(base, kResult + 76, LoadU32(base, r + 48));
    StoreU8(base, kResult + 80, LoadU8(base, r + 52));
    StoreU8(base, kResult + 81, LoadU8(base, r + 53));
  }
  RemoveFromQueue(ctx, base, r);
}

// Kind 30: device selection, one step per pass.
PPC_FUNC_IMPL(__imp__sub_82098B08) {
  const RequestRef r = kSelectRequest;
  const ContextRef context = Context(base);
  switch (kRequestStep.Load(base, r)) {
    case kStepStart:
      if (LoadU64(base, r + 48) != ~uint64_t{0}) {
        SetStep(base, r, kStepShow);
      } else if (DeviceOf(base, r) != 0 &&
                 ppc::Call(ctx, base, sub_825AF1B0, DeviceOf(base, r), 0u).u32() != 0) {
        kRequestCode.Store(base, r, kErrorDeviceMissing);
        SetStep(base, r, kStepFailed);
      } else {
        CopyWords(base, context + kSelectedDevice, r + kRequestDevice, 3);
        kRequestStatus.Store(base, r, kStatusDone);
        kRequestCode.Store(base, r, 0);
        SetStep(base, r, kStepFinish);
      }
      break;
    case kStepShow: {
      const int32_t user = kContextUser.Load(base, context);
      if (user == -1 ||
          ppc::Call(ctx, base, sub_825AEB48, static_cast<uint32_t>(user)).u32() == 0) {
        kRequestCode.Store(base, r, kErrorNoUser);
        SetStep(base, r, kStepFailed);
        break;
      }
      for (uint32_t o = 0; o < 28; o += 4) StoreU32(base, context + kSelectorOverlapped + o, 0);
      kChosenDevice.Store(base, context, 0);
      const uint32_t flags = (kSelectorFlag200.Load(base, context) ? 0x200u : 0u) |
                             (LoadU8(base, r + 56) ? 0x100u : 0u);
      const uint32_t shown =
          ppc::Call(ctx, base, sub_825AF690, static_cast<uint32_t>(user), kSavedGame, flags,
                    LoadU64(base, r + 48) * 4096, context + kChosenDevice.offset,
                    context + kSelectorOverlapped)
              .u32();
      if (shown == kPending) {
        SetStep(base, r, kStepPoll);
      } else {
        kRequestCode.Store(base, r, kErrorFailed);
        SetStep(base, r, kStepFailed);
      }
      break;
    }
    case kStepPoll: {
      const uint32_t poll = ppc::Call(ctx, base, sub_82097140, context.address()).u32();
      if (poll == 0) {
        kRequestStatus.Store(base, r, kStatusDone);
        kRequestCode.Store(base, r, 0);
        SetStep(base, r, kStepFinish);
      } else if (poll == 14) {
        kRequestCode.Store(base, r, kErrorCancelled);
        SetStep(base, r, kStepFailed);
      } else if (poll != 15) {
        kRequestCode.Store(base, r, kErrorFailed);
        SetStep(base, r, kStepFailed);
      }
      break;
    }
    case kStepFailed:
      kRequestStatus.Store(base, r, kStatusFailed);
      SetStep(base, r, kStepFinish);
      break;
    case kStepFinish:
      if (kRequestReport.Load(base, r)) {
        kResultKind.Store(base, kResult, kResultSelected);
        kResultStatus.Store(base, kResult, kRequestStatus.Load(base, r));
        kResultCode.Store(base, kResult, kRequestCode.Load(base, r));
      }
      RemoveFromQueue(ctx, base, r);
      break;
    default:
      break;
  }
}
