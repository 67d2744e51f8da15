#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>

#include "font_fixtures.h"
#include "recipe.h"

namespace morvane::fonts {
namespace {

using testing::SeedFont;

TEST(BmfontFields, ReadKeysAndValues) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    const char* line;
    Map fields;
  } cases[] = {
      {"page id=0 file=\"my page.png\"", {{"id", "0"}, {"file", "my page.png"}}},
      {"page id=1 file=plain.png rest", {{"id", "1"}, {"file", "plain.png"}}},
      {"page file=\"open ended", {{"file", "open ended"}}},
      {"char  id=65   x=-3 id=66", {{"id", "66"}, {"x", "-3"}}},
      {"chars", {}},
      {"info a b=c", {{"a b", "c"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.line), c.fields) << c.line;
}

// Two pages: 256 x 128 and 128 x 64. Every texel of a page holds its page number + 1 in red and
// its row in green.
struct Pages {
  std::vector<std::string> asked;
  PageLoader loader() {
    return [this](const std::string& file, Bytes& pixels, int& w, int& h) {
      asked.push_back(file);
      const int page = file == "one.png" ? 0 : file == "two two.png" ? 1 : -1;
      if (page < 0) return false;
      w = page == 0 ? 256 : 128;
      h = page == 0 ? 128 : 64;
      pixels.assign(std::size_t(w) * h * 4, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          std::uint8_t* p = pixels.data() + (std::size_t(y) * w + x) * 4;
          p[0] = std::uint8_t(page + 1);
          p[1] = std::uint8_t(y);
          p[3] = 255;
        }
      return true;
    };
  }
};

const char kFnt[] =
    "info face=\"Test\" size=20\n"
    "common lineHeight=25 base=20 scaleW=256 scaleH=128 pages=2\n"
    "page id=0 file=\"one.png\"\n"
    "page id=1 file=\"two two.png\"\n"
    "chars count=4\n"
    "char id=65 x=3 y=10 width=5 height=6 xoffset=1 yoffset=2 xadvance=7 page=1 chnl=15\n"
    "char id=66 x=3 y=10 width=5 height=6 xoffset=1 yoffset=2 page=3\n"
    "char id=70000 x=0 y=0 width=2 height=2 xadvance=3 page=0\n"
    "char id=32 x=0 y=0 width=0 height=0 xadvance=4 page=0\n"
    "kernings count=0\n";

TEST(FromBmfont, CombinesPagesAndReadsTheChars) {
  Pages pages;
  Bytes out;
  std::string error;
  ASSERT_TRUE(FromBmfont(SeedFont(), kFnt, pages.loader(), out, &error)) << error;
  EXPECT_EQ(pages.asked, (std::vector<std::string>{"one.png", "two two.png"}));
  Font f;
  ASSERT_TRUE(Read(out, f));
  EXPECT_EQ(f.records.size(), 3u);
  const Maker maker(f);
  const Glyph a = maker.Get('A');
  EXPECT_EQ(a.width, 5);
  EXPECT_EQ(a.pixels[0], 2) << "from page 1";
  EXPECT_EQ(a.pixels[1], 10) << "row 10 of page 1, row 138 of the combined image";
  EXPECT_EQ(a.advance, 7.0f);
  EXPECT_EQ(a.y, 2.0f);
  const Glyph b = maker.Get('B');
  EXPECT_EQ(b.pixels[0], 1) << "an unknown page reads as page 0";
  EXPECT_EQ(b.advance, 0.0f);
  EXPECT_EQ(f.fallback.advance, 4.0f / 512);

  std::string crlf;
  for (const char c : std::string(kFnt))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Bytes again;
  ASSERT_TRUE(FromBmfont(SeedFont(), crlf, pages.loader(), again));
  EXPECT_EQ(again, out);
}

TEST(FromBmfont, ReportsBadDescriptions) {
  Pages pages;
  struct Case {
    std::string fnt;
    const char* message;
  } cases[] = {
      {"chars count=3\n", "a .fnt with no pages or no chars (only the text format is read)"},
      {std::string("BMF\3\1\0\0\0", 8),
       "a .fnt with no pages or no chars (only the text format is read)"},
      {"page id=0 file=\"one.png\"\n",
       "a .fnt with no pages or no chars (only the text format is read)"},
      {"page id=0 file=gone.png\nchar id=65\n", "page gone.png not read"},
      {"page id=0 file=one.png\nchar id=65 width=600 height=20\n",
       "the glyphs do not fit the font's atlas (512x512)"},
  };
  for (const Case& c : cases) {
    Bytes out = {1};
    std::string error;
    EXPECT_FALSE(FromBmfont(SeedFont(), c.fnt, pages.loader(), out, &error)) << c.fnt;
    EXPECT_EQ(error, c.message) << c.fnt;
    EXPECT_EQ(out, Bytes{1});
  }
  Bytes out;
  std::string error;
  EXPECT_FALSE(FromBmfont(Bytes(3), kFnt, pages.loader(), out, &error));
  EXPECT_EQ(error, "not a v1.4 font");
}

Font ExportFont(bool withH) {
  Font f = testing::EmptyFont(64, 128);
  testing::Fill(f, 2, 3, 8, 32, 200);
  if (withH) f.records.push_back(testing::PixelRecord(f, 'H', 2, 3, 8, 32, 1, 4, 10));
  f.records.push_back(testing::PixelRecord(f, ' ', 0, 0, 0, 0, 0, 0, 6));
  return f;
}

TEST(ExportBmfont, WritesTheDescriptionAndThePage) {
  std::string fnt;
  Bytes png;
  ASSERT_TRUE(ExportBmfont(testing::FileOf(ExportFont(true)), "Big", fnt, png));
  EXPECT_EQ(
      fnt,
      "info face=\"Big\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
      "padding=0,0,0,0 spacing=1,1\n"
      "common lineHeight=40 base=36 scaleW=64 scaleH=128 pages=1 packed=0\n"
      "page id=0 file=\"Big.png\"\n"
      "chars count=2\n"
      "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
      "char id=72 x=2 y=3 width=8 height=32 xoffset=1 yoffset=4 xadvance=10 page=0 chnl=15\n");
  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  ASSERT_NE(decoded, nullptr);
  const Font source = ExportFont(true);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 128);
  EXPECT_TRUE(std::equal(source.pixels.begin(), source.pixels.end(), decoded));
  stbi_image_free(decoded);

  ASSERT_TRUE(ExportBmfont(testing::FileOf(ExportFont(false)), "NoH", fnt, png));
  EXPECT_NE(fnt.find("size=0 "), std::string::npos);
  EXPECT_NE(fnt.find("lineHeight=0 base=13 "), std::string::npos);

  std::string error;
  fnt = "kept";
  EXPECT_FALSE(ExportBmfont(Bytes(4), "X", fnt, png, &error));
  EXPECT_EQ(error, "not a v1.4 font");
  EXPECT_EQ(fnt, "kept");
}

TEST(ExportBmfont, AddsCyrillicWhenItCan) {
  std::string fnt;
  Bytes png;
  ASSERT_TRUE(ExportBmfont(testing::LatinFont(), "Latin", fnt, png));
  EXPECT_NE(fnt.find("char id=1046 "), std::string::npos);
}

TEST(AtlasAndText, AtlasImageAndDrawText) {
  const Bytes file = testing::FileOf(ExportFont(true));
  Bytes pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(AtlasImage(file, pixels, w, h));
  EXPECT_EQ(pixels, ExportFont(true).pixels);
  EXPECT_FALSE(AtlasImage(Bytes(5), pixels, w, h));

  ASSERT_TRUE(DrawText(file, u"", pixels, w, h));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 64);
  ASSERT_TRUE(DrawText(file, u"H H?", pixels, w, h));
  EXPECT_EQ(w, 11 + 7 + 11 + 10 + 8);  // missing "?" takes 0.3 x 32
  const int left = 4 + 1, top = 4 + 16;
  EXPECT_EQ(pixels[(std::size_t(top) * w + left) * 4 + 3], 200);
  EXPECT_EQ(pixels[(std::size_t(top - 1) * w + left) * 4 + 3], 0);

  ASSERT_TRUE(DrawText(testing::FileOf(ExportFont(false)), u"  ", pixels, w, h));
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(pixels.empty());
}

}  // namespace
}  // namespace morvane::fonts
