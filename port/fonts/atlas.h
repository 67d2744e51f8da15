// Packing glyph bitmaps into a font's existing atlas and rebuilding the font file around them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "font_file.h"

namespace morvane::fonts {

// One glyph handed to Rebuild: its bitmap's rectangle in a source image and its metrics in
// pixels. A width or height below 1 means no bitmap; codes of 65536 and above get no record.
struct NewGlyph {
  std::uint32_t code = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float x = 0.0f;
  float y = 0.0f;
  float advance = 0.0f;
};

using Placement = std::pair<int, int>;  // (column, row); (-1, -1) for no place

// Shelf packing with one free texel around every glyph. placements gets one entry per glyph in
// list order. True when every glyph with a bitmap found a place.
bool Pack(const std::vector<NewGlyph>& glyphs, int atlasWidth, int atlasHeight,
          std::vector<Placement>& placements);

// Replaces the glyphs, records and atlas of font (just read from the file being replaced) with
// the given glyphs, cut from source (sourceWidth x sourceHeight RGBA), and writes the file to
// out. Glyphs that do not fit are dropped, least needed first; fails only when nothing
// droppable is left, leaving out untouched.
bool Rebuild(Font& font, const std::vector<std::uint8_t>& source, int sourceWidth, int sourceHeight,
             std::vector<NewGlyph> glyphs, std::vector<std::uint8_t>& out,
             std::string* error = nullptr);

}  // namespace morvane::fonts
