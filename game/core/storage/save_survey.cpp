// The save destination survey (kind 1) on the worker: every existing save is shown to the game,
// which may mark it; the marked saves' space is credited against the space needed, and a device
// selection asks for what remains.
#include "game/core/storage/request_steps.h"
#include "game/core/storage/save_names.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kSurvey{0x826B08D4};
constexpr RequestRef kSelect{0x826B0E60};  // kind 30
constexpr uint32_t kEscapedName = 0x82D4110C, kEscapedNameBytes = 32;
constexpr uint32_t kNameCell = 0x82D4112C, kCleared = 0x82D41130;
constexpr uint32_t kInfo = 0x82D41134;  // static `FileInfo`
constexpr uint32_t kInfoReady = 0x82D41164;
constexpr uint32_t kCreditFactor = 0x8207C1E0;
constexpr uint32_t kNeeded = 72, kAlwaysAdded = 92, kCredit = 96;
constexpr uint32_t kFound = 11;
constexpr uint32_t kCount = 3, kSkip = 4;

enum Step : uint32_t {
  kStart = 0,
  kNext = 11,
  kShow = 12,
  kDecide = 13,
  kSelectDevice = 124,
  kFinish = 126
};

uint32_t Word(const uint8_t* base, uint32_t offset) { return LoadU32(base, kSurvey + offset); }
void Go(uint8_t* base, uint32_t step) {
  kRequestStep.Store(base, kSurvey, step);
  kRequestScratch.Store(base, kSurvey, 0);
}

void Escape(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < kEscapedNameBytes; i += 4) StoreU32(base, kEscapedName + i, 0);
  EscapeSaveName(ctx, base, kEscapedName, LoadU32(base, kNameCell), kEscapedNameBytes);
}

// What a save of `size` bytes gives back when it is replaced.
uint32_t Credit(const uint8_t* base, uint32_t size) {
  const uint32_t blocks = ((size + 4095) >> 12) & 0xFFFFF;
  const uint32_t t = blocks < 169 ? 4 * blocks + 56 : 4 * blocks + 8 * ((4 * blocks + 4) / 680 + 8);
  const double e = LoadF64(base, kCreditFactor) * static_cast<double>(t + 4095);
  return static_cast<uint32_t>(ppc::TruncToS64(e));
}

}  // namespace

// Kind 1: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209A4A0) {
  const ContextRef context = Context(base);
  if ((LoadU32(base, kInfoReady) & 1) == 0) {
    StoreU32(base, kInfoReady, LoadU32(base, kInfoReady) | 1);
    for (uint32_t o : {32u, 36u, 40u}) StoreU32(base, kInfo + o, 0);
  }
  switch (kRequestStep.Load(base, kSurvey)) {
    case kStart:
      for (uint32_t i = 0; i < 3; ++i) StoreU32(base, context + kSelectedDevice + 4 * i, 0);
      StoreU32(base, kNameCell, 0);
      StoreU32(base, kCleared, 0);
      Go(base, ppc::Call(ctx, base, sub_82096F50, context.address(), kNameCell).u32() == kFound
                   ? kShow
                   : kSelectDevice);
      break;
    case kNext:
      Go(base, ppc::Call(ctx, base, sub_82097048, context.address()).u32() == kFound
                   ? kShow
                   : kSelectDevice);
      break;
    case kShow:
      Escape(ctx, base);
      kResultKind.Store(base, kResult, 25);
      StoreU32(base, kResult + 84, kEscapedName);
      ClearReply(base);
      Go(base, kDecide);
      break;
    case kDecide: {
      const uint32_t decision = Reply(base);
      if (decision == kCount) {
        Escape(ctx, base);
        StoreU32(base, kResult + 84, 0);
        if (kContextUser.Load(base, context) != -1 &&
            ppc::Call(ctx, base, sub_82096B70, context.address(), kEscapedName, kInfo).u32() ==
                kFound) {
          if (ppc::Call(ctx, base, sub_82096E70, context.address()).u32() == kFound) {
            EndFileSearch(ctx, base, context);  // a second file: the search ends here
          }
          StoreU32(base, kResult + 84, LoadU32(base, kInfo));
          StoreU32(base, kSurvey + kCredit,
                   Word(base, kCredit) - Credit(base, LoadU32(base, kInfo + 4)));
        }
      } else if (decision == kSkip) {
        StoreU32(base, kResult + 84, 0);
      }
      kResultKind.Store(base, kResult, 14);
      ClearReply(base);
      Go(base, kNext);
      break;
    }
    case kSelectDevice: {
      const uint32_t needed = Word(base, kNeeded), credit = Word(base, kCredit);
      const uint32_t size = (credit > needed ? 0 : needed - credit) + Word(base, kAlwaysAdded);
      StoreU32(base, kSurvey + kNeeded, size);
      ppc::GuestStackFrame frame(ctx, base, 16);
      const uint32_t none = frame.local();
      for (uint32_t i = 0; i < 3; ++i) StoreU32(base, none + 4 * i, 0);
      ppc::Call(ctx, base, sub_8209A390, kSelect.address(), none, uint64_t{size}, 1u, 0u);
      Go(base, kFinish);
      break;
    }
    case kFinish:
      kResultKind.Store(base, kResult, 1);
      kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kSelect));
      kResultCode.Store(base, kResult, kRequestCode.Load(base, kSelect));
      ClearReply(base);
      RemoveFromQueue(ctx, base, kSurvey);
      break;
    default:
      break;
  }
}
