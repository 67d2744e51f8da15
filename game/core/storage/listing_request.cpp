// The save listing request (kind 10) on the worker: the saves whose escaped display names match
// the request's pattern are reported one per pass, each with the information of a file of the
// save, and the end tells whether anything matched.
#include "game/core/storage/request_steps.h"
#include "game/core/storage/save_names.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kListing{0x826B0AE0};
constexpr uint32_t kNameCell = 0x82D41168, kCleared = 0x82D4116C;
constexpr uint32_t kItem = 0x826B06C0;  // 156 bytes of result words, then the name field
constexpr uint32_t kItemName = kItem + 0x9C, kItemNameSize = 260;
constexpr uint32_t kPattern = 0x34, kMatches = 0x48;
constexpr uint32_t kFound = 11;

enum State : uint32_t { kStart = 0, kList = 12, kFinish = 126 };

void ZeroWords(uint8_t* base, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, at + 4 * i, 0);
}

}  // namespace

// Kind 10: one step per pass.
PPC_FUNC_IMPL(__imp__sub_8209DA98) {
  if (LoadU8(base, kGateEnable) && !GatePasses(base)) return;
  const ContextRef context = Context(base);
  uint32_t state = kRequestStep.Load(base, kListing);
  if (state == kStart) {
    StoreU8(base, kListing + 0x30, 0);
    kRequestStatus.Store(base, kListing, kStatusDone);
    kRequestCode.Store(base, kListing, kCodeNone);
    StoreU32(base, kListing + kMatches, 0);
    kRequestStep.Store(base, kListing, kList);
    kRequestScratch.Store(base, kListing, 0);
    state = kList;
  }
  if (state == kList) {
    uint32_t r;
    const uint32_t sub_step = kRequestScratch.Load(base, kListing);
    if (sub_step == 0) {
      StoreU32(base, kNameCell, 0);
      StoreU32(base, kCleared, 0);
      r = ppc::Call(ctx, base, sub_82096F50, context.address(), kNameCell).u32();
    } else if (sub_step == 11) {
      r = ppc::Call(ctx, base, sub_82097048, context.address()).u32();
    } else {
      return;
    }
    if (r != kFound) {
      kRequestCode.Store(base, kListing, kErrorNotFound);
      kRequestStep.Store(base, kListing, kFinish);
      kRequestScratch.Store(base, kListing, 0);
      return;
    }
    ppc::GuestStackFrame frame(ctx, base, 2 * kItemNameSize + 48);
    const uint32_t escaped = frame.local(), pattern = frame.local(kItemNameSize),
                   info = frame.local(2 * kItemNameSize);
    ZeroWords(base, escaped, kItemNameSize / 4);
    ZeroWords(base, pattern, kItemNameSize / 4);
    ZeroWords(base, info, 12);
    EscapeSaveName(ctx, base, escaped, LoadU32(base, kNameCell), kItemNameSize);
    CopyNarrowName(base, pattern, LoadU32(base, kListing + kPattern), kItemNameSize);
    kRequestScratch.Store(base, kListing, 11);
    if (ppc::Call(ctx, base, sub_820909E0, escaped, pattern).u32() == 0) return;

    StoreU32(base, kListing + kMatches, LoadU32(base, kListing + kMatches) + 1);
    ZeroWords(base, kItem, kResultWords);
    ZeroWords(base, kItemName, kItemNameSize / 4);
    StoreU32(base, kItem + 4, 28);
    StoreU32(base, kItem + 8, 0);
    StoreU32(base, kItem + 0x0C, 10);
    bool read = false;
    if (kContextUser.Load(base, context) != -1 &&
        ppc::Call(ctx, base, sub_82096B70, context.address(), escaped, info).u32() == kFound) {
      if (ppc::Call(ctx, base, sub_82096E70, context.address()).u32() == kFound) {
        EndFileSearch(ctx, base, context);  // a second file: the search ends here
      }
      read = true;
    }
    if (read) {
      StoreU32(base, kItem + 0x0C, 0);
      StoreU32(base, kItem + 0x58, LoadU32(base, info + 4));
      CopyWords(base, kItem + 0x5C, info + 8, 6);
      CopyWords(base, kItem + 0x74, info + 0x20, 3);
      StoreU8(base, kItem + 0x80, LoadU8(base, info + 0x2C));
    } else {
      CopyWords(base, kItem + 0x74, info + 0x20, 3);
      StoreU32(base, kItem + 0x58, 0);
    }
    CopyNarrowName(base, kItemName, escaped, kItemNameSize);
    StoreU32(base, kItem + 0x54, kItemName);
    CopyWords(base, kResult + 4, kItem + 4, kResultWords - 1);
    return;
  }
  if (state == kFinish) {
    if (kRequestStatus.Load(base, kListing) == kStatusDone) {
      kRequestCode.Store(base, kListing, LoadU32(base, kListing + kMatches) == 0 ? 9 : 0);
    }
    kResultKind.Store(base, kResult, 8);
    kResultStatus.Store(base, kResult, kRequestStatus.Load(base, kListing));
    kResultCode.Store(base, kResult, kRequestCode.Load(base, kListing));
    RemoveFromQueue(ctx, base, kListing);
  }
}
