#include "outline_font.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace morvane::fonts {
namespace {

// stb_truetype reads the CFF table through a window of 512 MiB whatever the table's size, and
// simple glyphs, cmap segments and metrics at 16-bit indexes up to a few hundred KiB past
// their start. The zero pages after the font cover all of that.
constexpr std::size_t kGuardBefore = std::size_t(1) << 20;
constexpr std::size_t kGuardAfter = (std::size_t(512) << 20) + (std::size_t(64) << 20);
// Nesting and total size of composite glyphs; real fonts nest two or three levels.
constexpr int kMaxCompositeDepth = 16;
constexpr int kMaxComponents = 4096;

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}
std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

}  // namespace

OutlineFont::~OutlineFont() {
  if (mapping_) munmap(mapping_, mappingSize_);
}

std::unique_ptr<OutlineFont> OutlineFont::Open(std::span<const std::uint8_t> data) {
  if (data.empty() || data.size() > (std::size_t(1) << 30)) return nullptr;
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t dataPages = (data.size() + page - 1) / page * page;
  std::unique_ptr<OutlineFont> font(new OutlineFont());
  font->mappingSize_ = kGuardBefore + dataPages + kGuardAfter;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
  flags |= MAP_NORESERVE;
#endif
  void* map = mmap(nullptr, font->mappingSize_, PROT_READ, flags, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  font->mapping_ = map;
  auto* start = static_cast<std::uint8_t*>(map) + kGuardBefore;
  if (mprotect(start, dataPages, PROT_READ | PROT_WRITE) != 0) return nullptr;
  std::memcpy(start, data.data(), data.size());
  if (mprotect(start, dataPages, PROT_READ) != 0) return nullptr;
  font->data_ = start;
  font->size_ = data.size();

  if (font->size_ < 4) return nullptr;
  const int offset = stbtt_GetFontOffsetForIndex(font->data_, 0);
  if (offset < 0 || !font->Check(std::size_t(offset))) return nullptr;
  return font;
}

bool OutlineFont::Check(std::size_t fontStart) {
  const std::uint64_t size = size_;
  if (fontStart + 12 > size) return false;
  const std::uint32_t tables = Be16(data_ + fontStart + 4);
  if (fontStart + 12 + 16ull * tables > size) return false;

  struct Table {
    const char* tag;
    std::uint64_t offset = 0, length = 0;
    bool found = false;
  } wanted[] = {{"cmap"}, {"head"}, {"hhea"}, {"hmtx"}, {"maxp"}, {"loca"}, {"glyf"}, {"CFF "}};
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::uint8_t* rec = data_ + fontStart + 12 + 16 * i;
    for (Table& t : wanted) {
      if (t.found || std::memcmp(rec, t.tag, 4) != 0) continue;
      t.found = true;
      t.offset = Be32(rec + 8);
      t.length = Be32(rec + 12);
      if (t.offset + t.length > size) return false;
    }
  }
  const Table& cmap = wanted[0];
  const Table& head = wanted[1];
  const Table& hhea = wanted[2];
  const Table& maxp = wanted[4];
  if (!cmap.found || !head.found || !hhea.found || !wanted[3].found) return false;
  if (head.length < 54 || hhea.length < 36 || (maxp.found && maxp.length < 6)) return false;

  // Every encoding subtable stb_truetype may pick, with the 32-bit counts it trusts.
  if (cmap.offset + 4 > size) return false;
  const std::uint32_t encodings = Be16(data_ + cmap.offset + 2);
  if (cmap.offset + 4 + 8ull * encodings > size) return false;
  for (std::uint32_t i = 0; i < encodings; ++i) {
    const std::uint64_t sub = cmap.offset + Be32(data_ + cmap.offset + 4 + 8 * i + 4);
    if (sub + 16 > size) return false;
    const std::uint16_t format = Be16(data_ + sub);
    if ((format == 12 || format == 13) && sub + 16 + 12ull * Be32(data_ + sub + 12) > size)
      return false;
  }

  if (!stbtt_InitFont(&info_, data_, int(fontStart))) return false;
  truetypeOutlines_ = info_.cff.size == 0;
  if (truetypeOutlines_) {
    if (!wanted[5].found || !wanted[6].found) return false;
    loca_ = wanted[5].offset;
    glyf_ = wanted[6].offset;
    glyfLength_ = wanted[6].length;
    numGlyphs_ = info_.numGlyphs;
    locFormat_ = info_.indexToLocFormat;
  }
  return true;
}

bool OutlineFont::GlyphRange(int glyph, std::uint64_t& start, std::uint64_t& end) const {
  start = end = 0;
  if (glyph < 0 || glyph >= numGlyphs_ || locFormat_ >= 2) return true;
  const std::uint64_t entry = loca_ + std::uint64_t(glyph) * (locFormat_ == 0 ? 2 : 4);
  const std::uint64_t next = entry + (locFormat_ == 0 ? 2 : 4);
  if (next + (locFormat_ == 0 ? 2 : 4) > size_) return false;
  if (locFormat_ == 0) {
    start = glyf_ + 2ull * Be16(data_ + entry);
    end = glyf_ + 2ull * Be16(data_ + next);
  } else {
    start = glyf_ + Be32(data_ + entry);
    end = glyf_ + Be32(data_ + next);
  }
  if (start == end) return true;
  return start + 10 <= size_;
}

bool OutlineFont::GlyphIsSound(int glyph) const {
  if (!truetypeOutlines_) return true;
  int budget = kMaxComponents;
  return CompositeIsSound(glyph, 0, budget);
}

bool OutlineFont::CompositeIsSound(int glyph, int depth, int& budget) const {
  if (depth > kMaxCompositeDepth || --budget < 0) return false;
  std::uint64_t start, end;
  if (!GlyphRange(glyph, start, end)) return false;
  if (start == end) return true;
  const auto contours = std::int16_t(Be16(data_ + start));
  if (contours >= 0) return true;
  std::uint64_t at = start + 10;
  for (;;) {
    if (at + 4 > size_) return false;
    const std::uint16_t flags = Be16(data_ + at);
    const int component = Be16(data_ + at + 2);
    if (!CompositeIsSound(component, depth + 1, budget)) return false;
    at += 4 + ((flags & 1) ? 4 : 2);
    if (flags & 8)
      at += 2;
    else if (flags & 0x40)
      at += 4;
    else if (flags & 0x80)
      at += 8;
    if (!(flags & 0x20)) return true;
  }
}

}  // namespace morvane::fonts
