#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "font_fixtures.h"
#include "recipe.h"

namespace morvane::fonts {
namespace {

std::set<std::uint32_t> CodesOf(const Bytes& bytes) {
  Font f;
  EXPECT_TRUE(Read(bytes, f));
  std::set<std::uint32_t> codes;
  for (const Record& r : f.records) codes.insert(r.code);
  return codes;
}

const Bytes& Latin() {
  static const Bytes latin = testing::LatinFont();
  return latin;
}

Bytes Without(const Bytes& bytes, std::uint16_t code) {
  Font f;
  Read(bytes, f);
  std::erase_if(f.records, [&](const Record& r) { return r.code == code; });
  return testing::FileOf(f);
}

TEST(AddLetters, CyrillicRecipeMakesTheWholeAlphabet) {
  const std::string_view recipe = CyrillicRecipe();
  EXPECT_EQ(std::count(recipe.begin(), recipe.end(), '\n'), 67);
  ASSERT_FALSE(Latin().empty());
  Bytes out;
  std::string error;
  ASSERT_TRUE(AddCyrillic(Latin(), out, &error)) << error;
  const auto codes = CodesOf(out);
  for (std::uint32_t c = 0x410; c <= 0x44F; ++c) EXPECT_TRUE(codes.count(c)) << std::hex << c;
  EXPECT_TRUE(codes.count(0x401));
  EXPECT_TRUE(codes.count(0x451));
  for (const auto c : CodesOf(Latin())) EXPECT_TRUE(codes.count(c)) << "kept " << c;

  // Every letter is drawn: none of the made letters is blank.
  Font f;
  ASSERT_TRUE(Read(out, f));
  const Maker maker(f);
  for (std::uint32_t c = 0x410; c <= 0x44F; ++c) {
    const Glyph g = maker.Get(c);
    int inked = 0;
    for (std::size_t i = 3; i < g.pixels.size(); i += 4) inked += g.pixels[i] > 128;
    EXPECT_GT(inked, 4) << std::hex << c;
  }
}

TEST(AddLetters, MetricsOfCopiesAndShapedLetters) {
  Bytes out;
  ASSERT_TRUE(AddCyrillic(Latin(), out));
  Font f;
  ASSERT_TRUE(Read(out, f));
  const Maker maker(f);
  const Glyph a = maker.Get('A'), cyrA = maker.Get(0x410);
  EXPECT_EQ(cyrA.x, a.x);
  EXPECT_EQ(cyrA.advance, a.advance);
  EXPECT_EQ(cyrA.pixels, a.pixels);
  const Glyph h = maker.Get('H'), ya = maker.Get(0x42F);
  EXPECT_FLOAT_EQ(ya.x, h.x);
  EXPECT_FLOAT_EQ(ya.advance - float(ya.width), h.advance - float(h.width));
}

TEST(AddLetters, ReportsWhatItCannotDo) {
  Bytes out, cyrillic;
  std::string error;
  ASSERT_TRUE(AddCyrillic(Latin(), cyrillic));
  EXPECT_FALSE(AddCyrillic(cyrillic, out, &error));
  EXPECT_EQ(error, "nothing to add");

  EXPECT_FALSE(AddCyrillic(Without(Latin(), 'I'), out, &error));
  EXPECT_EQ(error, "no H, E or I to make the letters of");

  EXPECT_FALSE(AddLetters(Latin(), "Ж = wide 1.4 X E\n# nothing else\n", out, &error));
  EXPECT_EQ(error, "line 1 not made; ");

  EXPECT_FALSE(AddLetters(Bytes(100), "", out, &error));
  EXPECT_EQ(error, "not a v1.4 font");
}

TEST(AddLetters, LettersThatNeedAMissingLetterAreLeftOut) {
  Bytes out;
  std::string error = "untouched";
  ASSERT_TRUE(AddCyrillic(Without(Latin(), 'X'), out, &error));
  EXPECT_EQ(error, "untouched");
  const auto codes = CodesOf(out);
  EXPECT_FALSE(codes.count(0x425));  // Х
  EXPECT_FALSE(codes.count(0x416));  // Ж
  EXPECT_FALSE(codes.count(0x436));  // ж
  EXPECT_TRUE(codes.count(0x445));   // х comes from the small x
  EXPECT_TRUE(codes.count(0x414));
}

TEST(AddLetters, LaterLinesSeeTheNewestLetter) {
  Bytes out;
  ASSERT_TRUE(AddLetters(Latin(), "U+E000 = I\nU+E000 = wide 3 U+E000\nU+E001 = U+E000\n", out));
  Font f;
  ASSERT_TRUE(Read(out, f));
  const Maker maker(f);
  int twice = 0;
  for (const Record& r : f.records) twice += r.code == 0xE000;
  EXPECT_EQ(twice, 2);
  EXPECT_EQ(maker.Get(0xE001).width, 3 * maker.Get('I').width);
}

}  // namespace
}  // namespace morvane::fonts
