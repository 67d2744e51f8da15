#include "rex/filesystem/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "rex/logging.h"

namespace rex::filesystem {

namespace {

constexpr std::string_view kPartialSuffix = ".partial";
// Seconds from 1601-01-01 to 1970-01-01, in 100-nanosecond units.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

uint64_t Ticks(const struct timespec& t) {
  if (t.tv_sec < 0) return kUnixEpochTicks;
  return kUnixEpochTicks + uint64_t(t.tv_sec) * 10000000ull + uint64_t(t.tv_nsec) / 100;
}

// Copies the whole of the file at `from` into `to` (at its start).
bool CopyContent(const std::filesystem::path& from, int to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = ::write(to, buffer + written, size_t(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      written += w;
    }
    if (!ok) break;
  }
  ::close(in);
  return ok;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

uint32_t ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrorAccessDenied;
    case EEXIST:
      return kErrorFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case EIO:
      return kErrorIoDevice;
    case EBADF:
      return kErrorInvalidHandle;
    case EINVAL:
      return kErrorInvalidParameter;
    case EFAULT:
      return kErrorNoAccess;
    default:
      return kErrorGenFailure;
  }
}

bool IsPartialWriteName(std::string_view name) {
  return name.size() > 1 + kPartialSuffix.size() && name.front() == '.' &&
         name.ends_with(kPartialSuffix);
}

XFile* XFile::Open(std::string_view guest_path, uint32_t access, uint32_t disposition,
                   uint32_t flags, uint32_t* error) {
  *error = 0;
  if (disposition < kCreateNew || disposition > kTruncateExisting) {
    *error = kErrorInvalidParameter;
    return nullptr;
  }
  const ResolvedPath path = ResolveGuestPath(guest_path);
  if (path.state == PathState::kRefused) {
    *error = kErrorFileNotFound;
    return nullptr;
  }
  if (path.state == PathState::kParentMissing) {
    *error = kErrorPathNotFound;
    return nullptr;
  }
  const bool exists = path.state == PathState::kExists;
  const bool readable = (access & (kGenericRead | kGenericAll | kFileReadData)) != 0;
  const bool writable =
      (access & (kGenericWrite | kGenericAll | kFileWriteData | kFileAppendData)) != 0;
  struct stat st {};
  if (exists) {
    if (::stat(path.host.c_str(), &st) != 0) {
      *error = ErrorFromErrno(errno);
      return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
      *error = kErrorAccessDenied;
      return nullptr;
    }
    if (disposition == kCreateNew) {
      *error = kErrorFileExists;
      return nullptr;
    }
  } else if (disposition == kOpenExisting || disposition == kTruncateExisting) {
    *error = kErrorFileNotFound;
    return nullptr;
  }
  if (disposition == kTruncateExisting && !writable) {
    *error = kErrorInvalidParameter;
    return nullptr;
  }
  const bool truncates =
      exists && (disposition == kCreateAlways || disposition == kTruncateExisting);
  const bool changes = writable || !exists || truncates;
  if (path.options.read_only && changes) {
    *error = kErrorAccessDenied;
    return nullptr;
  }

  int fd = -1;
  std::filesystem::path temp;
  if (path.options.atomic_writes && changes) {
    // Write beside the target; the target keeps its content until the file is closed.
    std::string name = (path.host.parent_path() / ("." + path.host.filename().string() + ".XXXXXX" +
                                                   std::string(kPartialSuffix)))
                           .string();
    fd = ::mkostemps(name.data(), int(kPartialSuffix.size()), O_CLOEXEC);
    if (fd < 0) {
      *error = ErrorFromErrno(errno);
      return nullptr;
    }
    temp = name;
    if (exists &&
        (::fchmod(fd, st.st_mode & 07777) != 0 || (!truncates && !CopyContent(path.host, fd)))) {
      *error = ErrorFromErrno(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return nullptr;
    }
  } else {
    const bool host_write = writable || truncates;
    int oflags = O_CLOEXEC | (readable && host_write ? O_RDWR : host_write ? O_WRONLY : O_RDONLY);
    if (!exists) oflags |= O_CREAT | O_EXCL;
    if (truncates) oflags |= O_TRUNC;
    fd = ::open(path.host.c_str(), oflags, 0666);
    if (fd < 0) {
      *error = ErrorFromErrno(errno);
      return nullptr;
    }
  }

  auto* file = new XFile();
  file->fd_ = fd;
  file->readable_ = readable;
  file->writable_ = writable;
  file->overlapped_ = (flags & kFlagOverlapped) != 0;
  file->temp_ = std::move(temp);
  file->target_ = path.host;
  file->Signal();
  if (exists && (disposition == kCreateAlways || disposition == kOpenAlways)) {
    *error = kErrorAlreadyExists;
  }
  return file;
}

XFile::~XFile() {
  if (fd_ < 0) return;
  if (temp_.empty()) {
    ::close(fd_);
    return;
  }
  const bool synced = !write_failed_ && ::fsync(fd_) == 0;
  ::close(fd_);
  if (synced && ::rename(temp_.c_str(), target_.c_str()) == 0) {
    SyncFolder(target_.parent_path());
    return;
  }
  GetLogger("fs")->error("{}: the new content could not be written; the old content is kept",
                         target_.string());
  ::unlink(temp_.c_str());
}

IoResult XFile::Read(void* dest, uint32_t count, std::optional<uint64_t> offset) {
  IoResult result;
  if (!readable_) {
    result.error = kErrorAccessDenied;
    return result;
  }
  std::lock_guard lock(mutex_);
  const uint64_t at = offset ? *offset : position_;
  auto* p = static_cast<uint8_t*>(dest);
  while (result.done < count) {
    if (at + result.done > uint64_t(INT64_MAX)) break;
    const ssize_t n = ::pread(fd_, p + result.done, count - result.done, off_t(at + result.done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    result.done += uint32_t(n);
  }
  if (!result.error && result.done == 0 && count > 0) result.end_of_file = true;
  if (!offset || !overlapped_) position_ = at + result.done;
  return result;
}

IoResult XFile::Write(const void* src, uint32_t count, std::optional<uint64_t> offset) {
  IoResult result;
  if (!writable_) {
    result.error = kErrorAccessDenied;
    return result;
  }
  std::lock_guard lock(mutex_);
  const uint64_t at = offset ? *offset : position_;
  const auto* p = static_cast<const uint8_t*>(src);
  while (result.done < count) {
    if (at + result.done > uint64_t(INT64_MAX)) {
      result.error = kErrorDiskFull;
      break;
    }
    const ssize_t n = ::pwrite(fd_, p + result.done, count - result.done, off_t(at + result.done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.error = n < 0 ? ErrorFromErrno(errno) : kErrorDiskFull;
      break;
    }
    result.done += uint32_t(n);
  }
  // A write-beside file that missed a write would replace its target with a damaged copy.
  if (result.error) write_failed_ = true;
  if (!offset || !overlapped_) position_ = at + result.done;
  return result;
}

uint32_t XFile::Seek(int64_t distance, uint32_t origin, uint64_t* position, uint64_t limit) {
  std::lock_guard lock(mutex_);
  int64_t from;
  switch (origin) {
    case 0:
      from = 0;
      break;
    case 1:
      from = int64_t(position_);
      break;
    case 2: {
      struct stat st;
      if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
      from = st.st_size;
      break;
    }
    default:
      return kErrorInvalidParameter;
  }
  int64_t target;
  if (__builtin_add_overflow(from, distance, &target)) {
    return distance < 0 ? kErrorNegativeSeek : kErrorInvalidParameter;
  }
  if (target < 0) return kErrorNegativeSeek;
  if (uint64_t(target) > limit) return kErrorInvalidParameter;
  position_ = uint64_t(target);
  *position = position_;
  return 0;
}

uint32_t XFile::Size(uint64_t* size) const {
  std::lock_guard lock(mutex_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *size = uint64_t(st.st_size);
  return 0;
}

XFileSearch* XFileSearch::Start(std::string_view guest_pattern, uint32_t* error) {
  std::string_view folder, pattern;
  SplitGuestPath(guest_pattern, &folder, &pattern);
  const ResolvedPath dir = ResolveGuestPath(folder);
  std::error_code ec;
  if (dir.state != PathState::kExists || !std::filesystem::is_directory(dir.host, ec)) {
    *error = kErrorPathNotFound;
    return nullptr;
  }
  auto* search = new XFileSearch();
  for (std::filesystem::directory_iterator it(dir.host, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() > kMaxFindName || IsPartialWriteName(name) ||
        name.find_first_of("\\/:") != std::string::npos || !NameMatches(pattern, name)) {
      continue;
    }
    // Through the resolver, so a link that leads out of the device is not listed.
    const ResolvedPath entry = ResolveGuestPath(std::string(folder) + "\\" + name);
    struct stat st;
    if (entry.state != PathState::kExists || ::stat(entry.host.c_str(), &st) != 0) continue;
    FindEntry found;
    found.name = std::move(name);
    found.attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeNormal;
    found.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    found.write_time = Ticks(st.st_mtim);
    found.creation_time = found.write_time;
    found.access_time = Ticks(st.st_atim);
    search->entries_.push_back(std::move(found));
  }
  if (search->entries_.empty()) {
    search->Release();
    *error = kErrorFileNotFound;
    return nullptr;
  }
  std::sort(search->entries_.begin(), search->entries_.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
  *error = 0;
  return search;
}

bool XFileSearch::Next(FindEntry* entry) {
  std::lock_guard lock(mutex_);
  if (next_ >= entries_.size()) return false;
  *entry = entries_[next_++];
  return true;
}

uint32_t CreateDirectory(std::string_view guest_path) {
  const ResolvedPath path = ResolveGuestPath(guest_path);
  switch (path.state) {
    case PathState::kRefused:
    case PathState::kParentMissing:
      return kErrorPathNotFound;
    case PathState::kExists:
      return kErrorAlreadyExists;
    case PathState::kMissing:
      break;
  }
  if (path.options.read_only) return kErrorAccessDenied;
  if (::mkdir(path.host.c_str(), 0777) != 0) {
    return errno == EEXIST ? kErrorAlreadyExists : ErrorFromErrno(errno);
  }
  return 0;
}

uint32_t RemoveDirectory(std::string_view guest_path) {
  const ResolvedPath path = ResolveGuestPath(guest_path);
  // A folder that is not there is reported as a path not found, as callers expect of a
  // missing save folder.
  if (path.state != PathState::kExists) return kErrorPathNotFound;
  struct stat st;
  if (::lstat(path.host.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return kErrorDirectory;
  if (path.options.read_only || path.host == path.device_root) return kErrorAccessDenied;
  if (::rmdir(path.host.c_str()) == 0) return 0;
  if (errno != ENOTEMPTY && errno != EEXIST) return ErrorFromErrno(errno);
  // A folder whose only files are what unfinished writes left behind is empty to the guest,
  // which cannot see those files to remove them.
  std::vector<std::filesystem::path> leftovers;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.host, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!IsPartialWriteName(it->path().filename().string())) return kErrorDirNotEmpty;
    leftovers.push_back(it->path());
  }
  if (ec) return kErrorDirNotEmpty;
  for (const auto& leftover : leftovers) ::unlink(leftover.c_str());
  if (::rmdir(path.host.c_str()) != 0) {
    return errno == EEXIST || errno == ENOTEMPTY ? kErrorDirNotEmpty : ErrorFromErrno(errno);
  }
  return 0;
}

uint32_t DeleteFile(std::string_view guest_path) {
  const ResolvedPath path = ResolveGuestPath(guest_path);
  switch (path.state) {
    case PathState::kRefused:
    case PathState::kMissing:
      return kErrorFileNotFound;
    case PathState::kParentMissing:
      return kErrorPathNotFound;
    case PathState::kExists:
      break;
  }
  struct stat st;
  if (::lstat(path.host.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode) || path.options.read_only) return kErrorAccessDenied;
  if (::unlink(path.host.c_str()) != 0) return ErrorFromErrno(errno);
  return 0;
}

uint32_t SetFileAttributes(std::string_view guest_path, uint32_t /*attributes*/) {
  const ResolvedPath path = ResolveGuestPath(guest_path);
  switch (path.state) {
    case PathState::kRefused:
    case PathState::kMissing:
      return kErrorFileNotFound;
    case PathState::kParentMissing:
      return kErrorPathNotFound;
    case PathState::kExists:
      break;
  }
  return path.options.read_only ? kErrorAccessDenied : 0;
}

}  // namespace rex::filesystem
