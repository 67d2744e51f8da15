#include "xdvdfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "image_file.h"

namespace morvane::imagedig {
namespace {

constexpr uint64_t kDescriptorOffset = 32 * uint64_t(kSectorSize);
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
constexpr size_t kEntryHead = 14;
// File data read and written through a buffer goes in pieces small enough to stay in the
// processor's cache between the read and the write.
constexpr size_t kCopyPiece = 256 * 1024;
// An entry index is 16 bits, so no entry starts beyond 0xFFFF * 4 bytes into a table, nor
// reaches past its 14-byte head and a 255-byte name.
constexpr uint64_t kTableReach = 0xFFFFull * 4 + kEntryHead + 255;
constexpr uint32_t kTableSectorsMax = uint32_t((kTableReach + kSectorSize - 1) / kSectorSize);

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// A name is used only as one path component of the destination.
bool UsableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

class Walker {
 public:
  Walker(XdvdfsImage& image, bool list, const EntryCallback& callback)
      : image_(image), list_(list), callback_(callback) {}

  void Walk(uint32_t sector, uint32_t size, const std::string& destination, int depth) {
    if (!list_) std::filesystem::create_directories(destination);
    if (size == 0) return;
    open_.push_back(sector);
    walked_.insert(sector);

    const uint32_t sectors =
        std::min(uint32_t((uint64_t(size) + kSectorSize - 1) / kSectorSize), kTableSectorsMax);
    const std::vector<uint8_t> table = image_.Sector(sector, sectors);
    // The table's own bytes must all be there; only the rest of its last sector may be missing.
    if (table.size() < std::min<uint64_t>(size, uint64_t(sectors) * kSectorSize)) {
      Fail(std::string("the image ends ") + (table.empty() ? "before " : "partway through ") +
           (depth == 0 ? "the root folder table" : "the folder table of " + destination));
    }
    std::vector<bool> visited(0x10000, false);
    std::vector<uint16_t> stack{0};
    while (!stack.empty()) {
      const uint16_t index = stack.back();
      stack.pop_back();
      if (visited[index]) continue;
      const size_t offset = size_t(index) * 4;
      if (offset + kEntryHead > table.size()) continue;
      const uint8_t* head = table.data() + offset;
      const size_t name_length = head[13];
      if (offset + kEntryHead + name_length > table.size()) continue;
      visited[index] = true;
      const uint16_t left = Le16(head);
      if (left == 0xFFFF) continue;
      const uint16_t right = Le16(head + 2);
      DirEntry entry;
      entry.sector = Le32(head + 4);
      entry.size = Le32(head + 8);
      entry.directory = (head[12] & 0x10) != 0;
      entry.name.assign(reinterpret_cast<const char*>(head + kEntryHead), name_length);
      if (UsableName(entry.name)) Visit(entry, destination, depth);
      if (left != 0) stack.push_back(left);
      if (right != 0) stack.push_back(right);
    }
    open_.pop_back();
  }

 private:
  void Visit(const DirEntry& entry, const std::string& destination, int depth) {
    const std::string path = destination + "/" + entry.name;
    if (entry.directory) {
      callback_(path + "/", 0);
      if (entry.size > 0) {
        if (std::find(open_.begin(), open_.end(), entry.sector) != open_.end()) {
          Fail("folder loop in the image: " + path + " leads back to a folder it is in");
        }
        if (walked_.count(entry.sector) != 0) {
          Fail("damaged image: the folder " + path + " shares its table with another folder");
        }
        if (depth + 1 > kMaxFolderDepth) {
          Fail("folders nested too deeply (more than " + std::to_string(kMaxFolderDepth) +
               " levels) at " + path);
        }
      }
      Walk(entry.sector, entry.size, path, depth + 1);
      return;
    }
    callback_(path, entry.size);
    if (!list_) Copy(entry, path);
  }

  void Copy(const DirEntry& entry, const std::string& path) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) Fail("cannot write " + path);
    // A file that could not be copied whole is removed: a partial file would pass for a good one.
    try {
      CopyData(entry, path, out);
    } catch (...) {
      ::close(out);
      ::unlink(path.c_str());
      throw;
    }
    if (::close(out) != 0) {
      ::unlink(path.c_str());
      Fail("cannot write " + path + " (is the disk full?)");
    }
  }

  void CopyData(const DirEntry& entry, const std::string& path, int out) {
    uint64_t offset = image_.VolumeBase() + uint64_t(entry.sector) * kSectorSize;
    uint64_t left = entry.size;
    if (left == 0) return;
    const int in_fd = image_.CopyDescriptor();
#if defined(__linux__)
    // Blocks reserved in one go spare the file system a reservation for every page written,
    // and a full disk shows before any data is copied. File systems without it write as usual.
    if (::fallocate(out, 0, 0, off_t(left)) != 0 && DiskFull(errno)) {
      Fail("cannot write " + path + " (is the disk full?)");
    }
    // The kernel copies between the two files itself, in one call where the file fits, when the
    // data starts on a memory page of the image as it does in the new file. Data half a page
    // off (a file at an odd sector) costs the kernel's copy much more per byte than a read and
    // a write through a small buffer. Any refusal other than a full disk falls back to those.
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    while (offset % page == 0 && left > 0) {
      loff_t in_offset = loff_t(offset);
      const ssize_t got = ::copy_file_range(in_fd, &in_offset, out, nullptr, size_t(left), 0);
      if (got > 0) {
        offset += uint64_t(got);
        left -= uint64_t(got);
      } else if (got == 0) {
        Fail("the image ends partway through " + path);
      } else if (DiskFull(errno)) {
        Fail("cannot write " + path + " (is the disk full?)");
      } else if (errno != EINTR) {
        break;
      }
    }
#endif
    if (left == 0) return;
    if (!buffer_) buffer_.reset(new char[kCopyPiece]);
    while (left > 0) {
      const size_t want = size_t(std::min<uint64_t>(left, kCopyPiece));
      const ssize_t got = ::pread(in_fd, buffer_.get(), want, off_t(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) Fail("the image ends partway through " + path);
      if (!WriteAll(out, buffer_.get(), size_t(got))) {
        Fail("cannot write " + path + " (is the disk full?)");
      }
      offset += uint64_t(got);
      left -= uint64_t(got);
    }
  }

  static bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

  static bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
      const ssize_t n = ::write(fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      length -= size_t(n);
    }
    return true;
  }

  XdvdfsImage& image_;
  const bool list_;
  const EntryCallback& callback_;
  std::vector<uint32_t> open_;           // tables of the folders being walked, outermost first
  std::unordered_set<uint32_t> walked_;  // every table walked so far
  std::unique_ptr<char[]> buffer_;       // file data passes through here
};

}  // namespace

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd), buffer_(new char[kBufferSize]()) {
  setg(buffer_, buffer_, buffer_);
}

FdStreamBuf::~FdStreamBuf() { delete[] buffer_; }

FdStreamBuf::int_type FdStreamBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t got;
  do {
    got = ::pread(fd_, buffer_, kBufferSize, off_t(offset_));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  offset_ += got;
  return traits_type::to_int_type(*gptr());
}

FdStreamBuf::pos_type FdStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                           std::ios_base::openmode which) {
  int64_t origin = 0;
  if (dir == std::ios_base::end) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return pos_type(off_type(-1));
    origin = st.st_size;
  } else if (dir == std::ios_base::cur) {
    origin = offset_ - (egptr() - gptr());
  }
  return seekpos(pos_type(off_type(origin + off)), which);
}

FdStreamBuf::pos_type FdStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  if (!(which & std::ios_base::in) || off_type(pos) < 0) return pos_type(off_type(-1));
  offset_ = off_type(pos);
  setg(buffer_, buffer_, buffer_);
  return pos;
}

XdvdfsImage::XdvdfsImage(const std::string& path) : fd_(OpenImageFile(path)), own_fd_(true) {
  try {
    fdbuf_ = std::make_unique<FdStreamBuf>(fd_);
    in_ = std::make_unique<std::istream>(fdbuf_.get());
    FindVolume();
  } catch (...) {
    in_.reset();
    fdbuf_.reset();
    ::close(fd_);
    throw;
  }
}

XdvdfsImage::XdvdfsImage(int fd) : fd_(fd), fdbuf_(std::make_unique<FdStreamBuf>(fd)) {
  in_ = std::make_unique<std::istream>(fdbuf_.get());
  FindVolume();
}

XdvdfsImage::~XdvdfsImage() {
  in_.reset();
  fdbuf_.reset();
  if (own_fd_) ::close(fd_);
}

void XdvdfsImage::FindVolume() {
  for (const uint64_t base : kVolumeBases) {
    char magic[kMagicSize];
    in_->clear();
    in_->seekg(std::streamoff(base + kDescriptorOffset));
    in_->read(magic, kMagicSize);
    if (in_->gcount() == std::streamsize(kMagicSize) &&
        std::memcmp(magic, kMagic, kMagicSize) == 0) {
      base_ = base;
      return;
    }
  }
  Fail("not an Xbox game disc image: no volume found");
}

std::vector<uint8_t> XdvdfsImage::Sector(uint32_t first, uint32_t count) {
  // Read in pieces so that a count larger than the image costs no more memory than the image.
  constexpr size_t kPiece = 1024 * 1024;
  std::vector<uint8_t> bytes;
  in_->clear();
  in_->seekg(std::streamoff(base_ + uint64_t(first) * kSectorSize));
  uint64_t left = uint64_t(count) * kSectorSize;
  while (left > 0 && *in_) {
    const size_t want = size_t(std::min<uint64_t>(left, kPiece));
    const size_t at = bytes.size();
    bytes.resize(at + want);
    in_->read(reinterpret_cast<char*>(bytes.data() + at), std::streamsize(want));
    const size_t got = size_t(std::max<std::streamsize>(in_->gcount(), 0));
    bytes.resize(at + got);
    if (got < want) break;
    left -= want;
  }
  in_->clear();
  return bytes;
}

void XdvdfsImage::Root(uint32_t* sector, uint32_t* size) {
  const std::vector<uint8_t> descriptor = Sector(32, 1);
  // The root table's size is the u32 at 24, so the descriptor needs 28 bytes.
  if (descriptor.size() < 28) Fail("volume descriptor too short");
  *sector = Le32(descriptor.data() + 20);
  *size = Le32(descriptor.data() + 24);
}

void XdvdfsExtract(XdvdfsImage& image, uint32_t sector, uint32_t size,
                   const std::string& destination, bool list, const EntryCallback& callback) {
  Walker walker(image, list, callback);
  walker.Walk(sector, size, destination, 0);
}

}  // namespace morvane::imagedig
