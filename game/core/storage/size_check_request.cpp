// The device and existing-save size check (kind 34), a sub-request of the save target request:
// it makes sure a device is chosen, finds the existing save of the wanted name, adds up the
// space its own files occupy and compares it with the space the new save needs.
#include "game/core/storage/request_steps.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kCheck{0x826B0BBC};
constexpr RequestRef kSelect{0x826B0E60};  // kind 30
constexpr uint32_t kPattern = 0x8207BDD8;
constexpr uint32_t kSkipped[2] = {0x8207BDDC, 0x8207BDE0};
constexpr uint32_t kCounted[2] = {0x8207BDE4, 0x8207BDF4};
constexpr uint32_t kFactor = 0x8207C1D8;

// Record fields.
constexpr uint32_t kMainFile = 0x34, kWantedCell = 0x3C, kNeeded = 0x48, kParentKind = 0x4C,
                   kEnumCell = 0x50, kWanted = 0x54, kFileInfo = 0x58, kLastResult = 0x88,
                   kFileName = 0x8C, kFileSpace = 0x90, kSaveSpace = 0x94, kFilesCounted = 0x98,
                   kShortfall = 0x9C, kShortfallShown = 0xA0, kCurrentName = 0xA4, kWalking = 0xEC,
                   kMainFound = 0xED, kFirstCall = 0xEE;
constexpr uint32_t kNameUnits = 35;

enum State : uint32_t { kStart = 0, kFind = 6, kWalk = 12, kSelectDevice = 24, kFinal = 126 };

uint32_t Word(const uint8_t* base, uint32_t offset) { return LoadU32(base, kCheck + offset); }
void SetWord(uint8_t* base, uint32_t offset, uint32_t value) {
  StoreU32(base, kCheck + offset, value);
}
uint32_t SubStep(const uint8_t* base) { return kRequestScratch.Load(base, kCheck); }
void Go(uint8_t* base, uint32_t state, uint32_t sub_step = 0) {
  kRequestStep.Store(base, kCheck, state);
  kRequestScratch.Store(base, kCheck, sub_step);
}
void SubGo(uint8_t* base, uint32_t sub_step) { kRequestScratch.Store(base, kCheck, sub_step); }
void Fail(uint8_t* base, int32_t code) {
  kRequestStatus.Store(base, kCheck, kStatusFailed);
  kRequestCode.Store(base, kCheck, code);
}

// The space a file of `size` bytes takes on a device.
uint32_t Space(const uint8_t* base, uint32_t size) {
  const uint32_t blocks = (size + 4095) >> 12;
  const uint32_t overhead = blocks <= 168 ? 56 : 8 * ((4 * blocks + 4) / 680 + 8);
  const uint32_t total = overhead + 4 * blocks;
  const double space = static_cast<double>(total * 1024 + 4095) * LoadF64(base, kFactor);
  return static_cast<uint32_t>(ppc::TruncToS64(space));
}

bool NameIs(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t other) {
  return ppc::Call(ctx, base, sub_8259CCE0, name, other).u32() == 0;
}

void Evaluate(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = Word(base, kLastResult);
  if (r == kOutcomeDeviceGone || r == kOutcomeNoUser) {
    Fail(base, kErrorDeviceMissing);
    Go(base, kFinal);
    return;
  }
  // A failed search ends the walk like its end: walking it again would find nothing new.
  if (r == 12 || r == kOutcomeFailed) {
    if (Word(base, kParentKind) == 1) {
      kRequestStep.Store(base, kCheck, 1);
    } else {
      Go(base, kFinal);
    }
    return;
  }
  const uint32_t name = Word(base, kFileInfo);
  SetWord(base, kFileName, name);
  SetWord(base, kFileSpace, Space(base, Word(base, kFileInfo + 4)));
  if (NameIs(ctx, base, name, kSkipped[0]) || NameIs(ctx, base, name, kSkipped[1])) {
    SubGo(base, 11);
  } else if (NameIs(ctx, base, name, Word(base, kMainFile))) {
    StoreU8(base, kCheck + kMainFound, 1);
    SubGo(base, 108);
  } else if (NameIs(ctx, base, name, kCounted[0]) || NameIs(ctx, base, name, kCounted[1])) {
    SubGo(base, 108);
  } else if (kRequestReport.Load(base, kCheck)) {
    for (uint32_t i = 0; i < kResultWords; ++i) StoreU32(base, kResult + 4 * i, 0);
    kResultKind.Store(base, kResult, 26);
    StoreU32(base, kResult + 0x54, name);
    StoreU32(base, kResult + 0x58, Word(base, kFileSpace));
    CopyWords(base, kResult + 0x5C, kCheck + 0x60, 6);
    ClearReply(base);
    SubGo(base, 5);
  } else {
    SubGo(base, 11);
  }
}

}  // namespace

// Kind 34: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209CF08) {
  const ContextRef context = Context(base);
  switch (kRequestStep.Load(base, kCheck)) {
    case kStart:
      kRequestStatus.Store(base, kCheck, kStatusQueued);
      kRequestCode.Store(base, kCheck, kCodeNone);
      SetWord(base, kSaveSpace, 0);
      SetWord(base, kShortfall, 0);
      SetWord(base, kShortfallShown, 0);
      StoreU8(base, kCheck + kWalking, 0);
      StoreU8(base, kCheck + kMainFound, 0);
      StoreU8(base, kCheck + kFirstCall, 1);
      for (uint32_t i = 0; i < 18; ++i) SetWord(base, kCurrentName + 4 * i, 0);
      Go(base, LoadU32(base, kCheck + kRequestDevice) == 0 ? kSelectDevice : kFind);
      SetWord(base, kEnumCell, 18);
      SetWord(base, kWanted, LoadU32(base, Word(base, kWantedCell)));
      break;
    case kSelectDevice:
      if (SubStep(base) == 0) {
        SubGo(base, 1);
        ppc::Call(ctx, base, sub_8209A390, kSelect.address(), kCheck + kRequestDevice,
                  uint64_t{Word(base, kNeeded)}, 0u, 0u);
      } else if (SubStep(base) == 1) {
        const uint32_t t = static_cast<uint32_t>(kRequestCode.Load(base, kSelect));
        if (t > 24) break;
        if (t == 0) {
          CopyWords(base, kCheck + kRequestDevice, context + kSelectedDevice, 3);
          Go(base, kFind);
        } else if (t == 1 || t == 2 || t == 8 || t == 23 || t == 24) {
          Fail(base, static_cast<int32_t>(t));
          RemoveFromQueue(ctx, base, kCheck);
        }
      }
      break;
    case kFind:
      if (SubStep(base) == 0) {
        uint32_t r;
        if (LoadU8(base, kCheck + kFirstCall)) {
          r = ppc::Call(ctx, base, sub_82096F50, context.address(), kCheck + kEnumCell).u32();
          StoreU8(base, kCheck + kFirstCall, 0);
        } else {
          r = ppc::Call(ctx, base, sub_82097048, context.address()).u32();
        }
        SetWord(base, kLastResult, r);
        if (r == 11) {
          for (uint32_t i = 0; i < 18; ++i) SetWord(base, kCurrentName + 4 * i, 0);
          ppc::Call(ctx, base, sub_8259DDC0, kCheck + kCurrentName, Word(base, kEnumCell),
                    kNameUnits);
          StoreU16(base, kCheck + kCurrentName + 2 * kNameUnits, 0);
          if (Word(base, kParentKind) == 1) {
            for (uint32_t i = 0; i < kResultWords; ++i) StoreU32(base, kResult + 4 * i, 0);
            kResultKind.Store(base, kResult, 25);
            StoreU32(base, kResult + 0x98, kCheck + kCurrentName);
            ClearReply(base);
            SubGo(base, 119);
          } else if (ppc::Call(ctx, base, sub_825A11B0, kCheck + kCurrentName,
                               LoadU32(base, Word(base, kWantedCell)))
                         .u32() == 0) {
            ppc::Call(ctx, base, sub_820970D8, context.address());
            Go(base, kWalk);
          }
        } else if (r == kOutcomeDeviceGone || r == kOutcomeNoUser) {
          Fail(base, kErrorDeviceMissing);
          Go(base, kFinal);
        } else {
          Go(base, kFinal);
        }
      } else if (SubStep(base) == 119) {
        if (Reply(base) == 3) {
          Go(base, kWalk);
        } else if (Reply(base) == 4) {
          SubGo(base, 0);
        }
      }
      break;
    case kWalk:
      switch (SubStep(base)) {
        case 0:
          SetWord(base, kSaveSpace, Word(base, kSaveSpace) + 1);
          StoreU8(base, kCheck + kWalking, 1);
          SubGo(base, 10);
          [[fallthrough]];
        case 10:
          if (kContextUser.Load(base, context) == -1) {
            SetWord(base, kLastResult, kOutcomeNoUser);
          } else {
            SetWord(
                base, kLastResult,
                ppc::Call(ctx, base, sub_82096B70, context.address(), kPattern, kCheck + kFileInfo)
                    .u32());
          }
          SubGo(base, 13);
          Evaluate(ctx, base);
          break;
        case 11:
          SetWord(base, kLastResult, ppc::Call(ctx, base, sub_82096E70, context.address()).u32());
          SubGo(base, 13);
          break;
        case 13:
          Evaluate(ctx, base);
          break;
        case 108:
          SetWord(base, kSaveSpace, Word(base, kSaveSpace) + Word(base, kFileSpace));
          SetWord(base, kFilesCounted, Word(base, kFilesCounted) + 1);
          SubGo(base, 11);
          break;
        case 5:
          if (Reply(base) == 3) {
            SubGo(base, 108);
          } else if (Reply(base) == 4) {
            SubGo(base, 11);
          }
          break;
        default:
          break;
      }
      break;
    case kFinal: {
      const bool removed = ppc::Call(ctx, base, sub_82095F70, kCheck + kRequestDevice).u32() != 0;
      const uint32_t device = LoadU32(base, kCheck + kRequestDevice);
      if (removed || device == 0 || ppc::Call(ctx, base, sub_825AF1B0, device, 0u).u32() != 0) {
        Fail(base, kErrorDeviceMissing);
      } else {
        kRequestStatus.Store(base, kCheck, kStatusDone);
        if (Word(base, kFilesCounted) != 0 && Word(base, kNeeded) > Word(base, kSaveSpace)) {
          const uint32_t shortfall = Word(base, kNeeded) - Word(base, kSaveSpace);
          SetWord(base, kShortfall, shortfall);
          SetWord(base, kShortfallShown, shortfall);
          kRequestCode.Store(base, kCheck, kErrorCancelled);
        } else {
          kRequestCode.Store(base, kCheck, 0);
        }
      }
      RemoveFromQueue(ctx, base, kCheck);
      break;
    }
    default:
      break;
  }
}
