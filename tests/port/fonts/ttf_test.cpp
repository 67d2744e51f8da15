#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <cstring>
#include <functional>
#include <set>

#include "font_fixtures.h"
#include "recipe.h"

namespace morvane::fonts {
namespace {

using testing::kDejaVuSans;
using testing::LoadFile;
using testing::SeedFont;

const Bytes& DejaVu() {
  static const Bytes font = LoadFile(kDejaVuSans);
  return font;
}

TEST(FromTtf, MatchesTheGameFontsCapitalH) {
  ASSERT_FALSE(DejaVu().empty()) << kDejaVuSans;
  Bytes out;
  std::string error;
  ASSERT_TRUE(FromTtf(SeedFont(), DejaVu(), u"\u2192\uE123", out, &error)) << error;
  Font f;
  ASSERT_TRUE(Read(out, f));
  const Maker maker(f);
  const Glyph h = maker.Get('H');
  ASSERT_TRUE(h.present);
  EXPECT_GE(h.height, 20);
  EXPECT_LE(h.height, 21);
  EXPECT_EQ(h.y + float(h.height), 24.0f) << "the H stands on the game font's baseline";

  std::set<std::uint32_t> codes;
  for (const Record& r : f.records) codes.insert(r.code);
  EXPECT_TRUE(codes.count(0x2192)) << "extra characters the outline font has";
  EXPECT_FALSE(codes.count(0xE123)) << "extra characters it lacks";
  EXPECT_TRUE(codes.count(0x416));
  EXPECT_TRUE(codes.count(0xE9));
  for (const Record& r : f.records) {
    EXPECT_GE(r.code, 32);
    if (r.code == ' ') {
      EXPECT_EQ(r.u, -1.0f);
      EXPECT_GT(r.advance, 0.0f);
      EXPECT_EQ(f.fallback.advance, r.advance);
    }
  }
}

TEST(FromTtf, DropsGameFontCodesTheOutlineLacks) {
  Font seed;
  ASSERT_TRUE(Read(SeedFont(), seed));
  seed.records.push_back(testing::PixelRecord(seed, 0xE000, 30, 1, 5, 5, 0, 0, 6));
  seed.records.push_back(testing::PixelRecord(seed, 9, 40, 1, 5, 5, 0, 0, 6));
  Bytes out;
  ASSERT_TRUE(FromTtf(testing::FileOf(seed), DejaVu(), u"", out));
  Font f;
  ASSERT_TRUE(Read(out, f));
  for (const Record& r : f.records) {
    EXPECT_NE(r.code, 0xE000);
    EXPECT_NE(r.code, 9);
  }
}

TEST(FromTtf, RejectsWhatIsNotAnOutlineFont) {
  Bytes out = {7};
  std::string error;
  EXPECT_FALSE(FromTtf(SeedFont(), Bytes(), u"", out, &error));
  EXPECT_EQ(error, "not a TrueType or OpenType font");
  EXPECT_FALSE(FromTtf(SeedFont(), Bytes(5000, 0x41), u"", out, &error));
  EXPECT_EQ(error, "not a TrueType or OpenType font");
  EXPECT_FALSE(FromTtf(Bytes(10), DejaVu(), u"", out, &error));
  EXPECT_EQ(error, "not a v1.4 font");
  EXPECT_EQ(out, Bytes{7});
}

// Offsets of one table record of the outline font's directory.
std::size_t TableRecord(const Bytes& font, const char* tag) {
  const int tables = (font[4] << 8) | font[5];
  for (int i = 0; i < tables; ++i)
    if (std::memcmp(font.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
  return 0;
}
std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
         (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

TEST(FromTtf, HostileOutlineFontsAreRejectedNotFollowed) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"truncated", [](Bytes& b) { b.resize(b.size() / 3); }},
      {"glyf table past the end",
       [](Bytes& b) { Put32(b, TableRecord(b, "glyf") + 8, 0xFFFFFF00u); }},
      {"cmap subtable past the end",
       [](Bytes& b) {
         const std::size_t cmap = Be32(b, TableRecord(b, "cmap") + 8);
         Put32(b, cmap + 8, 0x7FFFFFF0u);
       }},
      {"table directory past the end",
       [](Bytes& b) {
         b[4] = 0xFF;
         b[5] = 0xFF;
       }},
  };
  for (const Case& c : cases) {
    Bytes font = DejaVu();
    c.damage(font);
    Bytes out;
    std::string error;
    EXPECT_FALSE(FromTtf(SeedFont(), font, u"", out, &error)) << c.name;
    EXPECT_EQ(error, "not a TrueType or OpenType font") << c.name;
  }
}

TEST(FromTtf, CompositeGlyphThatContainsItselfIsRejected) {
  Bytes font = DejaVu();
  // Make the H (found through the real cmap) a composite of itself.
  Font seed;
  const std::size_t head = Be32(font, TableRecord(font, "head") + 8);
  const bool longLoca = font[head + 51] != 0;
  const std::size_t loca = Be32(font, TableRecord(font, "loca") + 8);
  const std::size_t glyf = Be32(font, TableRecord(font, "glyf") + 8);
  stbtt_fontinfo info;
  ASSERT_TRUE(stbtt_InitFont(&info, font.data(), 0));
  const int h = stbtt_FindGlyphIndex(&info, 'H');
  const std::size_t at =
      glyf + (longLoca ? Be32(font, loca + 4 * h)
                       : 2 * ((font[loca + 2 * h] << 8) | font[loca + 2 * h + 1]));
  font[at] = 0xFF;  // -1 contours: composite
  font[at + 1] = 0xFF;
  font[at + 10] = 0x00;  // flags: byte arguments, no more components
  font[at + 11] = 0x00;
  font[at + 12] = std::uint8_t(h >> 8);
  font[at + 13] = std::uint8_t(h);
  Bytes out;
  std::string error;
  EXPECT_FALSE(FromTtf(SeedFont(), font, u"", out, &error));
  EXPECT_EQ(error, "not a TrueType or OpenType font");
}

TEST(FromTtf, GlyphsTooBigForAnySheetFail) {
  Font seed = testing::EmptyFont(64, 64);
  testing::Fill(seed, 1, 1, 4, 60);
  seed.records.push_back(testing::PixelRecord(seed, 'H', 1, 1, 4, 60, 0, 0, 5));
  seed.records[0].height = 200.0f;  // an H 12800 texels high
  Bytes out;
  std::string error;
  EXPECT_FALSE(FromTtf(testing::FileOf(seed), DejaVu(), u"", out, &error));
  EXPECT_EQ(error, "the glyphs do not fit an atlas");
}

TEST(FromTtf, TooSmallAnAtlasNamesItsSize) {
  Bytes out;
  std::string error;
  EXPECT_FALSE(FromTtf(SeedFont(64, 64), DejaVu(), u"", out, &error));
  EXPECT_EQ(error, "the glyphs do not fit the font's atlas (64x64)");
}

}  // namespace
}  // namespace morvane::fonts
