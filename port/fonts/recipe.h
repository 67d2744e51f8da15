// Making letters out of a font's own letters: cutting glyphs out of a parsed font (Maker),
// measuring its strokes (Letters) and evaluating recipe expressions such as
// "bar top (hollow H)" (Recipe).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "font_file.h"
#include "glyph.h"

namespace morvane::fonts {

// Read-only view of a parsed font that hands out single letters.
class Maker {
 public:
  explicit Maker(const Font& font);
  // The font's letter (for repeated codes the later record), or a missing glyph.
  Glyph Get(std::uint32_t code) const;
  const Font& font() const { return font_; }
  bool Has(std::uint16_t code) const { return byCode_.count(code) != 0; }

 private:
  const Font& font_;
  std::map<std::uint16_t, Record> byCode_;
};

// Stroke measurements of a font, taken from its H, E and I.
class Letters {
 public:
  explicit Letters(const Maker& maker);
  // A horizontal bar in the font's style, length pixels long and bar() thick.
  Glyph Bar(int length) const;
  // A vertical stem, stem() wide and length pixels long.
  Glyph Stem(int length) const;

  const Maker& maker;
  int capHeight = 0;
  int stem = 1;
  int bar = 1;
  Glyph letterH, letterE, letterI;
};

// Tokenizer and evaluator of one recipe expression at a time; madeLetters carries the letters
// made by earlier lines of the same recipe text.
class Recipe {
 public:
  Recipe(const Maker& maker, const Letters& letters) : maker_(maker), letters_(letters) {}

  static std::vector<std::string> Tokens(std::string_view text);
  // The character a token names (one UTF-8 character, or U+hex), or 0 for a word.
  static std::uint32_t CodeOf(std::string_view token);

  // Starts evaluating a new expression.
  void Start(std::string_view expression);
  const std::string& Peek() const;
  bool Word(std::string_view word);
  float Number(float fallback);
  // Evaluates the expression at the current token. shaped is set when the outermost step is
  // an operation that gives the letter a new shape.
  Glyph Expr(bool& shaped);
  // Whether tokens are left after the last expression, or it nested too deeply to evaluate.
  bool Incomplete() const { return tooDeep_ || pos_ < tokens_.size(); }

  std::map<std::uint16_t, Glyph> madeLetters;

 private:
  Glyph Operand();
  Glyph Operation(const std::string& word, bool& shaped);

  const Maker& maker_;
  const Letters& letters_;
  std::vector<std::string> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace morvane::fonts
