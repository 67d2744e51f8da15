#include "atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "font_fixtures.h"
#include "recipe.h"

namespace morvane::fonts {
namespace {

using testing::EmptyFont;

NewGlyph Box(std::uint32_t code, int w, int h, float advance = 0.0f) {
  NewGlyph g;
  g.code = code;
  g.width = w;
  g.height = h;
  g.advance = advance;
  return g;
}

std::vector<std::uint32_t> Codes(const Font& f) {
  std::vector<std::uint32_t> codes;
  for (const Record& r : f.records) codes.push_back(r.code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

TEST(AtlasPack, KeepsOneFreeTexelAtTheEdges) {
  std::vector<Placement> places;
  EXPECT_TRUE(Pack({Box(1, 30, 5)}, 32, 32, places));
  EXPECT_EQ(places[0], Placement(1, 1));
  EXPECT_FALSE(Pack({Box(1, 31, 5)}, 32, 32, places));
  EXPECT_TRUE(Pack({Box(1, 5, 30)}, 32, 32, places));
  EXPECT_FALSE(Pack({Box(1, 5, 31)}, 32, 32, places));
}

TEST(AtlasPack, FillsShelvesTallestFirst) {
  std::vector<Placement> places;
  ASSERT_TRUE(Pack({Box(1, 42, 8), Box(2, 10, 10), Box(3, 0, 9), Box(4, 10, 10)}, 64, 64, places));
  EXPECT_EQ(places[1], Placement(1, 1));
  EXPECT_EQ(places[3], Placement(12, 1));
  EXPECT_EQ(places[0], Placement(1, 12));
  EXPECT_EQ(places[2], Placement(-1, -1));
}

// The font rebuild, following the drop rule literally: repack the whole list after each drop.
bool ReferenceFits(std::vector<NewGlyph> glyphs, int w, int h, std::vector<std::uint32_t>& kept) {
  auto cls = [](std::uint32_t c) {
    if ((c >= 192 && c <= 255 && c != 215 && c != 247) || (c >= 256 && c <= 1023) ||
        (c >= 1120 && c <= 8191))
      return 2;
    if ((c >= 160 && c <= 191 && c != 169 && c != 174) || c == 215 || c == 247) return 1;
    return 0;
  };
  std::vector<Placement> places;
  while (!Pack(glyphs, w, h, places)) {
    int best = -1;
    for (int i = 0; i < int(glyphs.size()); ++i) {
      const NewGlyph& g = glyphs[i];
      if (g.width < 1 || cls(g.code) == 0) continue;
      if (best < 0 || cls(g.code) > cls(glyphs[best].code) ||
          (cls(g.code) == cls(glyphs[best].code) &&
           std::int64_t(g.width) * g.height >
               std::int64_t(glyphs[best].width) * glyphs[best].height))
        best = i;
    }
    if (best < 0) return false;
    glyphs.erase(glyphs.begin() + best);
  }
  kept.clear();
  for (const NewGlyph& g : glyphs)
    if (g.code < 65536) kept.push_back(g.code);
  std::sort(kept.begin(), kept.end());
  return true;
}

TEST(AtlasRebuild, DropsTheSameGlyphsAsRepackingAfterEachDrop) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<NewGlyph> glyphs;
    const int n = 1 + int(random() % 120);
    for (int i = 0; i < n; ++i) {
      const std::uint32_t code = std::uint32_t(random() % 1300);
      glyphs.push_back(Box(code, int(random() % 14), int(random() % 14)));
    }
    Font font = EmptyFont(64, 64);
    Bytes out;
    std::vector<std::uint32_t> expected;
    const bool fits = ReferenceFits(glyphs, 64, 64, expected);
    ASSERT_EQ(Rebuild(font, {}, 0, 0, glyphs, out), fits) << round;
    if (fits) {
      Font back;
      ASSERT_TRUE(Read(out, back));
      ASSERT_EQ(Codes(back), expected) << round;
    }
  }
}

TEST(AtlasRebuild, GivesUpAccentedLettersBeforeSymbols) {
  // Only two of the three fit in one 32 x 32 atlas.
  const std::vector<NewGlyph> glyphs = {Box(191, 14, 20), Box(233, 12, 20), Box(65, 12, 20)};
  Font font = EmptyFont(32, 32);
  Bytes out;
  ASSERT_TRUE(Rebuild(font, {}, 0, 0, glyphs, out));
  Font back;
  ASSERT_TRUE(Read(out, back));
  EXPECT_EQ(Codes(back), (std::vector<std::uint32_t>{65, 191}));

  // Equal areas: the earlier goes first.
  font = EmptyFont(32, 32);
  ASSERT_TRUE(Rebuild(font, {}, 0, 0, {Box(300, 15, 20), Box(301, 15, 20)}, out));
  ASSERT_TRUE(Read(out, back));
  EXPECT_EQ(Codes(back), (std::vector<std::uint32_t>{301}));
}

TEST(AtlasRebuild, FailsWhenOnlyKeptGlyphsAreLeft) {
  Font font = EmptyFont(32, 32);
  Bytes out = {1, 2, 3};
  std::string error;
  EXPECT_FALSE(
      Rebuild(font, {}, 0, 0, {Box(65, 20, 20), Box(169, 20, 20), Box(1046, 20, 20)}, out, &error));
  EXPECT_EQ(error, "the glyphs do not fit the font's atlas (32x32)");
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST(AtlasRebuild, DrawsTheGlyphsAndMakesTheirRecords) {
  // Source: a 4 x 3 glyph at (2, 1) with distinct texels, a glyph reaching outside the source,
  // a glyph without bitmap, one beyond 16 bits and two spaces.
  const int sw = 8, sh = 6;
  Bytes source(sw * sh * 4);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = std::uint8_t(i + 1);
  NewGlyph a = Box('A', 4, 3, 5.0f);
  a.left = 2;
  a.top = 1;
  a.x = 1.0f;
  a.y = -2.0f;
  NewGlyph outside = Box('B', 4, 3, 4.0f);
  outside.left = 6;
  Font font = EmptyFont(64, 32);
  Bytes out;
  ASSERT_TRUE(Rebuild(font, source, sw, sh,
                      {a, outside, Box(' ', 0, 0, 5.0f), Box(70000, 2, 2), Box(' ', 0, 0, 7.0f)},
                      out));
  Font back;
  ASSERT_TRUE(Read(out, back));
  ASSERT_EQ(back.records.size(), 4u);
  EXPECT_EQ(back.fallback.advance, 7.0f / 64);
  EXPECT_EQ(back.fallback.u, -1.0f);

  const Maker maker(back);
  const Glyph drawn = maker.Get('A');
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(drawn.pixels[(y * 4 + x) * 4 + k], source[((1 + y) * sw + 2 + x) * 4 + k]);
  EXPECT_EQ(drawn.x, 1.0f);
  EXPECT_EQ(drawn.y, -2.0f);
  EXPECT_EQ(drawn.advance, 5.0f);
  const Glyph blank = maker.Get('B');
  EXPECT_TRUE(
      std::all_of(blank.pixels.begin(), blank.pixels.end(), [](std::uint8_t b) { return b == 0; }));
  for (const Record& r : back.records)
    if (r.code == ' ') {
      EXPECT_EQ(r.u, -1.0f);
    }
}

TEST(AtlasRebuild, EmptyListGivesAnEmptyFont) {
  Font font = testing::EmptyFont(32, 32);
  font.pixels.assign(font.pixels.size(), 9);
  Bytes out;
  ASSERT_TRUE(Rebuild(font, {}, 0, 0, {}, out));
  Font back;
  ASSERT_TRUE(Read(out, back));
  EXPECT_TRUE(back.records.empty());
  EXPECT_EQ(back.fallback.advance, 0.0f);
  EXPECT_TRUE(
      std::all_of(back.pixels.begin(), back.pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace morvane::fonts
