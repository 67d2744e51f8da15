// The game's bitmap font files ("v1.4"): glyph records in a hash table of 128 buckets keyed by
// the low seven bits of the character code, and one 32-bit atlas in the console GPU's tiled
// layout. Everything is big-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morvane::fonts {

// One glyph record; every float is a fraction of the atlas width (u, width, x, advance) or
// height (v, height, y). u and v are -1 for a glyph without a bitmap.
struct Record {
  std::uint16_t code = 0;
  float u = -1.0f;
  float v = -1.0f;
  float width = 0.0f;
  float height = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float advance = 0.0f;
};

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kBucketTable = 32;
inline constexpr std::size_t kBucketCount = 128;
inline constexpr std::size_t kFirstRecord = 544;
inline constexpr std::size_t kRecordSize = 40;
inline constexpr std::size_t kTextureBlockSize = 4096;

// A font file in memory. pixels is the untiled atlas: rows top to bottom, RGBA per texel.
struct Font {
  std::vector<Record> records;
  Record fallback;
  std::vector<std::uint8_t> header;         // file bytes 0..31
  std::vector<std::uint8_t> textureHeader;  // the 4096-byte texture block
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a whole font file. On failure returns false and, when error is given, sets it to the
// reason; font may then be partly filled.
bool Read(std::span<const std::uint8_t> bytes, Font& font, std::string* error = nullptr);

// Replaces out with a complete font file for font.
void Write(const Font& font, std::vector<std::uint8_t>& out);

// Byte offset of texel (x, y) inside the tiled texel data of an atlas `width` texels wide.
std::uint32_t TiledOffset(std::uint32_t x, std::uint32_t y, std::uint32_t width);

// Float to int for sizes and positions that come from files or recipes: NaN reads as 0 and
// the value is held within +-2^30, so later sums cannot overflow.
int ClampToInt(double v);
// Rounds to the nearest integer, halves away from zero, then as ClampToInt.
int Nearest(float v);

}  // namespace morvane::fonts
