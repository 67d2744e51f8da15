// BMFont text import and export, the atlas as plain pixels, and a line of text drawn with a
// game font.
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "atlas.h"
#include "font_file.h"
#include "font_tools.h"
#include "recipe.h"

namespace morvane::fonts {
namespace {

// Images larger than this are not drawn; no real line of text comes near it.
constexpr std::int64_t kMaxTextImageBytes = std::int64_t(1) << 30;

// Leading decimal integer with an optional sign; 0 when the value does not start with one.
// Held within +-2^40 so that sums and conversions stay defined.
std::int64_t Number(const std::string* value) {
  if (!value) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+'))
    negative = (*value)[i++] == '-';
  std::int64_t n = 0;
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i)
    n = std::min<std::int64_t>(n * 10 + ((*value)[i] - '0'), std::int64_t(1) << 40);
  return negative ? -n : n;
}

std::int32_t Int(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

const std::string* Find(const std::map<std::string, std::string>& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

template <typename... Args>
void AppendLine(std::string& out, const char* pattern, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  out += buffer;
}

void AppendPng(void* context, void* data, int size) {
  auto* png = static_cast<Bytes*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  png->insert(png->end(), bytes, bytes + size);
}

}  // namespace

std::map<std::string, std::string> Fields(std::string_view line) {
  std::map<std::string, std::string> fields;
  std::size_t i = line.find(' ');
  if (i == std::string_view::npos) return fields;
  for (;;) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    const std::size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string key(line.substr(i, eq - i));
    std::size_t v = eq + 1;
    std::string value;
    if (v < line.size() && line[v] == '"') {
      const std::size_t close = line.find('"', v + 1);
      if (close == std::string_view::npos) {
        value = line.substr(v + 1);
        i = line.size();
      } else {
        value = line.substr(v + 1, close - v - 1);
        i = close + 1;
      }
    } else {
      const std::size_t blank = line.find(' ', v);
      const std::size_t stop = blank == std::string_view::npos ? line.size() : blank;
      value = line.substr(v, stop - v);
      i = stop;
    }
    fields[std::move(key)] = std::move(value);
  }
  return fields;
}

bool FromBmfont(std::span<const std::uint8_t> gameFont, std::string_view fntText,
                const PageLoader& loadPage, Bytes& out, std::string* error) {
  Font font;
  if (!Read(gameFont, font, error)) return false;

  std::map<std::int64_t, std::string> pages;
  std::vector<std::map<std::string, std::string>> chars;
  std::string_view rest = fntText;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsWith(line, "page ")) {
      auto fields = Fields(line);
      const std::string* file = Find(fields, "file");
      pages[Number(Find(fields, "id"))] = file ? *file : std::string();
    } else if (StartsWith(line, "char ")) {
      chars.push_back(Fields(line));
    }
  }
  if (pages.empty() || chars.empty()) {
    if (error) *error = "a .fnt with no pages or no chars (only the text format is read)";
    return false;
  }

  struct Page {
    Bytes pixels;
    int width = 0, height = 0;
    std::int64_t top = 0;
  };
  std::map<std::int64_t, Page> loaded;
  std::int64_t combinedWidth = 0, combinedHeight = 0;
  for (const auto& [number, file] : pages) {
    Page page;
    const bool ok = loadPage && loadPage(file, page.pixels, page.width, page.height) &&
                    page.width >= 0 && page.height >= 0 &&
                    page.pixels.size() >= std::size_t(page.width) * std::size_t(page.height) * 4 &&
                    combinedHeight + page.height <= INT_MAX / 4;
    if (!ok) {
      if (error) *error = "page " + file + " not read";
      return false;
    }
    page.top = combinedHeight;
    combinedHeight += page.height;
    combinedWidth = std::max<std::int64_t>(combinedWidth, page.width);
    loaded.emplace(number, std::move(page));
  }

  Bytes combined(std::size_t(combinedWidth) * std::size_t(combinedHeight) * 4, 0);
  for (const auto& [number, page] : loaded)
    for (int y = 0; y < page.height; ++y)
      std::memcpy(combined.data() + (std::size_t(page.top + y) * combinedWidth) * 4,
                  page.pixels.data() + std::size_t(y) * page.width * 4,
                  std::size_t(page.width) * 4);

  std::vector<NewGlyph> glyphs;
  glyphs.reserve(chars.size());
  for (const auto& fields : chars) {
    NewGlyph g;
    g.code = std::uint32_t(Number(Find(fields, "id")));
    const auto page = loaded.find(Number(Find(fields, "page")));
    const std::int64_t pageTop = page == loaded.end() ? 0 : page->second.top;
    g.left = Int(Number(Find(fields, "x")));
    g.top = Int(Number(Find(fields, "y")) + pageTop);
    g.width = Int(Number(Find(fields, "width")));
    g.height = Int(Number(Find(fields, "height")));
    g.x = float(Number(Find(fields, "xoffset")));
    g.y = float(Number(Find(fields, "yoffset")));
    g.advance = float(Number(Find(fields, "xadvance")));
    glyphs.push_back(g);
  }
  return Rebuild(font, combined, int(combinedWidth), int(combinedHeight), std::move(glyphs), out,
                 error);
}

bool ExportBmfont(std::span<const std::uint8_t> gameFont, const std::string& name,
                  std::string& fntText, Bytes& png, std::string* error) {
  Bytes withCyrillic;
  const bool added = AddCyrillic(gameFont, withCyrillic, nullptr);
  const std::span<const std::uint8_t> chosen =
      added ? std::span<const std::uint8_t>(withCyrillic) : gameFont;
  Font font;
  if (!Read(chosen, font, error)) return false;

  const float w = float(font.width);
  const float h = float(font.height);
  const Record* capitalH = nullptr;
  for (const Record& r : font.records) {
    if (r.code == 72) {
      capitalH = &r;
      break;
    }
  }
  const int size = capitalH ? Nearest(capitalH->height * h) : 0;
  const int lineHeight = capitalH ? Nearest(capitalH->height * h * 1.25f) : 0;
  const int base = capitalH ? Nearest((capitalH->y + capitalH->height) * h) : Nearest(0.1f * h);

  std::string text;
  AppendLine(text,
             "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
             "smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n",
             name.c_str(), size);
  AppendLine(text, "common lineHeight=%d base=%d scaleW=%u scaleH=%u pages=1 packed=0\n",
             lineHeight, base, unsigned(font.width), unsigned(font.height));
  AppendLine(text, "page id=0 file=\"%s.png\"\n", name.c_str());
  AppendLine(text, "chars count=%zu\n", font.records.size());
  for (const Record& r : font.records) {
    int x = 0, y = 0, cw = 0, ch = 0;
    if (r.u >= 0.0f) {
      x = Nearest(r.u * w);
      y = Nearest(r.v * h);
      cw = Nearest(r.width * w);
      ch = Nearest(r.height * h);
    }
    AppendLine(text,
               "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d "
               "page=0 chnl=15\n",
               unsigned(r.code), x, y, cw, ch, Nearest(r.x * w), Nearest(r.y * h),
               Nearest(r.advance * w));
  }
  fntText = std::move(text);

  png.clear();
  if (!stbi_write_png_to_func(AppendPng, &png, int(font.width), int(font.height), 4,
                              font.pixels.data(), int(font.width) * 4))
    png.clear();
  return !png.empty();
}

bool AtlasImage(std::span<const std::uint8_t> gameFont, Bytes& pixels, int& width, int& height) {
  Font font;
  if (!Read(gameFont, font)) return false;
  pixels = std::move(font.pixels);
  width = int(font.width);
  height = int(font.height);
  return true;
}

bool DrawText(std::span<const std::uint8_t> gameFont, std::u16string_view text, Bytes& pixels,
              int& width, int& height) {
  Font font;
  if (!Read(gameFont, font)) return false;
  const Maker maker(font);
  const Glyph capitalH = maker.Get(72);
  const int c = capitalH.present ? capitalH.height : 0;

  std::vector<Glyph> glyphs;
  glyphs.reserve(text.size());
  std::int64_t w = 0;
  for (const char16_t unit : text) {
    glyphs.push_back(maker.Get(unit));
    const float a = glyphs.back().present ? glyphs.back().advance : 0.3f * float(c);
    w += ClampToInt(std::max(a, 0.0f)) + 1;
  }
  w += 8;
  const std::int64_t h = 2 * std::int64_t(c);
  if (w * h * 4 > kMaxTextImageBytes) return false;

  Bytes image(std::size_t(w * h * 4), 0);
  float pen = 4.0f;
  for (const Glyph& g : glyphs) {
    if (!g.present) {
      pen += 0.3f * float(c);
      continue;
    }
    const std::int64_t left = ClampToInt(pen + g.x);
    const std::int64_t top = ClampToInt(g.y + float(c / 2));
    for (int r = 0; r < g.height; ++r) {
      const std::int64_t y = top + r;
      if (y < 0 || y >= h) continue;
      for (int col = 0; col < g.width; ++col) {
        const std::int64_t x = left + col;
        if (x < 0 || x >= w) continue;
        std::uint8_t* dst = image.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
        const std::uint8_t* src = g.pixels.data() + (std::size_t(r) * g.width + col) * 4;
        for (int k = 0; k < 4; ++k) dst[k] = std::max(dst[k], src[k]);
      }
    }
    pen += g.advance;
  }
  pixels = std::move(image);
  width = int(w);
  height = int(h);
  return true;
}

}  // namespace morvane::fonts
