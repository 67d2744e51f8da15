// The font tools: game fonts ("v1.4" files) rebuilt from outline fonts, from BMFont text
// descriptions or with letters made from their own letters, and game fonts exported as BMFont,
// atlas pixels or a rendered line of text. Every operation works on bytes and RGBA images only,
// runs on its caller's thread and keeps no state. Failures return false and, when an error text
// is given, fill it with one lower-case phrase.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::fonts {

using Bytes = std::vector<std::uint8_t>;

// Replaces a game font with the glyphs of an outline font (TrueType, OpenType, or the first font
// of a collection), scaled so that its H matches the game font's H in height and baseline.
// extra lists further characters the new font should carry when the outline font has them.
bool FromTtf(std::span<const std::uint8_t> gameFont, std::span<const std::uint8_t> outlineFont,
             std::u16string_view extra, Bytes& out, std::string* error = nullptr);

// Loads one BMFont page image by its file name as written in the .fnt: RGBA pixels, rows top
// to bottom. False when the page cannot be had.
using PageLoader =
    std::function<bool(const std::string& file, Bytes& pixels, int& width, int& height)>;

// The key=value fields of one BMFont text line, after its tag.
std::map<std::string, std::string> Fields(std::string_view line);

// Replaces a game font with the glyphs of a BMFont text description and its pages.
bool FromBmfont(std::span<const std::uint8_t> gameFont, std::string_view fntText,
                const PageLoader& loadPage, Bytes& out, std::string* error = nullptr);

// Writes a game font (with the built-in Cyrillic letters added when that works) as a BMFont
// text description whose one page is name + ".png", and that page as PNG bytes.
bool ExportBmfont(std::span<const std::uint8_t> gameFont, const std::string& name,
                  std::string& fntText, Bytes& png, std::string* error = nullptr);

// The game font's atlas as RGBA pixels, rows top to bottom.
bool AtlasImage(std::span<const std::uint8_t> gameFont, Bytes& pixels, int& width, int& height);

// Renders a line of text with the game font into an RGBA image.
bool DrawText(std::span<const std::uint8_t> gameFont, std::u16string_view text, Bytes& pixels,
              int& width, int& height);

// Adds the letters a recipe text makes out of the font's own letters; letters the font already
// has are kept as they are.
bool AddLetters(std::span<const std::uint8_t> gameFont, std::string_view recipe, Bytes& out,
                std::string* error = nullptr);

// AddLetters with the built-in Cyrillic recipe.
bool AddCyrillic(std::span<const std::uint8_t> gameFont, Bytes& out, std::string* error = nullptr);

// The built-in recipe that makes the Cyrillic alphabet out of Latin letters.
const char* CyrillicRecipe();

}  // namespace morvane::fonts
