// Embedded content of menu movies: the dispatcher by kind, parameter strings, the movie clip's
// status machine and clip requests, the drawn kinds' records and the frame drawer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kData = 0x82A538C0;
constexpr uint32_t kPlayer = 0x82A532C8, kPlay = kPlayer + 152;
constexpr uint32_t kStatus = kData + 22348, kHostWord = kData + 22352;
constexpr uint32_t kHost = 0x82700000;
constexpr uint32_t kParams = 0x82710000;

class ContentTest : public GuestTest {
 protected:
  ContentTest() {
    Str(0x82036700, "=&");
    Str(0x8200FCF8, "true");
    Str(0x8200FCF0, "false");
    Str(0x8201B084, "none");
    Str(0x82037CB4, "#slot");
    Str(0x82010E58, "-");
    Str(0x820366F8, "clip");
    Str(0x820366E4, "marker");
    Str(0x820366D0, "fill");
    Str(0x820366BC, "label");
    Str(0x820366B0, "screen");
    Str(0x82037CC4, "name");
    Str(0x82037D64, "loop");
    Str(0x82037D54, "w");
    Str(0x82037D5C, "h");
    Str(0x82037D74, "time");
    Str(0x82037D7C, "index");
    Str(0x82037C98, "show");
    Str(0x82037D88, "level");
    Str(0x82037D94, "text");
    Str(0x82037DA0, "in");
    Str(0x82037DB0, "out");
    Str(0x82037DBC, "size");
    Str(0x82037DC8, "word");
    Str(0x82037DD4, "period");
    Str(0x82037CA8, "page");
    Str(0x82037CA4, "row");
    Str(0x820352DC, "%s%s");
    Str(0x828BA438, "game:/m/");
    PlaceF32(0x8200D098, 0.75f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    for (uint32_t k = 0; k < 4; ++k)
      Str(0x82A52BCC + 40 * k, ("clip" + std::to_string(k + 1)).c_str());
    PlaceU32(kStatus, 1);
    PlaceU32(kHostWord, 0);
    PlaceU8(kData + 22401, 1);
    PlaceU32(kPlay, 55);
  }
  void Str(uint32_t a, const char* s) { PlaceBytes(a, s, std::strlen(s) + 1); }
  std::string Text(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }
  void Clip(const char* params, uint32_t wanted = 1) {
    Str(kParams, params);
    Call(ctx, base(), sub_821FF558, kHost, kParams, wanted);
  }

  GuestDouble draw{0x82351AE0};
  GuestDouble placement{0x82351AC0};
  GuestDouble finished{0x82357CC0, [this](PPCContext& c, uint8_t*) { c.r3.u64 = clip_done; }};
  bool clip_done = false;
};

TEST_F(ContentTest, DispatcherCallsTheHandlerOfTheKind) {
  GuestDouble clip(0x821FF558), marker(0x82202AF0), fill(0x82202C78), label(0x82202E58),
      screen(0x821FCE70);
  for (const char* kind : {"clip", "marker", "fill", "label", "screen", "other"}) {
    Str(0x82720000, kind);
    Call(ctx, base(), sub_822031F8, 0x82720000u, 0x82730000u, kHost, kParams);
  }
  EXPECT_EQ(clip.count(), 1u);
  EXPECT_EQ(clip.calls()[0].u32(3), kHost);
  EXPECT_EQ(clip.calls()[0].u32(4), kParams);
  EXPECT_EQ(clip.calls()[0].u32(5), 1u);
  for (GuestDouble* d : {&marker, &fill, &label, &screen}) {
    ASSERT_EQ(d->count(), 1u);
    EXPECT_EQ(d->calls()[0].u32(3), kHost);
  }
}

TEST_F(ContentTest, ClipRequestTakesItsKeysInAnyOrderAtFullSize) {
  Clip("w=640&loop=true&name=intro&h=480&name=attract");
  EXPECT_EQ(U32(kStatus), 2u);
  EXPECT_EQ(U32(kHostWord), kHost);
  EXPECT_EQ(Text(kData + 22364), "attract");
  EXPECT_EQ(U32(kPlayer + 136), kData + 22364);
  EXPECT_EQ(U16(kPlayer + 140), 1280);
  EXPECT_EQ(U16(kPlayer + 142), 720);
  EXPECT_EQ(U8(kPlayer + 144), 1);
  EXPECT_EQ(U32(kPlay), 2u);
  EXPECT_EQ(Text(kPlayer + 164), "game:/m/attract");
  EXPECT_EQ(U8(kData + 22398), 1);

  // No clip key, or the default name, makes no request.
  PlaceU32(kStatus, 1);
  PlaceU32(kPlay, 55);
  Clip("loop=false&w=3");
  EXPECT_EQ(U32(kStatus), 1u);
  Clip("name=none");
  EXPECT_EQ(U32(kStatus), 1u);
  EXPECT_EQ(U32(kPlay), 55u);
  // A long folder is cut to the player's path field.
  Str(0x828BA438, "game:/a/very/long/folder/of/movies/");
  Clip("name=x");
  EXPECT_EQ(Text(kPlayer + 164).size(), 31u);
}

TEST_F(ContentTest, TableNamesSelectAClipNameEntryByDigit) {
  struct Case {
    const char* name;
    const char* resolved;
  };
  const Case cases[] = {{"#slot2", "clip2"},   {"#slot1", "clip1"}, {"#slot9", "#slot9"},
                        {"#other3", "#other"}, {"", "none"},        {"plain", "plain"}};
  for (const Case& c : cases) {
    Str(0x82720000, c.name);
    const uint32_t out = Call(ctx, base(), sub_821FD148, kData, 0x82720000u, 0x82730000u).u32();
    EXPECT_EQ(out, 0x82730000u);
    EXPECT_EQ(Text(out), c.resolved) << c.name;
  }
  // The resolved name is what the change test compares.
  Str(kData + 22364, "clip2");
  Str(kParams, "loop=1&name=#slot2");
  EXPECT_EQ(Call(ctx, base(), sub_821FD290, kData, kParams).u32(), 0u);
  Str(kParams, "name=#slot3");
  EXPECT_EQ(Call(ctx, base(), sub_821FD290, kData, kParams).u32(), 1u);
  Str(kParams, "loop=1");
  EXPECT_EQ(Call(ctx, base(), sub_821FD290, kData, kParams).u32(), 1u);
}

TEST_F(ContentTest, AnotherClipEndsThePlayingOneBeforeItIsRequested) {
  Clip("name=first");
  PlaceU32(kPlay, 28);
  Clip("name=first");
  EXPECT_EQ(U32(kStatus), 3u);
  Clip("name=first");  // playing: drawn
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(draw.calls()[0].u32(3), kData + 7552);
  EXPECT_EQ(draw.calls()[0].u32(4), kHost);
  EXPECT_EQ(draw.calls()[0].u32(5), kData + 7664);
  EXPECT_EQ(draw.calls()[0].u32(6), 0x821F8D80u);
  EXPECT_EQ(placement.count(), 2u);

  Clip("name=second");
  EXPECT_EQ(U32(kStatus), 0u);
  Clip("name=second");
  EXPECT_EQ(U32(kPlay), 29u);  // the first clip is asked to stop
  EXPECT_EQ(U32(kHostWord), 0u);
  EXPECT_EQ(U32(kStatus), 0u);
  PlaceU32(kPlay, 55);
  Clip("name=second");
  EXPECT_EQ(U32(kStatus), 1u);
  Clip("name=second");
  EXPECT_EQ(U32(kStatus), 2u);
  EXPECT_EQ(Text(kData + 22364), "second");

  // A finished clip, or one no longer wanted, goes to 4.
  PlaceU32(kPlay, 28);
  Clip("name=second");
  clip_done = true;
  Clip("name=second");
  EXPECT_EQ(U32(kStatus), 4u);
  PlaceU32(kStatus, 3);
  clip_done = false;
  Clip("name=second", 0);
  EXPECT_EQ(U32(kStatus), 4u);
}

TEST_F(ContentTest, DrawnKindsFillTheirRecordsFromKeysAndDefaults) {
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint32_t> callbacks;
  GuestDouble capture(0x82351AE0, [&](PPCContext& c, uint8_t* b) {
    callbacks.push_back(c.r6.u32);
    records.emplace_back(rex::GuestToHost(b, c.r7.u32), rex::GuestToHost(b, c.r7.u32) + 12);
    EXPECT_EQ(c.r5.u32, kData + 7632);
  });
  GuestDouble widen(0x82361D08, [](PPCContext& c, uint8_t* b) {
    uint32_t n = 0;
    for (; rex::LoadU8(b, c.r3.u32 + n) != 0; ++n)
      rex::StoreU16(b, c.r4.u32 + 2 * n, rex::LoadU8(b, c.r3.u32 + n));
    rex::StoreU16(b, c.r4.u32 + 2 * n, 0);
  });
  auto f32 = [](const std::vector<uint8_t>& r, size_t at) {
    const uint32_t w =
        uint32_t{r[at]} << 24 | uint32_t{r[at + 1]} << 16 | uint32_t{r[at + 2]} << 8 | r[at + 3];
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  };
  for (PPCFunc* handler : {sub_82202AF0, sub_82202C78, sub_82202E58, sub_821FCE70}) {
    Str(kParams, "");
    Call(ctx, base(), handler, kHost, kParams);
  }
  ASSERT_EQ(callbacks, (std::vector<uint32_t>{0x821FFE30, 0x821FFC60, 0x821F6750}));
  EXPECT_EQ(f32(records[0], 0), 0.75f);
  EXPECT_EQ(records[0][4], 255);
  EXPECT_EQ(records[0][5], 1);
  EXPECT_EQ(records[1][8], 255);
  EXPECT_EQ((std::vector<uint8_t>(records[2].begin(), records[2].begin() + 3)),
            (std::vector<uint8_t>{0, 255, 1}));
  EXPECT_EQ(U32(kData + 22360), kHost);

  records.clear();
  Str(kParams, "show=false&index=3&time=2.5&show=maybe");
  Call(ctx, base(), sub_82202AF0, kHost, kParams);
  EXPECT_EQ(f32(records[0], 0), 2.5f);
  EXPECT_EQ(records[0][4], 3);
  EXPECT_EQ(records[0][5], 0);
  Str(kParams, "index=2&level");  // a level key without a value takes the constant
  Call(ctx, base(), sub_82202C78, kHost, kParams);
  EXPECT_EQ(f32(records[1], 0), 0.0f);
  EXPECT_EQ(records[1][8], 2);
}

TEST_F(ContentTest, TextLabelsTakeTheResetTextForAnEmptyValue) {
  std::vector<std::u16string> texts;
  GuestDouble capture(0x82351AE0, [&](PPCContext& c, uint8_t* b) {
    std::u16string s;
    for (uint32_t a = c.r7.u32; rex::LoadU16(b, a) != 0; a += 2) s.push_back(rex::LoadU16(b, a));
    texts.push_back(s);
    EXPECT_EQ(rex::LoadU8(b, c.r7.u32 + 276), 4);
  });
  GuestDouble widen(0x82361D08, [](PPCContext& c, uint8_t* b) {
    uint32_t n = 0;
    for (; rex::LoadU8(b, c.r3.u32 + n) != 0; ++n)
      rex::StoreU16(b, c.r4.u32 + 2 * n, rex::LoadU8(b, c.r3.u32 + n));
    rex::StoreU16(b, c.r4.u32 + 2 * n, 0);
  });
  Str(kParams, "text=&index=4");
  Call(ctx, base(), sub_82202E58, kHost, kParams);
  Str(kParams, "text=Go&index=4&text=Stop");
  Call(ctx, base(), sub_82202E58, kHost, kParams);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"-", u"Stop"}));
}

TEST_F(ContentTest, FrameDrawerCoversTheOutlineBoundsWhilePlaying) {
  const uint32_t outline = 0x82740000, points = 0x82740100, transform = 0x82740200;
  PlaceU32(outline, points);
  PlaceU16(outline + 4, 3);
  const float pts[6] = {0, 0, 10, 5, -4, 8};
  for (int i = 0; i < 6; ++i) PlaceF32(points + 4 * i, pts[i]);
  const float m[6] = {2, 0, 0, 3, 100, 50};  // scale 2 by 3, then move
  for (int i = 0; i < 6; ++i) PlaceF32(transform + 4 * i, m[i]);
  PlaceF32(0x825F4E60, 0.625f);
  PlaceF32(0x825F4E64, 1.5f);
  PlaceU32(0x826971C4, 0x82750000);
  GuestDouble picture(0x82357C90, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x82760000; });
  GuestDouble quad(0x8235AAA8);
  GuestDouble bind(0x8235B768);
  GuestDouble mode(0x82356540), preset(0x82356408), coords(0x82356418);
  PlaceU32(kPlay, 29);
  Call(ctx, base(), sub_821F8D80, outline, transform, 0x82770000u, 0u);
  EXPECT_EQ(quad.count(), 0u);
  PlaceU32(kPlay, 28);
  Call(ctx, base(), sub_821F8D80, outline, transform, 0x82770000u, 0u);
  ASSERT_EQ(quad.count(), 1u);
  const uint32_t b = quad.calls()[0].u32(3);
  EXPECT_EQ(F32(b), 92.0f);
  EXPECT_EQ(F32(b + 4), 50.0f);
  EXPECT_EQ(F32(b + 8), 120.0f);
  EXPECT_EQ(F32(b + 12), 74.0f);
  EXPECT_EQ(quad.calls()[0].u32(4), 0x82770000u);
  const uint32_t uv = quad.calls()[0].u32(7);
  EXPECT_EQ(F32(uv + 8), 0.625f);
  EXPECT_EQ(F32(uv + 12), 1.0f);  // capped
  EXPECT_EQ(bind.calls()[0].u32(3), 0x82760000u);

  // A single point gives empty bounds; the quad is still drawn.
  PlaceU16(outline + 4, 1);
  Call(ctx, base(), sub_821F8D80, outline, transform, 0x82770000u, 0u);
  const uint32_t one = quad.calls()[1].u32(3);
  EXPECT_EQ(F32(one), F32(one + 8));
  EXPECT_EQ(F32(one + 4), F32(one + 12));
}

}  // namespace
