// Game fonts from TrueType and OpenType outlines, at the scale that gives the outline font's H
// the height and baseline of the game font's H.
#include <algorithm>
#include <cmath>
#include <set>

#include "atlas.h"
#include "font_file.h"
#include "font_tools.h"
#include "outline_font.h"

namespace morvane::fonts {
namespace {

constexpr int kFirstSheetHeight = 32;
constexpr int kLastSheetHeight = 8192;

struct Drawn {
  NewGlyph glyph;
  std::vector<std::uint8_t> coverage;
};

bool Fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

// First-fit placement of the glyphs, tallest first, on a sheet sheetWidth wide and `height`
// high with one free texel between glyphs. The scan skips past the occupied cell it meets,
// which any position up to that cell would also cover.
bool Compose(std::vector<Drawn*>& order, int sheetWidth, int height) {
  std::vector<std::uint8_t> used(std::size_t(sheetWidth) * height, 0);
  for (Drawn* d : order) {
    NewGlyph& g = d->glyph;
    if (g.width < 1 || g.height < 1) continue;
    if (g.height > height || g.width > sheetWidth) return false;
    bool placed = false;
    for (int y = 0; !placed && y + g.height <= height; ++y) {
      int x = 0;
      while (x + g.width <= sheetWidth) {
        int blocked = -1;
        for (int r = y; r < y + g.height && blocked < 0; ++r) {
          const std::uint8_t* row = used.data() + std::size_t(r) * sheetWidth;
          for (int c = x + g.width - 1; c >= x; --c) {
            if (row[c]) {
              blocked = c;
              break;
            }
          }
        }
        if (blocked < 0) {
          g.left = x;
          g.top = y;
          placed = true;
          break;
        }
        x = blocked + 1;
      }
    }
    if (!placed) return false;
    const int x0 = std::max(g.left - 1, 0), x1 = std::min(g.left + g.width, sheetWidth - 1);
    const int y0 = std::max(g.top - 1, 0), y1 = std::min(g.top + g.height, height - 1);
    for (int r = y0; r <= y1; ++r)
      std::fill(used.begin() + std::ptrdiff_t(r) * sheetWidth + x0,
                used.begin() + std::ptrdiff_t(r) * sheetWidth + x1 + 1, 1);
  }
  return true;
}

}  // namespace

bool FromTtf(std::span<const std::uint8_t> gameFont, std::span<const std::uint8_t> outlineFont,
             std::u16string_view extra, Bytes& out, std::string* error) {
  Font font;
  if (!Read(gameFont, font, error)) return false;

  const auto outline = OutlineFont::Open(outlineFont);
  if (!outline) return Fail(error, "not a TrueType or OpenType font");
  const stbtt_fontinfo& info = outline->info();

  const int hGlyph = stbtt_FindGlyphIndex(&info, 72);
  if (!outline->GlyphIsSound(hGlyph)) return Fail(error, "not a TrueType or OpenType font");
  int hx0, hy0, hx1, hy1;
  if (!stbtt_GetGlyphBox(&info, hGlyph, &hx0, &hy0, &hx1, &hy1) || hy1 <= 0)
    return Fail(error, "the font has no H");

  const float atlasHeight = float(font.height);
  float scale = 0.0f;
  float baseline = 0.1f * atlasHeight;
  for (const Record& r : font.records) {
    if (r.code != 72) continue;
    scale = r.height * atlasHeight / float(hy1);
    baseline = (r.y + r.height) * atlasHeight;
    break;
  }

  std::set<std::uint32_t> codes;
  for (const Record& r : font.records) codes.insert(r.code);
  for (std::uint32_t c = 32; c <= 255; ++c) codes.insert(c);
  for (std::uint32_t c = 1024; c <= 1119; ++c) codes.insert(c);
  for (const char16_t c : extra) codes.insert(c);

  const int sheetWidth = int(font.width);
  std::vector<Drawn> drawn;
  drawn.reserve(codes.size());
  for (const std::uint32_t code : codes) {
    if (code < 32) continue;
    const int glyph = stbtt_FindGlyphIndex(&info, int(code));
    if (glyph == 0) continue;
    if (!outline->GlyphIsSound(glyph)) return Fail(error, "not a TrueType or OpenType font");
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_GetGlyphBox(&info, glyph, &x0, &y0, &x1, &y1)) x0 = y0 = x1 = y1 = 0;
    const float left = std::floor(float(x0) * scale);
    const float top = std::floor(float(-y1) * scale);
    const float right = std::ceil(float(x1) * scale);
    const float bottom = std::ceil(float(-y0) * scale);
    const double width = double(right) - double(left);
    const double height = double(bottom) - double(top);
    Drawn d;
    d.glyph.code = code;
    if (std::isnan(width) || std::isnan(height))
      return Fail(error, "the glyphs do not fit an atlas");
    if (width >= 1 && height >= 1) {
      // A bitmap wider than the sheet or taller than the tallest sheet can never be composed.
      if (width > sheetWidth || height > kLastSheetHeight)
        return Fail(error, "the glyphs do not fit an atlas");
      d.glyph.width = int(width);
      d.glyph.height = int(height);
      d.coverage.assign(std::size_t(d.glyph.width) * d.glyph.height, 0);
      stbtt_MakeGlyphBitmapSubpixel(&info, d.coverage.data(), d.glyph.width, d.glyph.height,
                                    d.glyph.width, scale, scale, 0.0f, 0.0f, glyph);
    } else {
      d.glyph.width = ClampToInt(width);
      d.glyph.height = ClampToInt(height);
    }
    d.glyph.x = left;
    d.glyph.y = baseline + top;
    d.glyph.advance = scale * float(advance);
    drawn.push_back(std::move(d));
  }

  std::vector<Drawn*> order;
  for (Drawn& d : drawn) order.push_back(&d);
  std::stable_sort(order.begin(), order.end(), [](const Drawn* a, const Drawn* b) {
    return a->glyph.height > b->glyph.height;
  });
  int sheetHeight = kFirstSheetHeight;
  while (!Compose(order, sheetWidth, sheetHeight)) {
    if (sheetHeight >= kLastSheetHeight) return Fail(error, "the glyphs do not fit an atlas");
    sheetHeight *= 2;
  }

  Bytes sheet(std::size_t(sheetWidth) * sheetHeight * 4, 0);
  std::vector<NewGlyph> glyphs;
  glyphs.reserve(drawn.size());
  for (const Drawn& d : drawn) {
    const NewGlyph& g = d.glyph;
    if (!d.coverage.empty()) {
      for (int r = 0; r < g.height; ++r) {
        std::uint8_t* px = sheet.data() + (std::size_t(g.top + r) * sheetWidth + g.left) * 4;
        const std::uint8_t* cov = d.coverage.data() + std::size_t(r) * g.width;
        for (int c = 0; c < g.width; ++c, px += 4) {
          px[0] = px[1] = px[2] = 255;
          px[3] = cov[c];
        }
      }
    }
    glyphs.push_back(g);
  }
  return Rebuild(font, sheet, sheetWidth, sheetHeight, std::move(glyphs), out, error);
}

}  // namespace morvane::fonts
