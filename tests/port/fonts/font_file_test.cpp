#include "font_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "font_fixtures.h"

namespace morvane::fonts {
namespace {

using testing::EmptyFont;
using testing::FileOf;
using testing::PixelRecord;

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 24);
  b[at + 1] = std::uint8_t(v >> 16);
  b[at + 2] = std::uint8_t(v >> 8);
  b[at + 3] = std::uint8_t(v);
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
         (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

Font FontWithRecords(int n) {
  Font f = EmptyFont(64, 64);
  for (int i = 0; i < n; ++i)
    f.records.push_back(PixelRecord(f, std::uint16_t(300 - i), 0, 0, 2, 2, 0, 0, 3));
  return f;
}

TEST(FontFileRead, RejectsDamagedFilesWithTheirReason) {
  const Bytes good = FileOf(EmptyFont(64, 64));  // O = 8192, texels at 8192 + 4096
  ASSERT_EQ(good.size(), 8192u + 4096 + 64 * 64 * 4);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
  } cases[] = {
      {"too short", [](Bytes& b) { b.resize(12287); }, "not a v1.4 font"},
      {"other version", [](Bytes& b) { b[3] = '3'; }, "not a v1.4 font"},
      {"texture offset below the records", [](Bytes& b) { Put32(b, 4, 543); },
       "no texture where the header says"},
      {"texture block past the end", [](Bytes& b) { Put32(b, 4, std::uint32_t(b.size() - 4095)); },
       "no texture where the header says"},
      {"texture offset wraps", [](Bytes& b) { Put32(b, 4, 0xFFFFF000u); },
       "no texture where the header says"},
      {"width not a multiple of 32", [](Bytes& b) { Put16(b, 8192 + 32, 48); },
       "an atlas of an unknown size"},
      {"height zero", [](Bytes& b) { Put16(b, 8192 + 34, 0); }, "an atlas of an unknown size"},
      {"texels one byte short", [](Bytes& b) { b.pop_back(); }, "an atlas of an unknown size"},
      {"texel offset wraps", [](Bytes& b) { Put32(b, 8192 + 48, 0xFFFFFFF0u); },
       "an atlas of an unknown size"},
      {"bucket past the texture", [](Bytes& b) { Put32(b, 32 + 4 * 9, 8192 - 39); },
       "records past the texture"},
      {"bucket offset wraps", [](Bytes& b) { Put32(b, 32, 0xFFFFFFF0u); },
       "records past the texture"},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    Font font;
    std::string error;
    EXPECT_FALSE(Read(bytes, font, &error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_FALSE(Read(bytes, font)) << c.name << " without an error text";
  }
}

TEST(FontFileRead, AcceptsTheLastRecordEndingAtTheTexture) {
  Bytes bytes = FileOf(EmptyFont(64, 64));
  Put32(bytes, 32 + 4 * 5, 8192 - 40);
  Font font;
  ASSERT_TRUE(Read(bytes, font));
  EXPECT_EQ(font.records.size(), 191u);  // every slot that starts between the two offsets
}

TEST(FontFileWrite, ReadBackGivesRecordsBucketByBucketInCodeOrder) {
  Font f = EmptyFont(64, 64);
  for (std::uint16_t code : {0x141, 0x41, 0x1C1, 0x42, 0x20})
    f.records.push_back(PixelRecord(f, code, 1, 1, 3, 4, 0.5f, 2, float(code % 7)));
  f.fallback.advance = 0.25f;
  const Bytes bytes = FileOf(f);

  Font back;
  ASSERT_TRUE(Read(bytes, back));
  std::vector<std::uint16_t> codes;
  for (const Record& r : back.records) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x20, 0x41, 0x141, 0x1C1, 0x42}));
  EXPECT_EQ(back.fallback.advance, 0.25f);
  EXPECT_EQ(back.records[1].advance, f.records[1].advance);
  EXPECT_EQ(std::memcmp(back.header.data() + 8, f.header.data() + 8, 24), 0);
  EXPECT_EQ(back.pixels, f.pixels);

  Bytes again;
  Write(back, again);
  EXPECT_EQ(again, bytes) << "read then write gives the same bytes";
}

TEST(FontFileWrite, EveryBucketOccupiedStillRoundTrips) {
  Font f = EmptyFont(64, 64);
  for (int code = 32; code < 32 + 128 + 40; ++code)
    f.records.push_back(PixelRecord(f, std::uint16_t(code), 0, 0, 1, 1, 0, 0, float(code % 9)));
  f.fallback.advance = 0.5f;
  const Bytes bytes = FileOf(f);
  Font back;
  ASSERT_TRUE(Read(bytes, back));
  EXPECT_EQ(back.records.size(), f.records.size());
  EXPECT_EQ(back.fallback.code, 0);
  EXPECT_EQ(back.fallback.advance, 0.5f);
  Bytes again;
  Write(back, again);
  EXPECT_EQ(again, bytes);
}

TEST(FontFileWrite, PlacesTheTextureAfterTheRecords) {
  struct Case {
    int records;
    std::uint32_t texture;
  } cases[] = {{0, 8192}, {100, 8192}, {300, 16384}};
  for (const Case& c : cases) {
    const Bytes bytes = FileOf(FontWithRecords(c.records));
    EXPECT_EQ(Get32(bytes, 4), c.texture) << c.records;
    EXPECT_EQ(bytes.size(), c.texture + 4096 + 64 * 64 * 4);
  }
  const Bytes empty = FileOf(FontWithRecords(0));
  for (int b = 0; b < 128; ++b) EXPECT_EQ(Get32(empty, 32 + 4 * b), 544u);
}

TEST(FontFileWrite, SetsTheTextureFieldsAndKeepsTheRest) {
  Font f = EmptyFont(96, 64);
  const Bytes bytes = FileOf(f);
  const std::size_t o = 8192;
  EXPECT_EQ((bytes[o + 32] << 8) | bytes[o + 33], 96);
  EXPECT_EQ((bytes[o + 34] << 8) | bytes[o + 35], 64);
  EXPECT_EQ(Get32(bytes, o + 44), 4096u + 96 * 64 * 4);
  EXPECT_EQ(Get32(bytes, o + 48), 4096u);
  const std::uint32_t old68 = Get32(f.textureHeader, 68), old76 = Get32(f.textureHeader, 76);
  EXPECT_EQ(Get32(bytes, o + 68), (old68 & 0x803FFFFFu) | (3u << 22));
  EXPECT_EQ(Get32(bytes, o + 76), (old76 & 0xFC000000u) | (63u << 13) | 95u);
  EXPECT_EQ(bytes[o + 100], f.textureHeader[100]);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, f.header.data() + 8, 24), 0);
}

TEST(FontFileTexels, FollowTheTiledLayout) {
  EXPECT_EQ(TiledOffset(0, 0, 64), 0u);
  EXPECT_EQ(TiledOffset(1, 0, 64), 4u);
  EXPECT_EQ(TiledOffset(0, 1, 64), 16u);
  EXPECT_EQ(TiledOffset(8, 0, 64), 64u);
  EXPECT_EQ(TiledOffset(32, 0, 64), 4096u);
  EXPECT_EQ(TiledOffset(0, 32, 64), 8192u);

  // One-to-one over the whole atlas.
  std::vector<bool> seen(96 * 64, false);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 96; ++x) {
      const std::uint32_t a = TiledOffset(x, y, 96);
      ASSERT_EQ(a % 4, 0u);
      ASSERT_LT(a / 4, seen.size());
      ASSERT_FALSE(seen[a / 4]);
      seen[a / 4] = true;
    }

  Font f = EmptyFont(64, 64);
  for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = std::uint8_t(i * 31 + 7);
  std::uint8_t* texel = f.pixels.data() + (5 * 64 + 9) * 4;
  texel[0] = 1, texel[1] = 2, texel[2] = 3, texel[3] = 4;
  const Bytes bytes = FileOf(f);
  const std::uint8_t* stored = bytes.data() + 8192 + 4096 + TiledOffset(9, 5, 64);
  EXPECT_EQ(std::vector<int>(stored, stored + 4), (std::vector<int>{4, 1, 2, 3}));
  Font back;
  ASSERT_TRUE(Read(bytes, back));
  EXPECT_EQ(back.pixels, f.pixels);
}

}  // namespace
}  // namespace morvane::fonts
