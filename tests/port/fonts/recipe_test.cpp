#include "recipe.h"

#include <gtest/gtest.h>

#include "font_fixtures.h"

namespace morvane::fonts {
namespace {

int Alpha(const Glyph& g, int x, int y) { return g.pixels[(std::size_t(y) * g.width + x) * 4 + 3]; }

class RecipeTest : public ::testing::Test {
 protected:
  explicit RecipeTest(int capHeight = 28)
      : font_(testing::BlockFont(capHeight)),
        maker_(font_),
        letters_(maker_),
        recipe_(maker_, letters_) {}

  Glyph Eval(const char* expression, bool* shapedOut = nullptr) {
    recipe_.Start(expression);
    bool shaped = shapedOut ? *shapedOut : false;
    Glyph g = recipe_.Expr(shaped);
    if (shapedOut) *shapedOut = shaped;
    return g;
  }

  Font font_;
  Maker maker_;
  Letters letters_;
  Recipe recipe_;
};

TEST(RecipeTokens, SplitOnBlanksAndParentheses) {
  EXPECT_EQ(Recipe::Tokens("bar top\t(hollow  H)\r"),
            (std::vector<std::string>{"bar", "top", "(", "hollow", "H", ")"}));
  EXPECT_TRUE(Recipe::Tokens("  ").empty());
}

TEST(RecipeTokens, CodeOfLettersAndWords) {
  struct Case {
    const char* token;
    std::uint32_t code;
  } cases[] = {{"U+0416", 0x416}, {"u+41", 0x41}, {"Ж", 0x416}, {"A", 'A'},    {"3", '3'},
               {"AB", 0},         {"", 0},        {"U+", 0},    {"€", 0x20AC}, {"Жx", 0}};
  for (const Case& c : cases) EXPECT_EQ(Recipe::CodeOf(c.token), c.code) << c.token;
}

TEST_F(RecipeTest, MeasuresStrokesFromHEAndI) {
  EXPECT_EQ(letters_.capHeight, 28);
  EXPECT_EQ(letters_.stem, 4);
  EXPECT_EQ(letters_.bar, 3);
}

TEST_F(RecipeTest, NumbersAreReadOnlyWhereExpected) {
  const Glyph h = maker_.Get('H');
  EXPECT_EQ(Eval("wide 1.4 H").width, 28);
  EXPECT_EQ(Eval("wide H").width, 20);
  // "3" is a letter after cap (the font has none), a number after wide.
  EXPECT_FALSE(Eval("cap 3").present);
  EXPECT_EQ(Eval("wide 3 I").width, 12);
  EXPECT_EQ(h.width, 20);
}

TEST_F(RecipeTest, BarOnAHollowH) {
  bool shaped = false;
  const Glyph g = Eval("bar top (hollow H)", &shaped);
  ASSERT_TRUE(g.present);
  EXPECT_TRUE(shaped);
  EXPECT_EQ(g.width, 20);
  EXPECT_EQ(g.height, 28);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Alpha(g, x, 1), 255) << x;
  EXPECT_EQ(Alpha(g, 10, 14), 0) << "the cross bar is gone";
  EXPECT_EQ(Alpha(g, 1, 20), 255);
  EXPECT_EQ(Alpha(g, 18, 20), 255);
  EXPECT_FALSE(recipe_.Incomplete());
}

TEST_F(RecipeTest, MissingOperandsAndBadExpressions) {
  const Glyph h = maker_.Get('H');
  EXPECT_EQ(Eval("over H Q").pixels, h.pixels);
  EXPECT_EQ(Eval("over Q H").pixels, h.pixels);
  EXPECT_FALSE(Eval("(flipV L").present);
  EXPECT_FALSE(Eval("flipH Q").present);

  EXPECT_FALSE(Eval("twist H").present);
  EXPECT_TRUE(recipe_.Incomplete()) << "the operand of an unknown word stays unread";

  EXPECT_EQ(Eval("wide 1.4 H E").width, 28);
  EXPECT_TRUE(recipe_.Incomplete());
}

TEST_F(RecipeTest, PlainLettersAreNotShaped) {
  bool shaped = true;
  Eval("H", &shaped);
  EXPECT_TRUE(shaped) << "a plain letter leaves the flag as the caller set it";
  Eval("closer (flipV H)", &shaped);
  EXPECT_FALSE(shaped);
  shaped = false;
  Eval("(flipV H)", &shaped);
  EXPECT_TRUE(shaped);
}

TEST_F(RecipeTest, MarkNeedsALetterTallerThanTheCapHeight) {
  EXPECT_EQ(Eval("mark H O").pixels, maker_.Get('H').pixels);
}

TEST_F(RecipeTest, MadeLettersComeBeforeTheFonts) {
  recipe_.madeLetters['H'] = Blank(3, 3);
  EXPECT_EQ(Eval("H").width, 3);
  EXPECT_EQ(Eval("U+48").width, 3);
}

TEST_F(RecipeTest, DeepNestingEndsTheExpression) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "flipH (";
  deep += "H";
  EXPECT_FALSE(Eval(deep.c_str()).present);
  EXPECT_TRUE(recipe_.Incomplete());
}

class TallRecipeTest : public RecipeTest {
 protected:
  TallRecipeTest() : RecipeTest(30) {}
};

TEST_F(TallRecipeTest, StemReachesAboveAndBelow) {
  const Glyph o = maker_.Get('O');
  const Glyph g = Eval("stem center 0.1 O");
  EXPECT_EQ(g.height, o.height + 6);
  EXPECT_EQ(g.y, o.y - 3);
  EXPECT_EQ(Alpha(g, 10, 0), 255);
  EXPECT_EQ(Alpha(g, 10, g.height - 1), 255);
}

TEST_F(TallRecipeTest, SmallScalesToTheHeightOfX) {
  bool shaped = true;
  const Glyph g = Eval("small H", &shaped);
  EXPECT_FALSE(shaped);
  EXPECT_EQ(g.height, 20);
  EXPECT_EQ(g.y, 10.0f) << "the small letter stands on the baseline like x";
}

}  // namespace
}  // namespace morvane::fonts
