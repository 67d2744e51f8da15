#include "glyph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "font_file.h"

namespace morvane::fonts {
namespace {

int Side(std::int64_t v) { return int(std::clamp<std::int64_t>(v, 1, kMaxGlyphSide)); }

// Whether the glyph really holds width x height pixels (a missing glyph does not).
bool HasPixels(const Glyph& g) {
  return g.width > 0 && g.height > 0 &&
         g.pixels.size() >= std::size_t(g.width) * std::size_t(g.height) * 4;
}

const std::uint8_t* Pixel(const Glyph& g, int x, int y) {
  return g.pixels.data() + (std::size_t(y) * g.width + x) * 4;
}
std::uint8_t* Pixel(Glyph& g, int x, int y) {
  return g.pixels.data() + (std::size_t(y) * g.width + x) * 4;
}

// Draws b onto canvas c with its top-left corner at (ox, oy), keeping per byte the larger value.
void Merge(Glyph& c, const Glyph& b, std::int64_t ox, std::int64_t oy) {
  if (!HasPixels(b)) return;
  const std::int64_t x0 = std::max<std::int64_t>(0, -ox);
  const std::int64_t x1 = std::min<std::int64_t>(b.width, c.width - ox);
  const std::int64_t y0 = std::max<std::int64_t>(0, -oy);
  const std::int64_t y1 = std::min<std::int64_t>(b.height, c.height - oy);
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::uint8_t* src = Pixel(b, int(x0), int(y));
    std::uint8_t* dst = Pixel(c, int(ox + x0), int(oy + y));
    for (std::int64_t i = 0; i < (x1 - x0) * 4; ++i) dst[i] = std::max(dst[i], src[i]);
  }
}

}  // namespace

Glyph Blank(int width, int height) {
  Glyph g;
  g.width = Side(width);
  g.height = Side(height);
  g.pixels.assign(std::size_t(g.width) * g.height * 4, 0);
  g.present = true;
  return g;
}

Glyph Crop(const Glyph& g, int x, int y, int w, int h) {
  const int x0 = x < 0 ? 0 : std::min(x, g.width - 1);
  const int y0 = y < 0 ? 0 : std::min(y, g.height - 1);
  const int cw = w >= 1 ? std::min(w, g.width - x0) : 1;
  const int ch = h >= 1 ? std::min(h, g.height - y0) : 1;
  Glyph r = Blank(cw, ch);
  if (HasPixels(g)) {
    const int rows = std::min(r.height, g.height - std::max(y0, 0));
    const int cols = std::min(r.width, g.width - std::max(x0, 0));
    for (int i = 0; i < rows && cols > 0; ++i)
      std::memcpy(Pixel(r, 0, i), Pixel(g, std::max(x0, 0), std::max(y0, 0) + i),
                  std::size_t(cols) * 4);
  }
  r.x = g.x;
  r.y = g.y + float(y0);
  r.advance = g.advance;
  return r;
}

Glyph Resize(const Glyph& g, int w, int h) {
  Glyph r = Blank(w, h);
  const int W = r.width;
  const int H = r.height;
  const float req = float(std::clamp(w, -kMaxGlyphSide, kMaxGlyphSide));
  r.x = g.x * req / float(g.width);
  r.y = g.y;
  r.advance = g.advance - float(g.width) + req;
  if (!HasPixels(g)) return r;
  std::vector<int> xa(W), xb(W);
  std::vector<float> fxs(W);
  for (int c = 0; c < W; ++c) {
    const float sx = (float(c) + 0.5f) * float(g.width) / float(W) - 0.5f;
    const float x0 = std::floor(sx);
    fxs[c] = sx - x0;
    xa[c] = std::clamp(int(x0), 0, g.width - 1);
    xb[c] = std::clamp(int(x0) + 1, 0, g.width - 1);
  }
  for (int row = 0; row < H; ++row) {
    const float sy = (float(row) + 0.5f) * float(g.height) / float(H) - 0.5f;
    const float y0 = std::floor(sy);
    const float fy = sy - y0;
    const int ya = std::clamp(int(y0), 0, g.height - 1);
    const int yb = std::clamp(int(y0) + 1, 0, g.height - 1);
    for (int c = 0; c < W; ++c) {
      const float fx = fxs[c];
      const float w00 = (1.0f - fy) * (1.0f - fx);
      const float w01 = (1.0f - fy) * fx;
      const float w10 = fy * (1.0f - fx);
      const float w11 = fy * fx;
      const std::uint8_t* p00 = Pixel(g, xa[c], ya);
      const std::uint8_t* p01 = Pixel(g, xb[c], ya);
      const std::uint8_t* p10 = Pixel(g, xa[c], yb);
      const std::uint8_t* p11 = Pixel(g, xb[c], yb);
      std::uint8_t* out = Pixel(r, c, row);
      for (int k = 0; k < 4; ++k) {
        float v = 0.0f;
        v += float(p00[k]) * w00;
        v += float(p01[k]) * w01;
        v += float(p10[k]) * w10;
        v += float(p11[k]) * w11;
        out[k] = std::uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
      }
    }
  }
  return r;
}

Glyph Scale(const Glyph& g, float sx, float sy) {
  const int w = std::max(Nearest(float(g.width) * sx), 1);
  const int h = std::max(Nearest(float(g.height) * sy), 1);
  return Resize(g, w, h);
}

Glyph FlipH(const Glyph& g) {
  Glyph r = g;
  if (!HasPixels(g)) return r;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) std::memcpy(Pixel(r, x, y), Pixel(g, g.width - 1 - x, y), 4);
  return r;
}

Glyph FlipV(const Glyph& g) {
  Glyph r = g;
  if (!HasPixels(g)) return r;
  for (int y = 0; y < g.height; ++y)
    std::memcpy(Pixel(r, 0, y), Pixel(g, 0, g.height - 1 - y), std::size_t(g.width) * 4);
  return r;
}

Glyph Rot180(const Glyph& g) { return FlipV(FlipH(g)); }

void Erase(Glyph& g, int x, int y, int w, int h) {
  if (!HasPixels(g)) return;
  const std::int64_t x0 = std::max(x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(x) + w, g.width);
  const std::int64_t y0 = std::max(y, 0);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(y) + h, g.height);
  if (x0 >= x1) return;
  for (std::int64_t row = y0; row < y1; ++row)
    std::memset(Pixel(g, int(x0), int(row)), 0, std::size_t(x1 - x0) * 4);
}

Glyph Over(const Glyph& a, const Glyph& b, int dx, int dy) {
  const std::int64_t left = std::min(dx, 0);
  const std::int64_t top = std::min(dy, 0);
  const std::int64_t w = std::max<std::int64_t>(a.width, std::int64_t(dx) + b.width) - left;
  const std::int64_t h = std::max<std::int64_t>(a.height, std::int64_t(dy) + b.height) - top;
  Glyph r = Blank(int(std::min<std::int64_t>(w, kMaxGlyphSide)),
                  int(std::min<std::int64_t>(h, kMaxGlyphSide)));
  Merge(r, a, -left, -top);
  Merge(r, b, dx - left, dy - top);
  r.x = a.x + float(left);
  r.y = a.y + float(top);
  r.advance = a.advance + float(r.width - a.width);
  return r;
}

Glyph CloserMark(const Glyph& g, int gap) {
  if (!HasPixels(g)) return g;
  auto inked = [&](int row) {
    for (int x = 0; x < g.width; ++x)
      if (AlphaAt(g, x, row) > 64) return true;
    return false;
  };
  int r0 = 0;
  while (r0 < g.height && !inked(r0)) ++r0;
  int r1 = r0;
  while (r1 < g.height && inked(r1)) ++r1;
  int next = r1;
  while (next < g.height && !inked(next)) ++next;
  const int k = next - r1;
  if (r0 >= g.height || r1 >= g.height || next >= g.height || k <= gap) return g;

  const int d = k - gap;
  Glyph r = Blank(g.width, g.height - d);
  for (int j = 0; j < r.height; ++j) {
    const int src = j < r1 ? j : j + d;
    std::memcpy(Pixel(r, 0, j), Pixel(g, 0, src), std::size_t(g.width) * 4);
  }
  r.x = g.x;
  r.y = g.y + float(d);
  r.advance = g.advance;
  return r;
}

}  // namespace morvane::fonts
