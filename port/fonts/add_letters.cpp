// Adding letters made by a recipe text to a game font, and the built-in Cyrillic recipe.
#include <algorithm>
#include <cstring>

#include "atlas.h"
#include "font_file.h"
#include "font_tools.h"
#include "recipe.h"

namespace morvane::fonts {
namespace {

// Lines that name a Cyrillic letter come after the line that makes it: later lines read made
// letters before the font's own.
constexpr const char kCyrillicRecipe[] =
    "# Cyrillic of the game's own letters.\n"
    "А = A\n"
    "В = B\n"
    "Е = E\n"
    "Ё = closer Ë\n"
    "К = K\n"
    "М = M\n"
    "Н = H\n"
    "О = O\n"
    "Р = P\n"
    "С = C\n"
    "Т = T\n"
    "Х = X\n"
    "У = Y\n"
    "Я = flipH R\n"
    "И = flipH N\n"
    "Г = flipV L\n"
    "Л = flipV V\n"
    "З = cap 3\n"
    "Ч = cap (rot180 h)\n"
    "П = bar top (hollow H)\n"
    "Б = over (flipV L) (belowMiddle B)\n"
    "Д = legs (wide 0.9 П)\n"
    "Ж = stem center (wide 1.4 X)\n"
    "Й = mark И Ñ\n"
    "Ф = stem center 0.1 O\n"
    "Ц = tail (flipV П)\n"
    "Ш = stem center (flipV (wide 1.45 П))\n"
    "Щ = tail Ш\n"
    "Ь = flipV P\n"
    "Ъ = arm Ь\n"
    "Ы = beside 0.5 Ь I\n"
    "Э = bar middle 0.55 right (flipH C)\n"
    "Ю = join 0.67 I (wide 0.85 O)\n"
    "а = a\n"
    "б = small Б\n"
    "в = small В\n"
    "г = small Г\n"
    "д = small Д\n"
    "е = e\n"
    "ё = closer ë\n"
    "ж = small Ж\n"
    "з = small З\n"
    "и = small И\n"
    "й = small Й\n"
    "к = small К\n"
    "л = small Л\n"
    "м = small М\n"
    "н = small Н\n"
    "о = o\n"
    "п = small П\n"
    "р = p\n"
    "с = c\n"
    "т = small Т\n"
    "у = y\n"
    "ф = stemSpan b p (wide 1.3 o)\n"
    "х = x\n"
    "ц = small Ц\n"
    "ч = small Ч\n"
    "ш = small Ш\n"
    "щ = small Щ\n"
    "ъ = small Ъ\n"
    "ы = small Ы\n"
    "ь = small Ь\n"
    "э = small Э\n"
    "ю = small Ю\n"
    "я = small Я\n";

struct Made {
  std::uint16_t code;
  Glyph glyph;
};

}  // namespace

const char* CyrillicRecipe() { return kCyrillicRecipe; }

bool AddCyrillic(std::span<const std::uint8_t> gameFont, Bytes& out, std::string* error) {
  return AddLetters(gameFont, kCyrillicRecipe, out, error);
}

bool AddLetters(std::span<const std::uint8_t> gameFont, std::string_view recipeText, Bytes& out,
                std::string* error) {
  Font font;
  if (!Read(gameFont, font, error)) return false;
  const Maker maker(font);
  if (font.records.empty() || !maker.Has('H') || !maker.Has('E') || !maker.Has('I')) {
    if (error) *error = "no H, E or I to make the letters of";
    return false;
  }
  const Letters letters(maker);
  Recipe recipe(maker, letters);
  std::vector<Made> made;
  std::string failures;

  std::size_t lineNumber = 0;
  std::string_view rest = recipeText;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;

    line = line.substr(0, line.find('#'));
    const std::size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos) continue;
    const std::vector<std::string> target = Recipe::Tokens(line.substr(0, eq));
    if (target.size() != 1) continue;
    const std::uint32_t code = Recipe::CodeOf(target[0]);
    if (code < 1 || code > 0xFFFF) continue;

    recipe.Start(line.substr(eq + 1));
    bool shaped = false;
    Glyph g = recipe.Expr(shaped);
    if (!g.present || recipe.Incomplete()) {
      failures += "line " + std::to_string(lineNumber) + " not made; ";
      continue;
    }
    if (shaped) {
      g.x = letters.letterH.x;
      g.advance = float(g.width) + (letters.letterH.advance - float(letters.letterH.width));
    }
    recipe.madeLetters[std::uint16_t(code)] = g;
    made.push_back({std::uint16_t(code), std::move(g)});
  }

  std::erase_if(made, [&](const Made& m) { return maker.Has(m.code); });
  if (made.empty()) {
    if (error) *error = failures.empty() ? "nothing to add" : failures;
    return false;
  }

  // The made letters go into a strip under the old atlas, one free column between them. A
  // letter too big for the font's atlas can never be placed, so its pixels are left out.
  const int aw = int(font.width);
  const int ah = int(font.height);
  auto placeable = [&](const Glyph& g) { return g.width + 2 <= aw && g.height + 2 <= ah; };
  std::int64_t stripWidth = 0;
  int tallest = 0;
  for (const Made& m : made) {
    if (!placeable(m.glyph)) continue;
    stripWidth += m.glyph.width + 1;
    tallest = std::max(tallest, m.glyph.height);
  }
  const int newWidth = int(std::max<std::int64_t>(stripWidth, aw));
  const int newHeight = ah + tallest;
  Bytes atlas(std::size_t(newWidth) * newHeight * 4, 0);
  for (int y = 0; y < ah; ++y)
    std::memcpy(atlas.data() + std::size_t(y) * newWidth * 4,
                font.pixels.data() + std::size_t(y) * aw * 4, std::size_t(aw) * 4);

  std::vector<NewGlyph> glyphs;
  glyphs.reserve(font.records.size() + made.size());
  for (const Record& r : font.records) {
    NewGlyph g;
    g.code = r.code;
    if (r.u >= 0.0f) {
      g.left = Nearest(r.u * float(aw));
      g.top = Nearest(r.v * float(ah));
      g.width = Nearest(r.width * float(aw));
      g.height = Nearest(r.height * float(ah));
    }
    g.x = r.x * float(aw);
    g.y = r.y * float(ah);
    g.advance = r.advance * float(aw);
    glyphs.push_back(g);
  }
  int column = 0;
  for (const Made& m : made) {
    NewGlyph g;
    g.code = m.code;
    g.left = -1;
    g.top = ah;
    g.width = m.glyph.width;
    g.height = m.glyph.height;
    g.x = m.glyph.x;
    g.y = m.glyph.y;
    g.advance = m.glyph.advance;
    if (placeable(m.glyph)) {
      g.left = column;
      for (int y = 0; y < m.glyph.height; ++y)
        std::memcpy(atlas.data() + (std::size_t(ah + y) * newWidth + column) * 4,
                    m.glyph.pixels.data() + std::size_t(y) * m.glyph.width * 4,
                    std::size_t(m.glyph.width) * 4);
      column += m.glyph.width + 1;
    }
    glyphs.push_back(g);
  }
  return Rebuild(font, atlas, newWidth, newHeight, std::move(glyphs), out, error);
}

}  // namespace morvane::fonts
