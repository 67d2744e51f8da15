// Reading of XDVDFS game disc images: the volume search, sector reads and the walk of the
// directory tree that lists or extracts every entry.
//
// Every failure is raised as a std::runtime_error whose message is one line.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace morvane::imagedig {

inline constexpr uint32_t kSectorSize = 2048;
inline constexpr char kMagic[] = "MICROSOFT*XBOX*MEDIA";  // 20 bytes on disc, no terminator
inline constexpr uint64_t kVolumeBases[] = {0, 0xFD90, 0x2080, 0xFD90000, 0x18300000, 0x1FB20000};

// Folder levels below the root a walk goes down before it gives up on the image.
inline constexpr int kMaxFolderDepth = 128;

// One entry of a directory table.
struct DirEntry {
  std::string name;
  uint32_t sector = 0;
  uint32_t size = 0;
  bool directory = false;
};

// A read-only stream buffer over a file descriptor that it does not close. It reads with
// positioned reads at its own offset, so the descriptor's file position never moves.
class FdStreamBuf : public std::streambuf {
 public:
  static constexpr size_t kBufferSize = 1024 * 1024;

  explicit FdStreamBuf(int fd);
  ~FdStreamBuf() override;
  FdStreamBuf(const FdStreamBuf&) = delete;
  FdStreamBuf& operator=(const FdStreamBuf&) = delete;

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  int fd_;
  int64_t offset_ = 0;  // file offset of the next read
  char* buffer_;
};

class XdvdfsImage {
 public:
  // Opens the image file; raises "cannot open <path>", the refusal of a file that is neither a
  // regular file nor a block device, or the no-volume error.
  explicit XdvdfsImage(const std::string& path);
  // Reads an already open descriptor (left open and its position untouched).
  explicit XdvdfsImage(int fd);
  ~XdvdfsImage();
  XdvdfsImage(const XdvdfsImage&) = delete;
  XdvdfsImage& operator=(const XdvdfsImage&) = delete;

  // Byte offset of the volume inside the image file.
  uint64_t VolumeBase() const { return base_; }

  // Up to count sectors from `first` on, relative to the volume; fewer bytes when the image
  // ends first.
  std::vector<uint8_t> Sector(uint32_t first, uint32_t count);

  // First sector and size in bytes of the root directory table.
  void Root(uint32_t* sector, uint32_t* size);

  // The stream the volume descriptor and folder tables are read through.
  std::istream& Stream() { return *in_; }
  // The image file's descriptor, which file data is copied from with positioned reads and
  // kernel copies (its file position never moves).
  int CopyDescriptor() const { return fd_; }

 private:
  void FindVolume();

  int fd_ = -1;
  bool own_fd_ = false;
  std::unique_ptr<FdStreamBuf> fdbuf_;
  std::unique_ptr<std::istream> in_;
  uint64_t base_ = 0;
};

// Called once per entry: the path (directories end in "/" and come before their contents)
// and the size (0 for directories).
using EntryCallback = std::function<void(const std::string& path, uint64_t size)>;

// Walks the directory table at `sector` of `size` bytes. Outside list mode the destination
// folder is created and every file written into it; in list mode only the callback runs.
// A folder that leads back to a folder table already walked, folders nested more than
// kMaxFolderDepth levels deep, or an image that ends before a folder table or a file's data
// does, end the walk with an error. A file whose copy fails is removed, not left partial.
void XdvdfsExtract(XdvdfsImage& image, uint32_t sector, uint32_t size,
                   const std::string& destination, bool list, const EntryCallback& callback);

}  // namespace morvane::imagedig
