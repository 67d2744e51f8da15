// The save scan (kind 29) on the worker: the first save whose display name matches a pattern is
// opened and its files matching a file pattern are reported one per pass; a name pattern that
// starts with a separator lists the saves themselves.
#include "game/core/storage/request_steps.h"
#include "game/core/storage/save_names.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kScan{0x826B0DC0};
constexpr uint32_t kItem = 0x826B06C0;
constexpr uint32_t kItemName = kItem + 156, kItemNameSize = 260;
constexpr uint32_t kSaveListName = 0x8207BE04;  // UTF-16: the name pattern that lists saves
constexpr uint32_t kFolderListFormat = 0x8207BEA8;
constexpr uint32_t kNamePattern = 44, kFilePattern = 116, kCount = 156;
constexpr uint32_t kFound = 11, kNoMore = 12;
constexpr uint32_t kCompareSize = 32;
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

void ZeroWords(uint8_t* base, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, at + 4 * i, 0);
}

// The next file of the running search of a directory-root save.
uint32_t NextFolderFile(PPCContext& ctx, uint8_t* base, ContextRef context) {
  if (ppc::Call(ctx, base, sub_825B4088, kSearchHandle.Load(base, context), context + kFindData)
          .u32() != 0) {
    FillFileInfo(base, context, kSearchInfo.Load(base, context));
    return kFound;
  }
  ppc::Call(ctx, base, sub_825AED30, kSearchHandle.Load(base, context));
  kSearchHandle.Store(base, context, kNoHandle);
  return kNoMore;
}

}  // namespace

// Next item: (device id, device kind, third word, name pattern, file pattern, first) -> the item.
PPC_FUNC_IMPL(__imp__sub_82099928) {
  ppc::ArgReader args(ctx, base);
  const uint32_t device[3] = {args.u32(), args.u32(), args.u32()};
  const uint32_t name_pattern = args.u32(), file_pattern = args.u32();
  const bool first = args.u8() != 0;
  const ContextRef context = Context(base);
  ZeroWords(base, kItem, kResultWords);
  ZeroWords(base, kItemName, kItemNameSize / 4);
  kResultKind.Store(base, ResultRef(kItem), 28);
  StoreU32(base, kItem + 12, 10);

  const uint16_t lead = LoadU16(base, name_pattern);
  const bool save_list = lead == '\\' || lead == '/' ||
                         ppc::Call(ctx, base, sub_825A11B0, name_pattern, kSaveListName).u32() == 0;
  const uint32_t kind = device[1];
  ppc::GuestStackFrame frame(ctx, base, 48 + 1024 + kEscapedNameSize);
  const uint32_t info = frame.local(), path = frame.local(48), escaped = frame.local(48 + 1024);
  ZeroWords(base, info, 12);
  uint32_t outcome = 0;
  // A running search fills this call's `FileInfo`, not the one of the call that started it.
  if (!first) kSearchInfo.Store(base, context, info);
  if (!save_list) {
    if (kind == kDirectoryRoot) {
      outcome = first ? ppc::Call(ctx, base, sub_82096D80, context.address(), name_pattern,
                                  file_pattern, info)
                            .u32()
                      : NextFolderFile(ctx, base, context);
    } else if (kind <= kReadOnlyRoot2) {
      if (!first) {
        outcome = ppc::Call(ctx, base, sub_82096E70, context.address()).u32();
      } else if (kContextUser.Load(base, context) == -1) {
        outcome = kOutcomeNoUser;
      } else {
        outcome = ppc::Call(ctx, base, sub_82096B70, context.address(), file_pattern, info).u32();
      }
    }
  } else {
    if (kind != kDirectoryRoot) {
      kResultKind.Store(base, ResultRef(kItem), 33);
      if (kind <= kReadOnlyRoot2) {
        // The enumeration's cell is the item record's first word, which no result carries.
        outcome = first ? ppc::Call(ctx, base, sub_82096F50, context.address(), kItem).u32()
                        : ppc::Call(ctx, base, sub_82097048, context.address()).u32();
      }
    } else {
      ZeroWords(base, context + kFindData + 44, 65);
      if (first) {
        ZeroWords(base, escaped, kEscapedNameSize / 4);
        EscapeSaveName(ctx, base, escaped, file_pattern, kEscapedNameSize);
        ppc::Call(ctx, base, sub_8259D1B0, path, kFolderListFormat, kRootPath.Load(base, context),
                  escaped);
        const uint32_t handle = ppc::Call(ctx, base, sub_825B3EC0, path, context + kFindData).u32();
        kSearchHandle.Store(base, context, handle);
        outcome = handle == kNoHandle ? kNoMore : kFound;
      } else if (ppc::Call(ctx, base, sub_825B4088, kSearchHandle.Load(base, context),
                           context + kFindData)
                     .u32() != 0) {
        outcome = kFound;
      } else {
        ppc::Call(ctx, base, sub_825AED30, kSearchHandle.Load(base, context));
        kSearchHandle.Store(base, context, kNoHandle);
        outcome = kNoMore;
      }
    }
  }
  if (outcome == kFound) {
    StoreU32(base, kItem + 12, 0);
    if (!save_list) {
      const uint32_t from =
          kind == kDirectoryRoot && !first ? kSearchInfo.Load(base, context) : info;
      const uint32_t source =
          kind == kDirectoryRoot || first ? from : kSearchInfo.Load(base, context);
      StoreU32(base, kItem + 88, LoadU32(base, source + 4));
      CopyWords(base, kItem + 92, source + 8, 6);
      CopyNarrowName(base, kItemName, LoadU32(base, source), kItemNameSize);
    } else if (kind == kDirectoryRoot) {
      CopyNarrowName(base, kItemName, context + kFindData + 44, kItemNameSize);
    } else {
      CopyWideName(base, kItemName, context + kContentDataName, kItemNameSize / 2);
    }
    StoreU32(base, kItem + 84, kItemName);
  }
  const uint32_t triple = frame.local(48 + 1024 + kEscapedNameSize - 16);
  for (uint32_t i = 0; i < 3; ++i) StoreU32(base, triple + 4 * i, device[i]);
  if (ppc::Call(ctx, base, sub_82095F70, triple).u32() == 1) {
    StoreU32(base, kItem + 8, 1);
    StoreU32(base, kItem + 12, 1);
  } else {
    StoreU32(base, kItem + 8, 0);
  }
  ctx.r3.u64 = kItem;
}

namespace {

uint32_t NextItem(PPCContext& ctx, uint8_t* base, bool first) {
  const uint32_t d = kScan + kRequestDevice;
  ppc::Call(ctx, base, sub_82099928, LoadU32(base, d), LoadU32(base, d + 4), LoadU32(base, d + 8),
            kScan + kNamePattern, kScan + kFilePattern, first ? 1u : 0u);
  return LoadU32(base, kItem + 12);
}

void Produced(uint8_t* base) {
  StoreU32(base, kScan + kCount, LoadU32(base, kScan + kCount) + 1);
  if (kRequestReport.Load(base, kScan)) CopyWords(base, kResult + 4, kItem + 4, kResultWords - 1);
}

void Go(uint8_t* base, uint32_t step) {
  kRequestStep.Store(base, kScan, step);
  kRequestScratch.Store(base, kScan, 0);
}

}  // namespace

// Kind 29: one step per pass.
PPC_FUNC_IMPL(__imp__sub_82099418) {
  const ContextRef context = Context(base);
  uint32_t step = kRequestStep.Load(base, kScan);
  if (step == 0) {
    Go(base, 10);
    step = 10;
  }
  if (step == 10) {
    ppc::GuestStackFrame frame(ctx, base, 16 + 2 * kCompareSize);
    const uint32_t cell = frame.local(), name = frame.local(16),
                   pattern = frame.local(16 + kCompareSize);
    uint32_t r = ppc::Call(ctx, base, sub_82096F50, context.address(), cell).u32();
    while (r == kFound) {
      ZeroWords(base, name, kCompareSize / 4);
      ZeroWords(base, pattern, kCompareSize / 4);
      EscapeSaveName(ctx, base, name, LoadU32(base, cell), kCompareSize);
      EscapeSaveName(ctx, base, pattern, kScan + kNamePattern, kCompareSize);
      if (ppc::Call(ctx, base, sub_820909E0, name, pattern).u32() != 0) {
        if (NextItem(ctx, base, true) == 10) {
          Go(base, 126);
        } else {
          Produced(base);
          Go(base, 11);
        }
        return;
      }
      r = ppc::Call(ctx, base, sub_82097048, context.address()).u32();
    }
    Go(base, 126);
    return;
  }
  if (step == 11) {
    if (NextItem(ctx, base, false) == 10) {
      Go(base, 126);
    } else {
      Produced(base);
    }
    return;
  }
  if (step == 126) {
    ppc::Call(ctx, base, sub_820970D8, context.address());
    kRequestStatus.Store(base, kScan, kStatusDone);
    kRequestCode.Store(base, kScan, LoadU32(base, kScan + kCount) < 1 ? 10 : 0);
    if (kRequestReport.Load(base, kScan)) {
      kResultKind.Store(base, kResult, 14);
      kResultStatus.Store(base, kResult, 0);
      kResultCode.Store(base, kResult, kRequestCode.Load(base, kScan));
    }
    RemoveFromQueue(ctx, base, kScan);
  }
}
