#include "glyph.h"

#include <gtest/gtest.h>

namespace morvane::fonts {
namespace {

// A glyph whose pixel (x, y) has every byte equal to 10 * y + x + 1 (all distinct and opaque).
Glyph Numbered(int w, int h) {
  Glyph g = Blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k)
        g.pixels[(std::size_t(y) * w + x) * 4 + k] = std::uint8_t(10 * y + x + 1);
  return g;
}

int At(const Glyph& g, int x, int y, int k = 3) {
  return g.pixels[(std::size_t(y) * g.width + x) * 4 + k];
}

// Rows of a glyph: '#' opaque, '.' transparent.
Glyph FromRows(const std::vector<std::string>& rows) {
  Glyph g = Blank(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (rows[y][x] == '#')
        for (int k = 0; k < 4; ++k) g.pixels[(std::size_t(y) * g.width + x) * 4 + k] = 255;
  return g;
}

TEST(GlyphOps, BlankRaisesSizesToOne) {
  const Glyph g = Blank(0, -5);
  EXPECT_EQ(g.width, 1);
  EXPECT_EQ(g.height, 1);
  EXPECT_EQ(g.pixels, std::vector<std::uint8_t>(4, 0));
  EXPECT_TRUE(g.present);
  EXPECT_EQ(g.advance, 0.0f);
}

TEST(GlyphOps, CropClampsItsRectangle) {
  Glyph g = Numbered(5, 6);
  g.x = 1.5f;
  g.y = 2.0f;
  g.advance = 7.0f;
  const Glyph rows = Crop(g, 0, 3, 5, 10);
  EXPECT_EQ(rows.width, 5);
  EXPECT_EQ(rows.height, 3);
  EXPECT_EQ(rows.y, 5.0f);
  EXPECT_EQ(rows.x, 1.5f);
  EXPECT_EQ(rows.advance, 7.0f);
  EXPECT_EQ(At(rows, 0, 0), At(g, 0, 3));

  const Glyph thin = Crop(g, 1, 0, 0, 2);
  EXPECT_EQ(thin.width, 1);
  EXPECT_EQ(At(thin, 0, 1), At(g, 1, 1));

  const Glyph past = Crop(g, 9, -3, 3, 1);
  EXPECT_EQ(past.width, 1);
  EXPECT_EQ(At(past, 0, 0), At(g, 4, 0));
  EXPECT_EQ(past.y, 2.0f);
}

TEST(GlyphOps, ResizeScalesMetricsAndKeepsItsOwnSize) {
  Glyph g = Numbered(10, 4);
  g.x = 2.0f;
  g.advance = 12.0f;
  const Glyph wide = Resize(g, 20, 4);
  EXPECT_EQ(wide.x, 4.0f);
  EXPECT_EQ(wide.advance, 22.0f);
  EXPECT_EQ(wide.width, 20);

  const Glyph same = Resize(g, 10, 4);
  EXPECT_EQ(same.pixels, g.pixels);

  // Halving a two-pixel row averages it: pixel centres fall between the source pixels.
  Glyph pair = Blank(2, 1);
  pair.pixels = {0, 0, 0, 0, 200, 200, 200, 201};
  const Glyph half = Resize(pair, 1, 1);
  EXPECT_EQ(At(half, 0, 0, 0), 100);
  EXPECT_EQ(At(half, 0, 0, 3), 101);  // 100.5 rounds away from zero

  const Glyph scaled = Scale(g, 1.25f, 0.5f);
  EXPECT_EQ(scaled.width, 13);  // 12.5 rounds up
  EXPECT_EQ(scaled.height, 2);
}

TEST(GlyphOps, MirrorsUndoThemselves) {
  const Glyph g = Numbered(3, 4);
  EXPECT_EQ(At(FlipH(g), 0, 1), At(g, 2, 1));
  EXPECT_EQ(At(FlipV(g), 0, 0), At(g, 0, 3));
  EXPECT_EQ(At(Rot180(g), 0, 0), At(g, 2, 3));
  EXPECT_EQ(FlipH(FlipH(g)).pixels, g.pixels);
  EXPECT_EQ(FlipV(FlipV(g)).pixels, g.pixels);
  EXPECT_EQ(Rot180(Rot180(g)).pixels, g.pixels);
}

TEST(GlyphOps, EraseClearsOnlyInsideTheGlyph) {
  Glyph g = Numbered(4, 4);
  Erase(g, -2, 1, 4, 100);
  EXPECT_EQ(At(g, 1, 3), 0);
  EXPECT_EQ(At(g, 2, 3), 33);
  EXPECT_EQ(At(g, 1, 0), 2);
  Glyph missing;
  Erase(missing, 0, 0, 5, 5);
  EXPECT_FALSE(missing.present);
}

TEST(GlyphOps, OverGrowsTheCanvasAndKeepsTheLargerBytes) {
  Glyph a = Numbered(4, 4);
  a.x = 1.0f;
  a.y = 10.0f;
  a.advance = 6.0f;
  const Glyph b = Numbered(2, 2);

  const Glyph left = Over(a, b, -3, 0);
  EXPECT_EQ(left.width, 7);
  EXPECT_EQ(left.x, -2.0f);
  EXPECT_EQ(left.advance, 9.0f);
  EXPECT_EQ(At(left, 3, 0), At(a, 0, 0));

  const Glyph up = Over(a, b, 0, -4);
  EXPECT_EQ(up.height, 8);
  EXPECT_EQ(up.y, 6.0f);

  const Glyph overlap = Over(a, b, 1, 1);  // b's bytes are smaller than a's where they meet
  EXPECT_EQ(overlap.pixels, a.pixels);
  const Glyph reversed = Over(b, a, -1, -1);
  EXPECT_EQ(At(reversed, 1, 1), At(a, 1, 1));
  EXPECT_EQ(Over(a, Glyph{}, 5, 5).width, 5) << "an empty glyph still reaches to its offset";
}

TEST(GlyphOps, CloserMarkShrinksTheGapUnderTheMark) {
  const Glyph g = FromRows({"#..", "...", "...", "...", "...", "...", "###", "###"});
  Glyph withY = g;
  withY.y = 1.0f;
  const Glyph closer = CloserMark(withY, 2);
  EXPECT_EQ(closer.height, 5);
  EXPECT_EQ(closer.y, 4.0f);
  EXPECT_EQ(At(closer, 0, 0), 255);
  EXPECT_EQ(At(closer, 0, 2), 0);
  EXPECT_EQ(At(closer, 1, 3), 255);

  EXPECT_EQ(CloserMark(g, 5).pixels, g.pixels);
  EXPECT_EQ(CloserMark(g, 5).height, g.height);
  const Glyph oneRun = FromRows({"...", "###", "###", "..."});
  EXPECT_EQ(CloserMark(oneRun, 0).pixels, oneRun.pixels);
  const Glyph empty = FromRows({"...", "..."});
  EXPECT_EQ(CloserMark(empty, 0).pixels, empty.pixels);
}

TEST(GlyphOps, HugeRequestsStayBounded) {
  const Glyph g = Numbered(3, 3);
  const Glyph big = Scale(g, 1e30f, 1e30f);
  EXPECT_EQ(big.width, kMaxGlyphSide);
  EXPECT_EQ(Over(g, g, 1 << 30, -(1 << 30)).width, kMaxGlyphSide);
}

}  // namespace
}  // namespace morvane::fonts
