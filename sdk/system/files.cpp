// The system library's file routines: create or open, read, write, the result of an overlapped
// transfer, the two seeks and the file size, over the runtime's files on the guest's devices.
// Overlapped transfers complete on the calling thread before the routine returns: the record's
// status word, its event and the result routine all show the finished transfer at once.
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "guest_path.h"
#include "kernel_handles.h"
#include "rex/filesystem/file.h"
#include "rex/kernel/last_error.h"
#include "rex/kernel/overlapped.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "rex/system/kernel_state.h"
#include "skarvel_pch.h"

using namespace rex;
using filesystem::IoResult;
using filesystem::XFile;
using kernel::SetLastError;

namespace sdk::system {

uint32_t ReadGuestPath(const uint8_t* base, uint32_t address, std::string* path) {
  if (address == 0) return filesystem::kErrorInvalidParameter;
  const uint64_t room = 0x100000000ull - address;
  const size_t limit = room < kMaxPath ? size_t(room) : kMaxPath;
  const char* text =
      reinterpret_cast<const char*>(GuestToHost(const_cast<uint8_t*>(base), address));
  const size_t length = strnlen(text, limit);
  if (length == limit) return filesystem::kErrorFilenameTooLong;
  path->assign(text, length);
  return 0;
}

bool GuestRangeValid(uint32_t address, uint64_t size) {
  if (size == 0) return true;
  return address != 0 && uint64_t(address) + size <= 0x100000000ull;
}

}  // namespace sdk::system

namespace {

using sdk::system::GuestRangeValid;

// The overlapped record of a file transfer (20 bytes).
struct FileOverlapped {
  be<uint32_t> internal;       // +0: kStatusPending while the transfer runs, then its status
  be<uint32_t> internal_high;  // +4: bytes transferred
  be<uint32_t> offset;         // +8: file offset, low word
  be<uint32_t> offset_high;    // +12: file offset, high word
  be<uint32_t> event;          // +16: event handle set when the transfer ends, or 0
};
static_assert(sizeof(FileOverlapped) == 20);

constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusPending = 0x103;
constexpr uint32_t kStatusEndOfFile = 0xC0000011;
constexpr uint32_t kStatusUnsuccessful = 0xC0000001;
constexpr uint32_t kFailedResult = 0xFFFFFFFF;

// Statuses kept in a record and the error codes they stand for.
struct StatusError {
  uint32_t status;
  uint32_t error;
};
constexpr StatusError kStatusErrors[] = {
    {kStatusEndOfFile, filesystem::kErrorHandleEof},
    {0xC0000022, filesystem::kErrorAccessDenied},
    {0xC000007F, filesystem::kErrorDiskFull},
    {0xC0000185, filesystem::kErrorIoDevice},
    {0xC0000005, filesystem::kErrorNoAccess},
    {0xC000000D, filesystem::kErrorInvalidParameter},
};

uint32_t StatusOf(uint32_t error) {
  for (const StatusError& e : kStatusErrors) {
    if (e.error == error) return e.status;
  }
  return kStatusUnsuccessful;
}

uint32_t ErrorOf(uint32_t status) {
  for (const StatusError& e : kStatusErrors) {
    if (e.status == status) return e.error;
  }
  return filesystem::kErrorGenFailure;
}

bool Failed(uint32_t status) { return status >= 0x80000000; }

rex::system::ObjectRef<rex::system::XEvent> EventOf(uint32_t handle) {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (!kernel || handle == 0) return {};
  return kernel->object_table()->Lookup<rex::system::XEvent>(handle);
}

void Fail(PPCContext& ctx, uint32_t error, uint32_t result = 0) {
  SetLastError(error);
  ctx.r3.u64 = result;
}

// Read and write: r3 = file, r4 = buffer, r5 = count, r6 = address of the count done (or 0),
// r7 = overlapped record (or 0). Non-zero when the transfer succeeded. Without a record the
// transfer starts at the file position; a read there at the end of the file succeeds with 0
// bytes. With a record it starts at the record's offset, and a read at the end of the file
// fails with the end-of-file error, in the record's status as well.
void Transfer(PPCContext& ctx, uint8_t* base, bool write) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const uint32_t buffer = args.u32();
  const uint32_t count = args.u32();
  const uint32_t done_address = args.u32();
  const uint32_t record_address = args.u32();
  if (done_address != 0) {
    if (!GuestRangeValid(done_address, 4)) return Fail(ctx, filesystem::kErrorNoAccess);
    StoreU32(base, done_address, 0);
  }
  const auto file = sdk::system::LookupHandle<XFile>(handle);
  if (!file) return Fail(ctx, filesystem::kErrorInvalidHandle);
  if (!GuestRangeValid(buffer, count) ||
      (record_address != 0 && !GuestRangeValid(record_address, sizeof(FileOverlapped)))) {
    return Fail(ctx, filesystem::kErrorNoAccess);
  }
  void* host = GuestToHost(base, buffer);
  auto run = [&](std::optional<uint64_t> offset) {
    return write ? file->Write(host, count, offset) : file->Read(host, count, offset);
  };

  if (record_address == 0) {
    const IoResult result = run(std::nullopt);
    if (done_address != 0) StoreU32(base, done_address, result.done);
    if (result.error) return Fail(ctx, result.error);
    ctx.r3.u64 = 1;
    return;
  }

  auto& record = *reinterpret_cast<FileOverlapped*>(GuestToHost(base, record_address));
  const uint64_t offset = (uint64_t(record.offset_high) << 32) | record.offset;
  const auto event = EventOf(record.event);
  record.internal = kStatusPending;
  if (event) event->Reset();
  file->BeginTransfer();
  const IoResult result = run(offset);
  const uint32_t status = result.error         ? StatusOf(result.error)
                          : result.end_of_file ? kStatusEndOfFile
                                               : kStatusSuccess;
  record.internal_high = result.done;
  // A poller that sees the status word change must also see the count written before it.
  std::atomic_thread_fence(std::memory_order_release);
  record.internal = status;
  file->EndTransfer();
  if (event) event->Set();
  if (done_address != 0) StoreU32(base, done_address, result.done);
  if (Failed(status)) return Fail(ctx, ErrorOf(status));
  ctx.r3.u64 = 1;
}

}  // namespace

// Create or open: r3 = path, r4 = access, r5 = share mode, r6 = security attributes,
// r7 = creation disposition (1 create new, 2 create always, 3 open existing, 4 open always,
// 5 truncate existing), r8 = flags and attributes (0x40000000 overlapped), r9 = template.
// Answers the file's handle, or -1 with the last error set. The share mode, security
// attributes, template and attributes other than the overlapped flag change nothing.
PPC_FUNC_IMPL(__imp__sub_825AF2F0) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t path_address = args.u32();
  const uint32_t access = args.u32();
  args.u32();  // share mode
  args.u32();  // security attributes
  const uint32_t disposition = args.u32();
  const uint32_t flags = args.u32();
  std::string path;
  if (const uint32_t error = sdk::system::ReadGuestPath(base, path_address, &path)) {
    return Fail(ctx, error, kFailedResult);
  }
  uint32_t error = 0;
  XFile* file = XFile::Open(path, access, disposition, flags, &error);
  if (!file) return Fail(ctx, error, kFailedResult);
  const uint32_t handle = sdk::system::AddHandle(file);
  if (handle == 0) {
    ctx.r3.u64 = kFailedResult;
    return;
  }
  SetLastError(error);
  ctx.r3.u64 = handle;
}

PPC_FUNC_IMPL(__imp__sub_825AF500) { Transfer(ctx, base, false); }

PPC_FUNC_IMPL(__imp__sub_825AF1C8) { Transfer(ctx, base, true); }

// Result of an overlapped transfer: r3 = file, r4 = record, r5 = address of the count done
// (or 0), r6 = wait flag. Non-zero when the transfer succeeded. While it runs: without the
// flag, 0 with last error 996; with it, waits for the record's event (for the file when the
// record has none) and answers as above.
PPC_FUNC_IMPL(__imp__sub_825AF7E0) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const uint32_t record_address = args.u32();
  const uint32_t done_address = args.u32();
  const bool wait = args.u32() != 0;
  if (!GuestRangeValid(record_address, sizeof(FileOverlapped)) ||
      (done_address != 0 && !GuestRangeValid(done_address, 4))) {
    return Fail(ctx, filesystem::kErrorNoAccess);
  }
  auto& record = *reinterpret_cast<FileOverlapped*>(GuestToHost(base, record_address));
  if (record.internal == kStatusPending) {
    if (!wait) return Fail(ctx, rex::kernel::kErrorIoIncomplete);
    if (record.event != 0) {
      const auto event = sdk::system::LookupHandle(record.event);
      if (!event) return Fail(ctx, filesystem::kErrorInvalidHandle);
      event->Wait();
    } else {
      const auto file = sdk::system::LookupHandle<XFile>(handle);
      if (!file) return Fail(ctx, filesystem::kErrorInvalidHandle);
      file->Wait();
    }
    // The event is set after the status is written: a record still running now was not
    // started by a transfer that can end.
    if (record.internal == kStatusPending) return Fail(ctx, rex::kernel::kErrorIoIncomplete);
  }
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint32_t status = record.internal;
  if (done_address != 0) StoreU32(base, done_address, record.internal_high);
  if (Failed(status)) return Fail(ctx, ErrorOf(status));
  ctx.r3.u64 = 1;
}

// 32-bit seek: r3 = file, r4 = distance (low word), r5 = address of the high word (or 0),
// r6 = origin (0 start, 1 position, 2 end). Answers the low word of the new position (the high
// word goes back through r5), or 0xFFFFFFFF with the last error set. Without r5 the distance is
// the signed low word, and a position that needs a high word fails.
PPC_FUNC_IMPL(__imp__sub_825AFBB8) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const uint32_t low = args.u32();
  const uint32_t high_address = args.u32();
  const uint32_t origin = args.u32();
  const auto file = sdk::system::LookupHandle<XFile>(handle);
  if (!file) return Fail(ctx, filesystem::kErrorInvalidHandle, kFailedResult);
  if (high_address != 0 && !GuestRangeValid(high_address, 4)) {
    return Fail(ctx, filesystem::kErrorNoAccess, kFailedResult);
  }
  const int64_t distance = high_address != 0
                               ? int64_t((uint64_t(LoadU32(base, high_address)) << 32) | low)
                               : int64_t(int32_t(low));
  uint64_t position = 0;
  const uint32_t error =
      file->Seek(distance, origin, &position, high_address != 0 ? INT64_MAX : 0xFFFFFFFFull);
  if (error) return Fail(ctx, error, kFailedResult);
  if (high_address != 0) StoreU32(base, high_address, uint32_t(position >> 32));
  // A position whose low word reads as the failure value is told apart by the last error.
  if (uint32_t(position) == kFailedResult) SetLastError(0);
  ctx.r3.u64 = uint32_t(position);
}

// 64-bit seek: r3 = file, r4 = the signed 64-bit distance, r5 = address of the 64-bit new
// position (or 0), r6 = origin. Non-zero on success.
PPC_FUNC_IMPL(__imp__sub_825AFDB0) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const int64_t distance = int64_t(args.u64());
  const uint32_t position_address = args.u32();
  const uint32_t origin = args.u32();
  const auto file = sdk::system::LookupHandle<XFile>(handle);
  if (!file) return Fail(ctx, filesystem::kErrorInvalidHandle);
  if (position_address != 0 && !GuestRangeValid(position_address, 8)) {
    return Fail(ctx, filesystem::kErrorNoAccess);
  }
  uint64_t position = 0;
  if (const uint32_t error = file->Seek(distance, origin, &position)) return Fail(ctx, error);
  if (position_address != 0) StoreU64(base, position_address, position);
  ctx.r3.u64 = 1;
}

// File size: r3 = file, r4 = address of the high word (or 0). Answers the low word, or
// 0xFFFFFFFF with the last error set.
PPC_FUNC_IMPL(__imp__sub_825AFD08) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const uint32_t high_address = args.u32();
  const auto file = sdk::system::LookupHandle<XFile>(handle);
  if (!file) return Fail(ctx, filesystem::kErrorInvalidHandle, kFailedResult);
  if (high_address != 0 && !GuestRangeValid(high_address, 4)) {
    return Fail(ctx, filesystem::kErrorNoAccess, kFailedResult);
  }
  uint64_t size = 0;
  if (const uint32_t error = file->Size(&size)) return Fail(ctx, error, kFailedResult);
  if (high_address != 0) StoreU32(base, high_address, uint32_t(size >> 32));
  if (uint32_t(size) == kFailedResult) SetLastError(0);
  ctx.r3.u64 = uint32_t(size);
}
