// Writes small XDVDFS disc images for tests.
//
// XdvdfsImageWriter lays out a tree of folders and files the way a mastered disc does: the
// volume descriptor in sector 32 of the volume, each folder's table as a binary tree of entries
// (index 0 is the tree's root), file data and tables in whole sectors after it. Hostile and
// damaged images are made from the raw pieces: XdvdfsEntry gives one entry's bytes, PutSector
// places any bytes at a sector and SetRoot points the descriptor anywhere.
//
// Images are kept as pieces at byte offsets, so a volume far into the file costs no memory;
// WriteTo writes them to a file with the gaps left as holes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::test {

struct XdvdfsNode {
  std::string name;
  bool directory = false;
  std::string data;                  // a file's bytes
  uint32_t zeros = 0;                // or this many zero bytes, left as a hole in the file
  std::vector<XdvdfsNode> children;  // a folder's entries

  static XdvdfsNode File(std::string name, std::string data);
  static XdvdfsNode Zeros(std::string name, uint32_t size);
  static XdvdfsNode Folder(std::string name, std::vector<XdvdfsNode> children);
};

// A disc laid out like a game disc: "default.xex" at the root and `file_count` files in all
// (default.xex included) spread over a few folders, each file a few bytes to a few KiB.
std::vector<XdvdfsNode> XdvdfsSampleDisc(int file_count);

// The bytes of one directory entry (14-byte head and name, no padding).
std::string XdvdfsEntry(uint16_t left, uint16_t right, uint32_t sector, uint32_t size,
                        bool directory, std::string_view name);

class XdvdfsImageWriter {
 public:
  static constexpr uint32_t kSectorSize = 2048;
  static constexpr uint32_t kDescriptorSector = 32;

  // `volume_base`: byte offset of the volume inside the image file.
  explicit XdvdfsImageWriter(uint64_t volume_base = 0);

  // Lays out `root` as the root folder's entries (after anything placed so far) and points
  // the descriptor at its table.
  void AddTree(const std::vector<XdvdfsNode>& root);

  // Writes the descriptor: magic, root table sector and size.
  void SetRoot(uint32_t sector, uint32_t size);
  // Places bytes at a sector of the volume (they may span several sectors).
  void PutSector(uint32_t sector, std::string_view bytes);
  // Places bytes at a byte offset of the file.
  void PutBytes(uint64_t offset, std::string_view bytes);
  // The first sector after everything placed so far.
  uint32_t NextFreeSector() const;

  uint64_t VolumeBase() const { return base_; }
  // File length: the end of the last byte placed or of the last file of zeros.
  uint64_t Size() const;
  // Byte offset in the file of a sector of the volume.
  uint64_t SectorOffset(uint32_t sector) const { return base_ + uint64_t(sector) * kSectorSize; }

  // Writes the image; `length` cuts it short or pads it (default: Size()).
  void WriteTo(const std::filesystem::path& path, std::optional<uint64_t> length = {}) const;

 private:
  // Lays out one folder's entries; returns its table's sector and size.
  std::pair<uint32_t, uint32_t> PlaceFolder(const std::vector<XdvdfsNode>& entries);
  uint32_t Allocate(uint64_t bytes);

  uint64_t base_;
  uint32_t next_sector_ = kDescriptorSector + 1;
  uint64_t zeros_end_ = 0;
  std::map<uint64_t, std::string> pieces_;
};

}  // namespace morvane::test
