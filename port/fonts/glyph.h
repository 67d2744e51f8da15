// Single glyph bitmaps with their placement metrics, and the pure operations that letters are
// made with: crop, resample, mirror, erase, overlay and pulling a diacritic closer to its letter.
#pragma once

#include <cstdint>
#include <vector>

namespace morvane::fonts {

// A bitmap of width x height RGBA pixels (rows top to bottom) with its metrics in pixels.
// The default value is the missing glyph.
struct Glyph {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  float x = 0.0f;        // pen to the bitmap's left edge
  float y = 0.0f;        // bitmap's top edge, growing downwards
  float advance = 0.0f;  // pen movement after the glyph
  bool present = false;
};

// Largest side of any glyph an operation allocates. Real glyphs are a few dozen pixels; a
// bigger request can only come from a hostile font or recipe and is cut down to this.
inline constexpr int kMaxGlyphSide = 1024;

Glyph Blank(int width, int height);
Glyph Crop(const Glyph& g, int x, int y, int w, int h);
Glyph Resize(const Glyph& g, int w, int h);
Glyph Scale(const Glyph& g, float sx, float sy);
Glyph FlipH(const Glyph& g);
Glyph FlipV(const Glyph& g);
Glyph Rot180(const Glyph& g);
void Erase(Glyph& g, int x, int y, int w, int h);
Glyph Over(const Glyph& a, const Glyph& b, int dx, int dy);
Glyph CloserMark(const Glyph& g, int gap);

// Alpha byte of pixel (x, y); the caller keeps (x, y) inside the bitmap.
inline std::uint8_t AlphaAt(const Glyph& g, int x, int y) {
  return g.pixels[(std::size_t(y) * g.width + x) * 4 + 3];
}

}  // namespace morvane::fonts
