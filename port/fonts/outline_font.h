// An outline font opened with stb_truetype in a way that hostile data cannot turn into reads
// outside memory: the tables and offsets that stb_truetype trusts are checked first, and the
// font bytes sit in a read-only mapping followed by zero pages wide enough for every offset
// that remains unchecked.
#pragma once

#include <stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace morvane::fonts {

class OutlineFont {
 public:
  // Null when the data is empty, not a font stb_truetype accepts, or fails the checks.
  static std::unique_ptr<OutlineFont> Open(std::span<const std::uint8_t> data);
  ~OutlineFont();
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  const stbtt_fontinfo& info() const { return info_; }
  // Whether the outline of glyph id can be built without unbounded nesting of composite
  // glyphs. Glyphs that fail make the whole font unacceptable.
  bool GlyphIsSound(int glyph) const;

 private:
  OutlineFont() = default;
  bool Check(std::size_t fontStart);
  bool CompositeIsSound(int glyph, int depth, int& budget) const;
  bool GlyphRange(int glyph, std::uint64_t& start, std::uint64_t& end) const;

  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  stbtt_fontinfo info_{};
  std::uint64_t loca_ = 0, glyf_ = 0, glyfLength_ = 0;
  int numGlyphs_ = 0;
  int locFormat_ = 0;
  bool truetypeOutlines_ = false;
};

}  // namespace morvane::fonts
