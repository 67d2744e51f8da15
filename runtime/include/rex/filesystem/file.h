// Files and directory searches on the guest's devices, as kernel objects the guest holds by
// handle. Results are the error codes the console's system library leaves as the last error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/filesystem/vfs.h"
#include "rex/system/xobject.h"

namespace rex::filesystem {

// Error codes.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameTooLong = 206;
inline constexpr uint32_t kErrorDirectory = 267;
inline constexpr uint32_t kErrorNoAccess = 998;
inline constexpr uint32_t kErrorIoDevice = 1117;

// Access rights.
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;
inline constexpr uint32_t kGenericAll = 0x10000000;
inline constexpr uint32_t kFileReadData = 0x1;
inline constexpr uint32_t kFileWriteData = 0x2;
inline constexpr uint32_t kFileAppendData = 0x4;

// Creation dispositions.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;

// Flags.
inline constexpr uint32_t kFlagOverlapped = 0x40000000;

// Attributes of search entries.
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeNormal = 0x80;

// The error code of a failed host call's errno.
uint32_t ErrorFromErrno(int error);

// What a read or write did.
struct IoResult {
  uint32_t error = 0;        // 0 on success
  uint32_t done = 0;         // bytes transferred
  bool end_of_file = false;  // a read of at least one byte found none left
};

class XFile final : public system::XObject {
 public:
  // Opens or creates the file a guest path names. Null on failure, with the error in *error;
  // on success *error is 0, or kErrorAlreadyExists when "create always" or "open always" found
  // the file there.
  static XFile* Open(std::string_view guest_path, uint32_t access, uint32_t disposition,
                     uint32_t flags, uint32_t* error);
  // Closes the host file. A write-beside file replaces its target now, unless a write failed:
  // then the target keeps its old content.
  ~XFile() override;

  // Reads at `offset`, or at the file position (which then moves on) when there is none. The
  // position also moves after a read at an offset unless the file was opened for overlapped
  // access.
  IoResult Read(void* dest, uint32_t count, std::optional<uint64_t> offset);
  IoResult Write(const void* src, uint32_t count, std::optional<uint64_t> offset);
  // Moves the position by `distance` from the start (0), the position (1) or the end (2). The
  // position cannot go below 0 (kErrorNegativeSeek) or above `limit` (kErrorInvalidParameter).
  uint32_t Seek(int64_t distance, uint32_t origin, uint64_t* position, uint64_t limit = INT64_MAX);
  uint32_t Size(uint64_t* size) const;

  bool overlapped() const { return overlapped_; }

  // Marks the object busy while an overlapped transfer runs and signalled once it has ended,
  // so waiting on the file waits for the transfer.
  void BeginTransfer() { Unsignal(); }
  void EndTransfer() { Signal(); }

 private:
  XFile() = default;

  int fd_ = -1;
  bool readable_ = false;
  bool writable_ = false;
  bool overlapped_ = false;
  // A write-beside file: fd_ is the temporary file, renamed over target_ when closed.
  std::filesystem::path temp_;
  std::filesystem::path target_;
  bool write_failed_ = false;
  mutable std::mutex mutex_;
  uint64_t position_ = 0;
};

// One entry of a directory search.
struct FindEntry {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
  // Times in 100-nanosecond units since 1601-01-01.
  uint64_t creation_time = 0;
  uint64_t access_time = 0;
  uint64_t write_time = 0;
};

// The longest name a search entry can carry (its record holds 260 bytes with the terminator).
inline constexpr size_t kMaxFindName = 259;

// A directory search: the entries of one folder whose names match a pattern, in byte order of
// their names. The temporary files of unfinished writes are not listed.
class XFileSearch final : public system::XObject {
 public:
  // Starts a search for "device:\folder\pattern". Null on failure, with kErrorPathNotFound
  // (no such folder) or kErrorFileNotFound (nothing matches) in *error.
  static XFileSearch* Start(std::string_view guest_pattern, uint32_t* error);
  // The next entry; false when there is none left.
  bool Next(FindEntry* entry);

 private:
  XFileSearch() = default;

  std::mutex mutex_;
  std::vector<FindEntry> entries_;
  size_t next_ = 0;
};

// Directory and attribute routines on guest paths; each answers 0 or an error code.
// kErrorAlreadyExists when the folder is there.
uint32_t CreateDirectory(std::string_view guest_path);
// Removes an empty folder (files left by unfinished writes do not count, and go with it);
// kErrorPathNotFound when it is not there, kErrorDirNotEmpty when it holds anything else.
uint32_t RemoveDirectory(std::string_view guest_path);
uint32_t DeleteFile(std::string_view guest_path);
// The attributes are not kept; the file must exist on a writable device.
uint32_t SetFileAttributes(std::string_view guest_path, uint32_t attributes);

// Whether a host file name is the temporary file of an unfinished write.
bool IsPartialWriteName(std::string_view name);

}  // namespace rex::filesystem
