// The system library's directory routines: new folder, folder and file removal, file attributes,
// and the directory search with its find-data record.
#include <string>

#include "guest_path.h"
#include "kernel_handles.h"
#include "rex/filesystem/file.h"
#include "rex/kernel/last_error.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;
using filesystem::FindEntry;
using filesystem::XFileSearch;
using kernel::SetLastError;

namespace {

// The find-data record (320 bytes). Times are 64-bit counts of 100 ns since 1601, high word
// first; the name is an 8-bit text of at most 259 bytes with its terminator.
constexpr uint32_t kFindDataSize = 320;
constexpr uint32_t kFindAttributes = 0;
constexpr uint32_t kFindCreationTime = 4;
constexpr uint32_t kFindAccessTime = 12;
constexpr uint32_t kFindWriteTime = 20;
constexpr uint32_t kFindSizeHigh = 28;
constexpr uint32_t kFindSizeLow = 32;
constexpr uint32_t kFindName = 44;  // 260 bytes; a 14-byte short name follows, left empty

constexpr uint32_t kFailedHandle = 0xFFFFFFFF;

void Fail(PPCContext& ctx, uint32_t error, uint32_t result = 0) {
  SetLastError(error);
  ctx.r3.u64 = result;
}

void FillFindData(uint8_t* base, uint32_t record, const FindEntry& entry) {
  for (uint32_t i = 0; i < kFindDataSize; ++i) StoreU8(base, record + i, 0);
  StoreU32(base, record + kFindAttributes, entry.attributes);
  StoreU64(base, record + kFindCreationTime, entry.creation_time);
  StoreU64(base, record + kFindAccessTime, entry.access_time);
  StoreU64(base, record + kFindWriteTime, entry.write_time);
  StoreU32(base, record + kFindSizeHigh, uint32_t(entry.size >> 32));
  StoreU32(base, record + kFindSizeLow, uint32_t(entry.size));
  for (size_t i = 0; i < entry.name.size(); ++i) {
    StoreU8(base, record + kFindName + uint32_t(i), uint8_t(entry.name[i]));
  }
}

// A routine of one path (r3) answering non-zero on success, the last error set on failure.
template <typename Operation>
void OnPath(PPCContext& ctx, uint8_t* base, Operation operation) {
  std::string path;
  uint32_t error = sdk::system::ReadGuestPath(base, ctx.r3.u32, &path);
  if (!error) error = operation(path);
  if (error) return Fail(ctx, error);
  ctx.r3.u64 = 1;
}

}  // namespace

// New folder: r3 = path, r4 = security attributes (unused). 183 when it is already there.
PPC_FUNC_IMPL(__imp__sub_825B3E30) { OnPath(ctx, base, filesystem::CreateDirectory); }

// Remove an empty folder: r3 = path. 3 when it is not there.
PPC_FUNC_IMPL(__imp__sub_825B3F50) { OnPath(ctx, base, filesystem::RemoveDirectory); }

// Delete a file: r3 = path. 2 when it is not there.
PPC_FUNC_IMPL(__imp__sub_825B40E0) { OnPath(ctx, base, filesystem::DeleteFile); }

// File attributes: r3 = path, r4 = attributes. Succeeds for an existing file or folder on a
// writable device; the attributes are not kept.
PPC_FUNC_IMPL(__imp__sub_825B3FA8) {
  const uint32_t attributes = ctx.r4.u32;
  OnPath(ctx, base,
         [&](const std::string& path) { return filesystem::SetFileAttributes(path, attributes); });
}

// First entry of a directory search: r3 = "device:\folder\pattern" ('*' and '?' wildcards),
// r4 = find-data record. Answers the search's handle with the first entry in the record, or -1
// with last error 2 (nothing matches) or 3 (no such folder).
PPC_FUNC_IMPL(__imp__sub_825B3EC0) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t pattern_address = args.u32();
  const uint32_t record = args.u32();
  std::string pattern;
  if (const uint32_t error = sdk::system::ReadGuestPath(base, pattern_address, &pattern)) {
    return Fail(ctx, error, kFailedHandle);
  }
  if (!sdk::system::GuestRangeValid(record, kFindDataSize)) {
    return Fail(ctx, filesystem::kErrorNoAccess, kFailedHandle);
  }
  uint32_t error = 0;
  XFileSearch* search = XFileSearch::Start(pattern, &error);
  if (!search) return Fail(ctx, error, kFailedHandle);
  FindEntry entry;
  search->Next(&entry);
  FillFindData(base, record, entry);
  const uint32_t handle = sdk::system::AddHandle(search);
  ctx.r3.u64 = handle != 0 ? handle : kFailedHandle;
}

// Next entry: r3 = search handle, r4 = find-data record. Non-zero with the entry in the record;
// 0 with last error 18 when none is left.
PPC_FUNC_IMPL(__imp__sub_825B4088) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const uint32_t record = args.u32();
  const auto search = sdk::system::LookupHandle<XFileSearch>(handle);
  if (!search) return Fail(ctx, filesystem::kErrorInvalidHandle);
  if (!sdk::system::GuestRangeValid(record, kFindDataSize)) {
    return Fail(ctx, filesystem::kErrorNoAccess);
  }
  FindEntry entry;
  if (!search->Next(&entry)) return Fail(ctx, filesystem::kErrorNoMoreFiles);
  FillFindData(base, record, entry);
  ctx.r3.u64 = 1;
}
