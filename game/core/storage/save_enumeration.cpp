// Save enumeration and file search on the worker thread: the saves of the selected device one
// at a time into the context's content data, and the files of a save that match a pattern into
// the caller's `FileInfo`.
#include "game/core/storage/save_names.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kSearchPrefix = 0x8207BE7C;  // 10 bytes
constexpr uint32_t kRootOpen = 0x8207BE88, kRootNoMatch = 0x8207BE90, kRootSearchEnd = 0x8207BEA0;
constexpr uint32_t kFolderSearchFormat = 0x8207BE98;
constexpr uint32_t kPathSize = 1024;
constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kNoHandle = 0xFFFFFFFF;
constexpr uint32_t kFound = 11, kNoMore = 12;

// The platform's find-data record: times high word first, the size, the name at +44.
constexpr uint32_t kFindCreation = 4, kFindAccess = 12, kFindWrite = 20, kFindSizeLow = 32,
                   kFindName = 44;

int32_t SignedInUser(PPCContext& ctx, uint8_t* base, ContextRef context) {
  const int32_t user = kContextUser.Load(base, context);
  if (user == -1 || ppc::Call(ctx, base, sub_825AEB48, static_cast<uint32_t>(user)).u32() == 0) {
    return -1;
  }
  return user;
}

}  // namespace

// The caller's `FileInfo` from the find-data record.
void storage_service::FillFileInfo(uint8_t* base, ContextRef context, uint32_t info) {
  const uint32_t find = context + kFindData;
  StoreU32(base, info, find + kFindName);
  StoreU32(base, info + 4, LoadU32(base, find + kFindSizeLow));
  CopyWords(base, info + 8, find + kFindCreation, 2);
  CopyWords(base, info + 16, find + kFindWrite, 2);
  CopyWords(base, info + 24, find + kFindAccess, 2);
  StoreU32(base, info + 32, kContentDataDevice.Load(base, context));
}

// Ends a file search that is still running, with the save it opened.
void storage_service::EndFileSearch(PPCContext& ctx, uint8_t* base, ContextRef context) {
  if (kSearchHandle.Load(base, context) == kNoHandle) return;
  ppc::Call(ctx, base, sub_825AED30, kSearchHandle.Load(base, context));
  kSearchHandle.Store(base, context, kNoHandle);
  ppc::Call(ctx, base, sub_825AF190, kRootSearchEnd, 0u);
}

namespace {

uint32_t CloseEnumeration(PPCContext& ctx, uint8_t* base, ContextRef context) {
  const uint32_t result =
      ppc::Call(ctx, base, sub_825AED30, kEnumHandle.Load(base, context)).u32() != 0 ? kNoMore : 1;
  kEnumHandle.Store(base, context, kNoHandle);
  return result;
}

// One save into the content data: whether the call succeeded, and the items it gave.
bool NextItem(PPCContext& ctx, uint8_t* base, ContextRef context, uint32_t* count) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t count_out = frame.local();
  StoreU32(base, count_out, 0);
  const bool ok = ppc::Call(ctx, base, sub_825AE950, kEnumHandle.Load(base, context),
                            context + kContentData, 308u, count_out, 0u)
                      .u32() == 0;
  *count = LoadU32(base, count_out);
  return ok;
}

}  // namespace

// Start the save enumeration of the selected device: (ignored, display-name cell).
PPC_FUNC_IMPL(__imp__sub_82096F50) {
  const uint32_t cell = ctx.r4.u32;
  const ContextRef context = Context(base);
  const int32_t user = SignedInUser(ctx, base, context);
  if (user == -1) {
    ctx.r3.u64 = kOutcomeNoUser;
    return;
  }
  kEnumNameCell.Store(base, context, cell);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_out = frame.local();
  if (ppc::Call(ctx, base, sub_825AF1A8, static_cast<uint32_t>(user),
                LoadU32(base, context + kSelectedDevice), kSavedGame, 0u, 1u, size_out,
                context + kEnumHandle.offset)
          .u32() != 0) {
    kEnumHandle.Store(base, context, kNoHandle);
    ctx.r3.u64 = kOutcomeFailed;
    return;
  }
  uint32_t count = 0;
  if (NextItem(ctx, base, context, &count) && count >= 1) {
    StoreU32(base, cell, context + kContentDataName);
    ctx.r3.u64 = kFound;
    return;
  }
  ctx.r3.u64 = CloseEnumeration(ctx, base, context);
}

// Next save: (ignored).
PPC_FUNC_IMPL(__imp__sub_82097048) {
  const ContextRef context = Context(base);
  for (uint32_t i = 0; i < 256; i += 4) StoreU32(base, context + kContentDataName + i, 0);
  uint32_t count = 0;
  if (NextItem(ctx, base, context, &count)) {
    StoreU32(base, kEnumNameCell.Load(base, context), context + kContentDataName);
    ctx.r3.u64 = kFound;
    return;
  }
  ctx.r3.u64 = CloseEnumeration(ctx, base, context);
}

// End the save enumeration: 0 when a running one was closed.
PPC_FUNC_IMPL(__imp__sub_820970D8) {
  const ContextRef context = Context(base);
  uint32_t result = 1;
  if (kEnumHandle.Load(base, context) != kNoHandle) {
    result = ppc::Call(ctx, base, sub_825AED30, kEnumHandle.Load(base, context)).u32() != 0 ? 0 : 1;
  }
  kEnumHandle.Store(base, context, kNoHandle);
  ctx.r3.u64 = result;
}

// Open the save the content data describes and find its first file matching a pattern:
// (context, pattern, `FileInfo`). Also tells whether the user created the save.
PPC_FUNC_IMPL(__imp__sub_82096B70) {
  const ContextRef context(ctx.r3.u32);
  const uint32_t pattern = ctx.r4.u32;
  const uint32_t info = ctx.r5.u32;
  const int32_t user = SignedInUser(ctx, base, context);
  if (user == -1) {
    ctx.r3.u64 = kOutcomeNoUser;
    return;
  }
  kSearchInfo.Store(base, context, info);
  ppc::GuestStackFrame frame(ctx, base, kPathSize + 16);
  const uint32_t path = frame.local(), answer = frame.local(kPathSize);
  for (uint32_t i = 0; i < kPathSize; i += 4) StoreU32(base, path + i, 0);
  ppc::Call(ctx, base, sub_8259D3A0, path, kSearchPrefix, 10u);
  const uint32_t error = ppc::Call(ctx, base, sub_825AF168, static_cast<uint32_t>(user), kRootOpen,
                                   context + kContentData, kOpenExisting, 0u, 0u, 0u)
                             .u32();
  StoreU32(base, info + 32, kContentDataDevice.Load(base, context));
  if (error != 0) {
    switch (error) {
      case 1167:
      case 1627:
      case 1110:
      case 1617:
        ctx.r3.u64 = kOutcomeDeviceGone;
        break;
      case 1392:
        ctx.r3.u64 = kOutcomeCorrupt;
        break;
      default:
        ctx.r3.u64 = kOutcomeFailed;
    }
    return;
  }
  uint32_t result = kFound;
  if (pattern != 0) {
    uint32_t at = 0;
    while (at < kPathSize - 1 && LoadU8(base, path + at)) ++at;
    CopyNarrowName(base, path + at, pattern, kPathSize - at);
    const uint32_t handle = ppc::Call(ctx, base, sub_825B3EC0, path, context + kFindData).u32();
    kSearchHandle.Store(base, context, handle);
    if (handle == kNoHandle) {
      ppc::Call(ctx, base, sub_825AF190, kRootNoMatch, 0u);
      result = kNoMore;
    } else {
      FillFileInfo(base, context, info);
    }
  }
  StoreU8(base, info + 44, 0);
  StoreU32(base, answer, 0);
  if (ppc::Call(ctx, base, sub_825AF1A0, static_cast<uint32_t>(user), context + kContentData,
                answer, 0u, 0u)
              .u32() == 0 &&
      LoadU32(base, answer) == 1) {
    StoreU8(base, info + 44, 1);
  }
  ctx.r3.u64 = result;
}

// Find the first file matching a pattern in a directory-root save: (ignored, display name,
// pattern, `FileInfo`).
PPC_FUNC_IMPL(__imp__sub_82096D80) {
  ppc::ArgReader args(ctx, base);
  args.u32();
  const uint32_t display_name = args.u32(), pattern = args.u32(), info = args.u32();
  const ContextRef context = Context(base);
  kSearchInfo.Store(base, context, info);
  ppc::GuestStackFrame frame(ctx, base, kPathSize + kEscapedNameSize);
  const uint32_t path = frame.local(), escaped = frame.local(kPathSize);
  for (uint32_t i = 0; i < kEscapedNameSize; i += 4) StoreU32(base, escaped + i, 0);
  EscapeSaveName(ctx, base, escaped, display_name, kEscapedNameSize);
  ppc::Call(ctx, base, sub_8259D1B0, path, kFolderSearchFormat, kRootPath.Load(base, context),
            escaped, pattern);
  const uint32_t handle = ppc::Call(ctx, base, sub_825B3EC0, path, context + kFindData).u32();
  kSearchHandle.Store(base, context, handle);
  if (handle == kNoHandle) {
    ctx.r3.u64 = kNoMore;
    return;
  }
  FillFileInfo(base, context, info);
  ctx.r3.u64 = kFound;
}

// Next file of the running search: (ignored). At the end the search and the save are closed.
PPC_FUNC_IMPL(__imp__sub_82096E70) {
  const ContextRef context = Context(base);
  if (ppc::Call(ctx, base, sub_825B4088, kSearchHandle.Load(base, context), context + kFindData)
          .u32() != 0) {
    FillFileInfo(base, context, kSearchInfo.Load(base, context));
    ctx.r3.u64 = kFound;
    return;
  }
  const uint32_t result =
      ppc::Call(ctx, base, sub_825AED30, kSearchHandle.Load(base, context)).u32() != 0 ? kNoMore
                                                                                       : 1;
  kSearchHandle.Store(base, context, kNoHandle);
  ppc::Call(ctx, base, sub_825AF190, kRootSearchEnd, 0u);
  ctx.r3.u64 = result;
}
