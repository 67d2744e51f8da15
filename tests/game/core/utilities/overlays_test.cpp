// The line batch (append, full-batch draw, colour packing) and the overlays that feed it: the
// footprint rectangles, the quad strips, the sub-object reset and the box-volume gate.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kCapacity = 0x82821714;
constexpr uint32_t kCount = 0x82825B84;
constexpr uint32_t kVertices = 0x828265E0;
constexpr uint32_t kBias = 0x825EBCD0;
constexpr uint32_t kController = 0x825E80D0;

using Point = std::array<float, 3>;
struct Segment {
  Point a, b;
  uint32_t wa, wb;  // the points' fourth words
  std::array<float, 4> colour;
};

class OverlayTest : public GuestTest {
 protected:
  // Records the segments handed to the line batch (a double of the append).
  GuestDouble::Action Recorder() {
    return [this](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, kController);
      const uint32_t p = x.r4.u32, c = x.r5.u32;
      EXPECT_EQ(c % 16, 0u) << "colour vectors are 16-byte aligned";
      Segment s{{F32(p), F32(p + 4), F32(p + 8)},
                {F32(p + 16), F32(p + 20), F32(p + 24)},
                U32(p + 12),
                U32(p + 28),
                {F32(c), F32(c + 4), F32(c + 8), F32(c + 12)}};
      segments.push_back(s);
    };
  }
  std::vector<Segment> segments;
};

using LineBatchTest = OverlayTest;

TEST_F(LineBatchTest, AppendsTwoVerticesWithThePackedColour) {
  PlaceU32(kCapacity, 4096);
  PlaceU32(kCount, 10);
  // The bias turns each lane into an integer in the low bits of the float.
  const float k = 8388608.0f;  // 2^23
  PlaceF32(kBias, k);
  PlaceF32(kBias + 4, k);
  PlaceF32(kBias + 8, 1.5f * k);
  PlaceF32(kBias + 12, k);
  const uint32_t points = Alloc(32);
  PlaceVec3(points, 1.5f, -2.25f, 3.0f);
  PlaceVec3(points + 16, 4.0f, 5.5f, -6.0f);
  const uint32_t colour = Alloc(16);
  // 10.4 -> 10; 200.5 -> 200 (ties to even); 255.6 -> 256, saturated; 70000 -> low half 4464,
  // saturated.
  PlaceF32(colour, 10.4f);
  PlaceF32(colour + 4, 200.5f);
  PlaceF32(colour + 8, 255.6f);
  PlaceF32(colour + 12, 70000.0f);
  for (uint32_t a = kVertices + 320; a < kVertices + 384; a += 4) PlaceU32(a, 0x5A5A5A5A);
  // The colour's address is used with its low four bits cleared.
  Call(ctx, base(), sub_821020C8, 0u, points, colour + 8);
  EXPECT_EQ(U32(kCount), 12u);
  const uint32_t v0 = kVertices + 320, v1 = kVertices + 352;
  EXPECT_EQ(F32(v0), 1.5f);
  EXPECT_EQ(F32(v0 + 4), -2.25f);
  EXPECT_EQ(F32(v0 + 8), 3.0f);
  EXPECT_EQ(F32(v1), 4.0f);
  EXPECT_EQ(F32(v1 + 4), 5.5f);
  EXPECT_EQ(F32(v1 + 8), -6.0f);
  for (uint32_t v : {v0, v1}) {
    EXPECT_EQ(U32(v + 24), 0x0AC8FFFFu);
    for (uint32_t off : {12u, 16u, 20u, 28u}) EXPECT_EQ(U32(v + off), 0x5A5A5A5Au) << off;
  }
}

TEST_F(LineBatchTest, AFullBatchIsDrawnFirstAndAnOddVertexDropped) {
  PlaceU32(kCapacity, 8);
  for (int i = 0; i < 4; ++i) PlaceF32(kBias + 4 * i, 8388608.0f);
  const uint32_t points = Alloc(32);
  PlaceVec3(points, 7.0f, 8.0f, 9.0f);
  PlaceVec3(points + 16, 1.0f, 2.0f, 3.0f);
  const uint32_t colour = Alloc(16);
  struct Case {
    uint32_t count_before;
    int draws;
    uint32_t drawn, first_slot, count_after;
  } const cases[] = {
      {6, 0, 0, 6, 8},  // capacity - 2: appended, now full
      {8, 1, 8, 0, 2},  // full: drawn, then the segment starts the new list
      {9, 1, 8, 0, 2},  // odd: the unpaired vertex is dropped before the draw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count_before);
    PlaceU32(kCount, c.count_before);
    CallOrder order;
    uint32_t count_word_at_draw = 0;
    GuestDouble bind(0x82169BE8, order.Recorder("bind"));
    GuestDouble texture(0x82169D20, order.Recorder("texture"));
    GuestDouble draw(0x8214F4A0, order.Recorder("draw", [&](PPCContext&, uint8_t*) {
      count_word_at_draw = U32(kCount);
    }));
    GuestDouble clear(0x8214F2E0, order.Recorder("clear"));
    Call(ctx, base(), sub_821020C8, 0u, points, colour);
    ASSERT_EQ(draw.count(), static_cast<size_t>(c.draws));
    if (c.draws) {
      EXPECT_EQ(order.names, (std::vector<std::string>{"bind", "texture", "draw", "clear"}));
      EXPECT_EQ(texture.calls()[0].u32(3), 0u);
      EXPECT_EQ(draw.calls()[0].u32(3), kVertices);
      EXPECT_EQ(draw.calls()[0].u32(4), c.drawn);
      EXPECT_EQ(count_word_at_draw, c.drawn);
    }
    EXPECT_EQ(F32(kVertices + 32 * c.first_slot), 7.0f);
    EXPECT_EQ(F32(kVertices + 32 * (c.first_slot + 1)), 1.0f);
    EXPECT_EQ(U32(kCount), c.count_after);
  }
}

TEST_F(OverlayTest, FootprintDrawsThePrimaryAndTheInsetListedRectangles) {
  PlaceF32(0x82000B30, 0.25f);  // K0: y coefficient and colour component
  PlaceF32(0x82000B34, 0.75f);  // K1
  PlaceF32(0x825E21C8, 0.5f);   // inset
  const uint32_t primary = Alloc(160);
  const float rows[4][4] = {{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}, {100, 5, 200, 0}};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 4; ++i) PlaceF32(primary + 16 + 16 * r + 4 * i, rows[r][i]);
  PlaceU32(primary + 76, 0xC0FFEE01);  // the position's fourth word
  const uint32_t box = Alloc(7504);
  PlaceF32(box + 7472, -2);
  PlaceF32(box + 7480, -3);
  PlaceF32(box + 7488, 4);
  PlaceF32(box + 7496, 6);
  PlaceU32(primary + 144, box);
  GuestDouble world(0x8232DA90, [&](PPCContext& x, uint8_t*) { SetResult(x, primary); });

  // Listed object 3: x axis along z (twice), z axis along x.
  const uint32_t listed = 0x82ACF140 + 512 * 3;
  const float lrows[4][4] = {{0, 0, 2, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 20, 30, 0}};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 4; ++i) PlaceF32(listed + 112 + 16 * r + 4 * i, lrows[r][i]);
  PlaceU32(listed + 172, 0xC0FFEE02);
  const uint32_t lbox = Alloc(7504);
  PlaceF32(lbox + 7472, 1);
  PlaceF32(lbox + 7480, 2);
  PlaceF32(lbox + 7488, 3);
  PlaceF32(lbox + 7496, 5);
  PlaceU32(listed + 240, lbox);
  PlaceU8(0x82AFAB1E, 3);
  GuestDouble append(0x821020C8, Recorder());

  PlaceU8(0x82AFABCC, 0);
  Call(ctx, base(), sub_820F7F10, kController + 7488);
  ASSERT_EQ(segments.size(), 4u) << "no listed objects: the primary rectangle only";
  EXPECT_EQ(world.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(world.calls()[0].u32(4), 0u);

  segments.clear();
  PlaceU8(0x82AFABCC, 1);
  Call(ctx, base(), sub_820F7F10, kController + 7488);
  ASSERT_EQ(segments.size(), 8u);
  const Point primary_corners[4] = {
      {98, 5.25f, 197}, {98, 5.25f, 206}, {104, 5.25f, 206}, {104, 5.25f, 197}};
  const Point listed_corners[4] = {
      {12.5f, 20.25f, 33}, {14.5f, 20.25f, 33}, {14.5f, 20.25f, 35}, {12.5f, 20.25f, 35}};
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE(s);
    const Point* q = s < 4 ? primary_corners : listed_corners;
    EXPECT_EQ(segments[s].a, q[s % 4]);
    EXPECT_EQ(segments[s].b, q[(s + 1) % 4]);
    const uint32_t w = s < 4 ? 0xC0FFEE01 : 0xC0FFEE02;
    EXPECT_EQ(segments[s].wa, w);
    EXPECT_EQ(segments[s].wb, w);
    const std::array<float, 4> colour = s < 4 ? std::array<float, 4>{0.25f, 0.75f, 0.25f, 0.75f}
                                              : std::array<float, 4>{0.75f, 0.25f, 0.25f, 0.75f};
    EXPECT_EQ(segments[s].colour, colour);
  }
}

TEST_F(OverlayTest, TheStripWalkerHandsEveryQuadOverInOutline) {
  PlaceF32(0x82000B30, 0.375f);
  const uint32_t strip_a = Alloc(32), strip_b = Alloc(32);
  PlaceU32(strip_a + 16, 2);
  PlaceU32(strip_b + 16, 0xFFFFFFFF);  // negative: nothing
  PlaceU32(0x82AB73B4, strip_a);
  PlaceU32(0x82AB73B4 + 76, strip_b);
  PlaceU32(0x82CDFF60, 2);
  GuestDouble quad(0x820F91A8);
  Call(ctx, base(), sub_820FC230, 0x12345678u);
  ASSERT_EQ(quad.count(), 2u);
  for (uint32_t j = 0; j < 2; ++j) {
    const auto& c = quad.calls()[j];
    EXPECT_EQ(c.u32(3), 0x12345678u);
    EXPECT_EQ(c.u32(4), strip_a);
    EXPECT_EQ(c.u32(5), j);
    EXPECT_EQ(c.u32(6), 0x825E7320u);
    EXPECT_EQ(c.u32(8) & 0xFF, 0u) << "outline mode";
    EXPECT_EQ(c.f[1], 0.375);
  }
}

class QuadTest : public OverlayTest {
 protected:
  QuadTest() {
    strip = Alloc(32);
    const uint32_t indexes = Alloc(32), points = Alloc(16 * 8);
    const uint16_t ix[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) PlaceU16(indexes + 2 * i, ix[i]);
    for (int p = 0; p < 6; ++p) PlaceVec3(points + 16 * p, float(p), 10.0f * p, -1.0f * p);
    PlaceU32(strip, indexes);
    PlaceU32(strip + 12, points);
    PlaceU32(strip + 16, 2);
    colour = Alloc(16);
    for (int i = 0; i < 4; ++i) PlaceF32(colour + 4 * i, 3.0f + i);
  }
  void Draw(uint32_t quad, uint32_t filled, float lift) {
    Call(ctx, base(), sub_820F91A8, 0u, strip, quad, colour, 0u, filled, lift);
  }
  uint32_t strip = 0, colour = 0;
};

TEST_F(QuadTest, OutlineAppendsTheFourEdgesRaised) {
  GuestDouble append(0x821020C8, Recorder());
  Draw(1, 0x100, 0.5f);  // only the low byte is the flag
  ASSERT_EQ(segments.size(), 4u);
  // Quad 1 uses points 2, 3, 4, 5: p0 -> p1, p0 -> p2, p1 -> p3, p2 -> p3.
  auto p = [](int i) { return Point{float(i), 10.0f * i + 0.5f, -1.0f * i}; };
  const int edges[4][2] = {{2, 3}, {2, 4}, {3, 5}, {4, 5}};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(segments[s].a, p(edges[s][0])) << s;
    EXPECT_EQ(segments[s].b, p(edges[s][1])) << s;
    EXPECT_EQ(segments[s].colour, (std::array<float, 4>{3, 4, 5, 6}));
  }
}

TEST_F(QuadTest, FilledDrawsATriangleStripAtOnce) {
  PlaceF32(0x820117C8, 0.125f);
  for (int i = 0; i < 4; ++i) PlaceF32(0x825E7380 + 4 * i, 8388608.0f);
  PlaceU32(kCount, 6);
  GuestDouble append(0x821020C8);
  GuestDouble bind(0x82169BE8);
  GuestDouble texture(0x82169D20);
  GuestDouble clear(0x8214F2E0);
  std::vector<Point> drawn;
  std::vector<uint32_t> colours;
  GuestDouble strip_draw(0x8214F3E0, [&](PPCContext& x, uint8_t*) {
    for (uint32_t v = 0; v < x.r4.u32; ++v) {
      const uint32_t a = x.r3.u32 + 32 * v;
      drawn.push_back({F32(a), F32(a + 4), F32(a + 8)});
      colours.push_back(U32(a + 24));
    }
  });
  Draw(0, 1, 0.5f);
  EXPECT_EQ(append.count(), 0u);
  EXPECT_EQ(U32(kCount), 6u) << "waiting segments are not drawn first";
  ASSERT_EQ(strip_draw.count(), 1u);
  EXPECT_EQ(strip_draw.calls()[0].u32(4), 4u);
  EXPECT_EQ(bind.count(), 1u);
  EXPECT_EQ(texture.calls()[0].u32(3), 0u);
  EXPECT_EQ(clear.count(), 1u);
  // Order p0, p2, p1, p3 raised by lift + C.
  const int order[4] = {0, 2, 1, 3};
  ASSERT_EQ(drawn.size(), 4u);
  for (int v = 0; v < 4; ++v) {
    const int i = order[v];
    EXPECT_EQ(drawn[v], (Point{float(i), 10.0f * i + 0.625f, -1.0f * i})) << v;
    EXPECT_EQ(colours[v], 0x03040506u);
  }
}

TEST_F(OverlayTest, SubObjectResetWritesItsFieldsAndCallsTheSixthMethod) {
  const uint32_t o = Alloc(400);
  for (uint32_t a = o + 4; a < o + 400; ++a) PlaceU8(a, 0xEE);
  const uint32_t table = Alloc(32);
  PlaceU32(o, table);
  PlaceU32(table + 20, 0x82411000);
  PlaceF32(0x8200D098, -1.75f);
  GuestDouble method(0x82411000, [](PPCContext& x, uint8_t*) { SetResult(x, 0x55); });
  EXPECT_EQ(Call(ctx, base(), sub_820F79D0, o).u32(), 0x55u);
  ASSERT_EQ(method.count(), 1u);
  EXPECT_EQ(method.calls()[0].u32(3), o);
  EXPECT_EQ(method.calls()[0].u32(4), 0x82873940u);
  EXPECT_EQ(F32(o + 144), -1.75f);
  for (uint32_t w : {152u, 208u, 216u, 220u, 224u, 228u, 240u}) EXPECT_EQ(U32(o + w), 0u) << w;
  for (uint32_t b : {156u, 157u, 158u, 159u, 366u, 368u, 380u}) EXPECT_EQ(U8(o + b), 0) << b;
  for (uint32_t b = 340; b < 364; ++b) EXPECT_EQ(U8(o + b), 0) << b;
  for (uint32_t b : {336u, 337u, 338u, 339u, 364u, 365u}) EXPECT_EQ(U8(o + b), 1) << b;
  EXPECT_EQ(U8(o + 367), 0xEE) << "bytes outside the reset keep their values";
  EXPECT_EQ(U8(o + 148), 0xEE);
}

TEST_F(OverlayTest, TheBoxVolumeGateDrawsOnlyWhenItsByteIsSet) {
  const uint32_t toggle = kController + 7495;
  GuestDouble volumes(0x820F7A88);
  PlaceU8(toggle, 0);
  Call(ctx, base(), sub_820FC218, toggle);
  EXPECT_EQ(volumes.count(), 0u);
  PlaceU8(toggle, 3);
  Call(ctx, base(), sub_820FC218, toggle);
  ASSERT_EQ(volumes.count(), 1u);
  EXPECT_EQ(volumes.calls()[0].u32(3), toggle);
}

}  // namespace
