#include "xdvdfs_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace morvane::test {
namespace {

void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

void SetLe16(std::string& out, size_t at, uint16_t value) {
  out[at] = char(value & 0xFF);
  out[at + 1] = char(value >> 8);
}

// Entries sorted by name, placed as a balanced binary tree: the middle one first.
uint16_t PlaceTree(std::string& table, const std::vector<const XdvdfsNode*>& sorted, size_t begin,
                   size_t end, const std::vector<std::pair<uint32_t, uint32_t>>& where) {
  const size_t mid = begin + (end - begin) / 2;
  const XdvdfsNode& node = *sorted[mid];
  const size_t offset = table.size();
  if (offset % 4 != 0 || offset / 4 > 0xFFFE) throw std::logic_error("table too large");
  table += XdvdfsEntry(0, 0, where[mid].first, where[mid].second, node.directory, node.name);
  while (table.size() % 4 != 0) table.push_back(char(0xFF));
  if (mid > begin) SetLe16(table, offset, PlaceTree(table, sorted, begin, mid, where));
  if (mid + 1 < end) SetLe16(table, offset + 2, PlaceTree(table, sorted, mid + 1, end, where));
  return uint16_t(offset / 4);
}

}  // namespace

XdvdfsNode XdvdfsNode::File(std::string name, std::string data) {
  XdvdfsNode node;
  node.name = std::move(name);
  node.data = std::move(data);
  return node;
}

XdvdfsNode XdvdfsNode::Zeros(std::string name, uint32_t size) {
  XdvdfsNode node;
  node.name = std::move(name);
  node.zeros = size;
  return node;
}

XdvdfsNode XdvdfsNode::Folder(std::string name, std::vector<XdvdfsNode> children) {
  XdvdfsNode node;
  node.name = std::move(name);
  node.directory = true;
  node.children = std::move(children);
  return node;
}

std::vector<XdvdfsNode> XdvdfsSampleDisc(int file_count) {
  std::vector<XdvdfsNode> root;
  if (file_count <= 0) return root;
  root.push_back(XdvdfsNode::File("default.xex", std::string(4096, 'X')));
  const char* folders[] = {"Audio", "Cars", "Language", "Tracks", "UI"};
  std::vector<XdvdfsNode> content[5];
  for (int i = 1; i < file_count; ++i) {
    const std::string name = "file" + std::to_string(i) + ".bin";
    content[i % 5].push_back(
        XdvdfsNode::File(name, std::string(size_t(1 + i * 37 % 3000), char(i))));
  }
  for (int f = 0; f < 5; ++f) {
    if (!content[f].empty()) root.push_back(XdvdfsNode::Folder(folders[f], std::move(content[f])));
  }
  return root;
}

std::string XdvdfsEntry(uint16_t left, uint16_t right, uint32_t sector, uint32_t size,
                        bool directory, std::string_view name) {
  std::string out;
  PutLe(out, left, 2);
  PutLe(out, right, 2);
  PutLe(out, sector, 4);
  PutLe(out, size, 4);
  out.push_back(char(directory ? 0x10 : 0x80));
  out.push_back(char(name.size()));
  out.append(name);
  return out;
}

XdvdfsImageWriter::XdvdfsImageWriter(uint64_t volume_base) : base_(volume_base) {}

void XdvdfsImageWriter::AddTree(const std::vector<XdvdfsNode>& root) {
  const auto [sector, size] = PlaceFolder(root);
  SetRoot(sector, size);
}

std::pair<uint32_t, uint32_t> XdvdfsImageWriter::PlaceFolder(
    const std::vector<XdvdfsNode>& entries) {
  if (entries.empty()) return {0, 0};
  std::vector<const XdvdfsNode*> sorted;
  for (const XdvdfsNode& node : entries) sorted.push_back(&node);
  std::sort(sorted.begin(), sorted.end(),
            [](const XdvdfsNode* a, const XdvdfsNode* b) { return a->name < b->name; });

  // The table's size does not depend on where the entries point, so reserve it first.
  uint64_t table_size = 0;
  for (const XdvdfsNode* node : sorted) table_size += (14 + node->name.size() + 3) / 4 * 4;
  const uint32_t table_sector = Allocate(table_size);

  std::vector<std::pair<uint32_t, uint32_t>> where;
  for (const XdvdfsNode* node : sorted) {
    if (node->directory) {
      where.push_back(PlaceFolder(node->children));
    } else if (node->zeros > 0) {
      const uint32_t sector = Allocate(node->zeros);
      zeros_end_ = std::max(zeros_end_, SectorOffset(sector) + node->zeros);
      where.emplace_back(sector, node->zeros);
    } else if (node->data.empty()) {
      where.emplace_back(0, 0);
    } else {
      const uint32_t sector = Allocate(node->data.size());
      PutSector(sector, node->data);
      where.emplace_back(sector, uint32_t(node->data.size()));
    }
  }
  std::string table;
  PlaceTree(table, sorted, 0, sorted.size(), where);
  PutSector(table_sector, table);
  return {table_sector, uint32_t(table.size())};
}

uint32_t XdvdfsImageWriter::Allocate(uint64_t bytes) {
  const uint32_t sector = next_sector_;
  next_sector_ += uint32_t(std::max<uint64_t>(1, (bytes + kSectorSize - 1) / kSectorSize));
  return sector;
}

void XdvdfsImageWriter::SetRoot(uint32_t sector, uint32_t size) {
  std::string descriptor = "MICROSOFT*XBOX*MEDIA";
  PutLe(descriptor, sector, 4);
  PutLe(descriptor, size, 4);
  PutSector(kDescriptorSector, descriptor);
}

void XdvdfsImageWriter::PutSector(uint32_t sector, std::string_view bytes) {
  PutBytes(SectorOffset(sector), bytes);
  const uint64_t end =
      (uint64_t(sector) * kSectorSize + bytes.size() + kSectorSize - 1) / kSectorSize;
  next_sector_ = uint32_t(std::max<uint64_t>(next_sector_, end));
}

void XdvdfsImageWriter::PutBytes(uint64_t offset, std::string_view bytes) {
  pieces_[offset] = std::string(bytes);
}

uint32_t XdvdfsImageWriter::NextFreeSector() const { return next_sector_; }

uint64_t XdvdfsImageWriter::Size() const {
  uint64_t end = zeros_end_;
  for (const auto& [offset, bytes] : pieces_) end = std::max(end, offset + bytes.size());
  return end;
}

void XdvdfsImageWriter::WriteTo(const std::filesystem::path& path,
                                std::optional<uint64_t> length) const {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [offset, bytes] : pieces_) {
      out.seekp(std::streamoff(offset));
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    if (!out) throw std::runtime_error("cannot write test image " + path.string());
  }
  std::filesystem::resize_file(path, length.value_or(Size()));
}

}  // namespace morvane::test
