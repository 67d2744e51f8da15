// Small game fonts made in memory for the font tool tests, fuzzers and benchmarks.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_file.h"
#include "font_tools.h"

namespace morvane::fonts::testing {

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline Bytes LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An empty font of the given atlas size, with recognisable header and texture block bytes.
inline Font EmptyFont(std::uint32_t w, std::uint32_t h) {
  Font f;
  f.header.assign(32, 0);
  const char magic[] = "v1.4";
  std::copy(magic, magic + 4, f.header.begin());
  for (int i = 8; i < 32; ++i) f.header[i] = std::uint8_t(i);
  f.textureHeader.assign(4096, 0);
  for (int i = 0; i < 4096; ++i) f.textureHeader[i] = std::uint8_t(i * 7);
  f.width = w;
  f.height = h;
  f.pixels.assign(std::size_t(w) * h * 4, 0);
  return f;
}

// Fills an atlas rectangle with white of the given alpha.
inline void Fill(Font& f, int x, int y, int w, int h, std::uint8_t alpha = 255) {
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c) {
      std::uint8_t* p = f.pixels.data() + (std::size_t(r) * f.width + c) * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = alpha;
    }
}

// A record from pixel measurements.
inline Record PixelRecord(const Font& f, std::uint16_t code, int u, int v, int w, int h, float x,
                          float y, float advance) {
  Record r;
  r.code = code;
  const float fw = float(f.width), fh = float(f.height);
  if (w > 0 && h > 0) {
    r.u = float(u) / fw;
    r.v = float(v) / fh;
    r.width = float(w) / fw;
    r.height = float(h) / fh;
  }
  r.x = x / fw;
  r.y = y / fh;
  r.advance = advance / fw;
  return r;
}

inline Bytes FileOf(const Font& f) {
  Bytes out;
  Write(f, out);
  return out;
}

// A seed font whose H is 20 texels high with its bottom at row 24, in a 512 x 512 atlas.
inline Bytes SeedFont(std::uint32_t w = 512, std::uint32_t h = 512, int capHeight = 20) {
  Font f = EmptyFont(w, h);
  Fill(f, 1, 1, capHeight, capHeight);
  f.records.push_back(PixelRecord(f, 'H', 1, 1, capHeight, capHeight, 1, 4, float(capHeight + 2)));
  return FileOf(f);
}

// A Latin game font drawn from DejaVu Sans: the seed font rebuilt from the outline font, with
// every letter from the Cyrillic block taken out again.
inline Bytes LatinFont(std::uint32_t w = 512, std::uint32_t h = 512, int capHeight = 20) {
  Bytes built;
  if (!FromTtf(SeedFont(w, h, capHeight), LoadFile(kDejaVuSans), u"", built)) return {};
  Font f;
  Read(built, f);
  std::erase_if(f.records, [](const Record& r) { return r.code >= 0x400 && r.code < 0x500; });
  return FileOf(f);
}

}  // namespace morvane::fonts::testing

namespace morvane::fonts::testing {

// A font of block letters: capitals capHeight high with 4-texel stems and 3-texel bars (H, E,
// I, O, L) and a small x two thirds as high, all standing on one baseline.
inline Font BlockFont(int capHeight) {
  Font f = EmptyFont(256, 256);
  int column = 1;
  auto letter = [&](std::uint16_t code, int w, int h, auto&& ink) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (ink(x, y, w, h)) Fill(f, column + x, 1 + y, 1, 1);
    f.records.push_back(
        PixelRecord(f, code, column, 1, w, h, 1, float(capHeight - h), float(w + 2)));
    column += w + 2;
  };
  const int mid = capHeight / 2;
  letter('H', 20, capHeight, [&](int x, int y, int w, int) {
    return x < 4 || x >= w - 4 || (y >= mid - 1 && y <= mid + 1);
  });
  letter('E', 16, capHeight, [&](int x, int y, int, int h) {
    return x < 4 || y < 3 || y >= h - 3 || (y >= mid - 1 && y <= mid + 1);
  });
  letter('I', 4, capHeight, [](int, int, int, int) { return true; });
  letter('O', 20, capHeight,
         [](int x, int y, int w, int h) { return x < 4 || x >= w - 4 || y < 3 || y >= h - 3; });
  letter('L', 14, capHeight, [](int x, int y, int, int h) { return x < 4 || y >= h - 3; });
  letter('x', 14, capHeight * 2 / 3, [](int x, int y, int w, int h) {
    return std::abs(x * h - y * w) < w * 2 || std::abs((w - 1 - x) * h - y * w) < w * 2;
  });
  return f;
}

}  // namespace morvane::fonts::testing
