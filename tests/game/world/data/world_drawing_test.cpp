// Drawing helpers: timed name sequences of animated geometry, the stored triangle list, and the
// height-faded quad below an object.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSlot = 0x82CDED00, kWorldTime = 0x82AB6FA4;

class NameSequenceTest : public GuestTest {
 protected:
  NameSequenceTest() {
    PlaceF32(0x82000B30, 0.0f);
    layout = Alloc(64);
    PlaceU32(kSlot + 4, layout);
    entries = Alloc(40 * 2);
    indexes = Alloc(4);
    PlaceU32(layout + 8, entries);
    PlaceU16(layout + 14, 1);
    PlaceU32(layout + 16, indexes);
    PlaceU16(indexes, 1);
    e = entries + 40;
    // Names "LAMP", "LAMP8", "LAMP20": stamps 0, 8 and 20.
    const char* texts[] = {"LAMP", "LAMP8", "LAMP20"};
    names = Alloc(16);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t t = Alloc(16);
      PlaceBytes(t, texts[k], std::string(texts[k]).size() + 1);
      PlaceU32(names + 4 * k, t);
    }
    PlaceU32(e + 12, names);
    PlaceU8(e + 17, 3);
    PlaceF32(e + 20, 0.5f);
  }
  void Advance(float t) {
    PlaceF32(kWorldTime, t);
    Call(ctx, base(), sub_82325AD8, kSlot);
  }
  uint32_t layout = 0, entries = 0, indexes = 0, e = 0, names = 0;
};

TEST_F(NameSequenceTest, WrapModeHoldsEachNameByTheStamps) {
  PlaceU16(e + 36, 0);
  PlaceU8(e + 16, 0);
  PlaceU8(e + 18, 8);
  PlaceF32(e + 24, 1.0f);
  PlaceF32(e + 28, 0.0f);
  Advance(1.0f);
  EXPECT_EQ(U8(e + 16), 0u) << "equal is not past";
  struct Step {
    float t;
    uint8_t index, mark;
    float hold;
  } steps[] = {{1.5f, 1, 20, 6.0f}, {8.0f, 2, 1, 0.5f}, {8.75f, 0, 8, 3.5f}};
  for (const Step& s : steps) {
    Advance(s.t);
    EXPECT_EQ(U8(e + 16), s.index) << s.t;
    EXPECT_EQ(U8(e + 18), s.mark);
    EXPECT_EQ(F32(e + 24), s.hold);
    EXPECT_EQ(F32(e + 28), s.t);
  }
}

TEST_F(NameSequenceTest, BackAndForthTurnsAtTheTop) {
  PlaceU16(e + 36, 0x100);
  PlaceU8(e + 16, 1);  // index c - 2
  PlaceU8(e + 19, 1);
  PlaceU8(e + 18, 8);
  PlaceF32(e + 24, 0.0f);
  PlaceF32(e + 28, 0.0f);
  Advance(1.0f);
  EXPECT_EQ(U8(e + 16), 2u);
  EXPECT_EQ(U8(e + 19), 0xFFu) << "turned";
  EXPECT_EQ(F32(e + 24), 0.5f) << "the top name for one unit";
  Advance(2.0f);
  EXPECT_EQ(U8(e + 16), 1u);
  EXPECT_EQ(U8(e + 18), 8u);
  EXPECT_EQ(F32(e + 24), 0.5f * float(8 - 8));
}

TEST_F(NameSequenceTest, SingleNameAccumulates) {
  PlaceU8(e + 17, 1);
  PlaceU16(e + 36, 0x200);
  PlaceF32(e + 20, -2.0f);
  PlaceF32(e + 24, 0.0f);
  PlaceF32(e + 28, 1.0f);
  Advance(3.0f);
  EXPECT_EQ(F32(e + 28), 6.0f) << "|rate| x time";
  PlaceF32(e + 24, 0.5f);
  Advance(4.0f);
  EXPECT_EQ(F32(e + 28), 6.5f);
  PlaceU16(e + 36, 0);
  Advance(9.0f);
  EXPECT_EQ(F32(e + 28), 6.5f) << "without the flag: left alone";
  PlaceU32(kSlot + 4, 0);
  Advance(20.0f);
}

class TriangleListTest : public GuestTest {};

TEST_F(TriangleListTest, DrawnOnlyWhenFlaggedAndNonEmpty) {
  const uint32_t record = Alloc(9476);
  CallOrder order;
  GuestDouble bind{0x82169BE8, order.Recorder("bind")};
  GuestDouble material{0x82169D20, order.Recorder("material")};
  GuestDouble s1{0x8214F360, order.Recorder("state")}, s2{0x8214F328, order.Recorder("state")},
      s3{0x8214F2F0, order.Recorder("state")};
  GuestDouble draw{0x8214F440, order.Recorder("draw")};
  GuestDouble clear{0x8214F2E0, order.Recorder("clear")};
  struct Case {
    uint8_t flag;
    int32_t count;
    bool draws;
  } cases[] = {{1, 3, true}, {1, 0, false}, {1, -2, false}, {0, 3, false}};
  for (const Case& c : cases) {
    order.names.clear();
    PlaceU8(record + 9472, c.flag);
    PlaceU32(record + 9460, uint32_t(c.count));
    Call(ctx, base(), sub_8232E098, record);
    if (c.draws) {
      EXPECT_EQ(order.names, (std::vector<std::string>{"bind", "material", "state", "state",
                                                       "state", "draw", "clear"}));
      EXPECT_EQ(draw.calls().back().u32(3), record + 5424);
      EXPECT_EQ(draw.calls().back().u32(4), 3u);
    } else {
      EXPECT_TRUE(order.names.empty());
    }
  }
}

class FadedQuadTest : public GuestTest {
 protected:
  FadedQuadTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82044E70, 10.0f);  // height limit
    PlaceF32(0x82044E78, 0.25f);  // fade rate
    PlaceF32(0x82044FAC, 0.5f);   // growth
    PlaceF32(0x82044F94, 2.0f);
    PlaceF32(0x82044F98, 3.0f);
    PlaceF32(0x82029F80, 0.5f);
    PlaceF32(0x82695D00, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    object = Alloc(256);
    extent = Alloc(0x2000);
    up = Alloc(16);
    PlaceVec3(object + 32, 0, 0, 2);  // direction along z (normalised inside)
    PlaceVec3(object + 48, 5, 1, 7);
    PlaceU32(object + 128, extent);
    PlaceU8(extent + 9, 2);
    PlaceVec3(extent + 7488, 1, 9, 4);    // A
    PlaceVec3(extent + 7472, -1, 9, -4);  // B
    PlaceF32(extent + 6696, 6.0f);
    PlaceF32(extent + 6504 + 128, 8.0f);
    PlaceVec3(up, 0, 1, 0);
  }
  uint32_t object = 0, extent = 0, up = 0;
};

TEST_F(FadedQuadTest, FrameCornersAndFade) {
  std::vector<float> frame, corners;
  GuestDouble quad{0x8214F000, [&](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 16; ++i)
                       frame.push_back(rex::LoadF32(b, c.r3.u32 + 4 * i));
                     for (uint32_t i = 0; i < 4; ++i) {
                       const uint32_t at = i < 2 ? c.r4.u32 + 16 * i : c.r5.u32 + 16 * (i - 2);
                       corners.push_back(rex::LoadF32(b, at));
                       corners.push_back(rex::LoadF32(b, at + 8));
                     }
                   }};
  ctx.r4.u64 = object, ctx.r5.u64 = up, ctx.f1.f64 = 2.0, ctx.f2.f64 = 0.75;
  sub_823254A8(ctx, base());
  ASSERT_EQ(quad.count(), 1u);
  EXPECT_EQ(quad.calls()[0].f[1], 0.5) << "fade 1 - 2 x 0.25";
  EXPECT_EQ(quad.calls()[0].f[2], 0.5) << "factor";
  EXPECT_EQ(quad.calls()[0].f[3], 0.75);
  // Side = up x direction = (1, 0, 0), third row = side x up = (0, 0, 1); position lowered.
  EXPECT_FLOAT_EQ(frame[0], 1.0f);
  EXPECT_FLOAT_EQ(frame[5], 1.0f);
  EXPECT_FLOAT_EQ(frame[10], 1.0f);
  EXPECT_EQ(frame[12], 5.0f);
  EXPECT_EQ(frame[13], -1.0f);
  EXPECT_EQ(frame[14], 7.0f);
  // Grow 2 x 0.5 + 1 = 2: x from B, A, B, A times 2 x 2; z from B, A, +6696, row k, times 3 x 2.
  EXPECT_EQ(corners, (std::vector<float>{-4, -24, 4, 24, -4, 36, 4, 48}));

  for (double h : {4.0, 11.0}) {
    ctx.r4.u64 = object, ctx.r5.u64 = up, ctx.f1.f64 = h, ctx.f2.f64 = 0.75;
    sub_823254A8(ctx, base());
  }
  EXPECT_EQ(quad.count(), 1u) << "faded out at 4, above the limit at 11";
}

}  // namespace
