// World overlay drawings: tracked-object markers, route walls, box volumes, circles and stroke
// text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kController = 0x825E80D0;

struct P3 {
  float x, y, z;
  bool operator==(const P3&) const = default;
};
std::ostream& operator<<(std::ostream& o, const P3& p) {
  return o << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

struct Line {
  P3 a, b;
  uint32_t colour;
};

class OverlayDrawingTest : public GuestTest {
 protected:
  OverlayDrawingTest()
      : line_(0x821020C8,
              [this](PPCContext& c, uint8_t*) {
                EXPECT_EQ(c.r3.u32, kController);
                lines_.push_back({Point(c.r4.u32), Point(c.r4.u32 + 16), c.r5.u32});
              }),
        draw_(0x8214F440, order_.Recorder("draw",
                                          [this](PPCContext& c, uint8_t*) {
                                            std::vector<std::pair<P3, uint32_t>> v;
                                            for (uint32_t i = 0; i < c.r4.u32; ++i) {
                                              const uint32_t at = c.r3.u32 + 32 * i;
                                              v.push_back({Point(at), U32(at + 24)});
                                            }
                                            draws_.push_back(v);
                                          })),
        bind_(0x82169BE8, order_.Recorder("bind")),
        untextured_(0x82169D20, order_.Recorder("untextured")),
        state_(0x8214F2F0, order_.Recorder("state")),
        clear_(0x8214F2E0, order_.Recorder("clear")) {}
  P3 Point(uint32_t a) const { return {F32(a), F32(a + 4), F32(a + 8)}; }
  void Vec(uint32_t a, float x, float y, float z, float w = 0) {
    PlaceVec3(a, x, y, z);
    PlaceF32(a + 12, w);
  }
  CallOrder order_;
  std::vector<Line> lines_;
  std::vector<std::vector<std::pair<P3, uint32_t>>> draws_;
  GuestDouble line_, draw_, bind_, untextured_, state_, clear_;
};

TEST_F(OverlayDrawingTest, TrackedObjectMarkers) {
  struct Cross {
    P3 centre;
    uint32_t colour;
    float half;
  };
  std::vector<Cross> crosses;
  GuestDouble cross(0x8210E588, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kController);
    crosses.push_back({Point(c.r4.u32), c.r5.u32, float(c.f1.f64)});
  });
  PlaceF32(0x82000B34, 0.75f);
  constexpr uint32_t R = 0x82ACF140;
  const auto record = [&](uint32_t i, uint8_t flags, uint32_t detail) {
    const uint32_t r = R + 0x200 * i;
    Vec(r, 1 + i, 2, 3);
    Vec(r + 0x30, 4 + i, 5, 6);
    Vec(r + 0x60, 7 + i, 8, 9);
    Vec(r + 0xA0, 10 + i, 11, 12);
    PlaceU32(r + 0x17C, detail);
    PlaceU8(r + 0x1E8, flags);
  };
  record(0, 0x03, 5);  // one cross whatever +0x17C holds
  record(1, 0x01, 0);  // two crosses, two lines
  record(2, 0x01, 1);  // nothing
  record(3, 0x02, 0);  // inactive
  record(4, 0x01, 0);  // beyond the count
  PlaceU8(0x82AFABF7, 4);
  sub_820F8FD8(ctx, base());
  ASSERT_EQ(crosses.size(), 3u);
  EXPECT_EQ(crosses[0].centre, (P3{10, 11, 12}));
  EXPECT_EQ(crosses[0].colour, 0x825E7350u);
  EXPECT_EQ(crosses[1].centre, (P3{11, 11, 12}));
  EXPECT_EQ(crosses[1].colour, 0x825E7340u);
  EXPECT_EQ(crosses[2].centre, (P3{8, 8, 9}));
  EXPECT_EQ(crosses[2].colour, 0x825E7330u);
  for (const auto& c : crosses) EXPECT_EQ(c.half, 0.75f);
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0].a, (P3{2, 2, 3}));
  EXPECT_EQ(lines_[0].b, (P3{8, 8, 9}));
  EXPECT_EQ(lines_[0].colour, 0x825E7360u);
  EXPECT_EQ(lines_[1].b, (P3{5, 5, 6}));
  EXPECT_EQ(lines_[1].colour, 0x825E7370u);

  crosses.clear();
  lines_.clear();
  PlaceU8(0x82AFABF7, 0);
  sub_820F8FD8(ctx, base());
  EXPECT_TRUE(crosses.empty());
  EXPECT_TRUE(lines_.empty());
}

class WallTest : public OverlayDrawingTest {
 protected:
  WallTest() {
    PlaceU32(0x82ABBF70, 1);
    PlaceU8(0x82AFAC00, 0);
    // Base colour and offsets: lanes whose low 16 bits are the bytes of the colour.
    // Lanes whose low bits are the colour bytes once the offsets (0 and 32) are added.
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t bits[4] = {0x4B000011, 0x4B000000, 0x4B000033, 0x4B000044};
      PlaceU32(0x825E7380 + 4 * i, bits[i]);
    }
    PlaceF32(0x82000B30, 0.0f);   // k0
    PlaceF32(0x820063D4, 32.0f);  // k1
    PlaceF32(0x8200F9B8, 2.0f);   // depth
    PlaceF32(0x8200F9A8, 3.0f);   // height
    PlaceF32(0x82000B34, 0.5f);   // stub scale
    points_ = Alloc(16 * 16);
    PlaceU32(0x82CDFF74, points_);
  }
  // A graph table with `n` nodes; answers its address.
  uint32_t Table(uint32_t n) {
    const uint32_t t = Alloc(16), pairs = Alloc(4 * n), nodes = Alloc(10 * n);
    PlaceU32(t, pairs);
    PlaceU32(t + 8, nodes);
    return t;
  }
  void Node(uint32_t table, uint32_t i, int16_t first, uint8_t kind, uint8_t back, uint8_t fwd,
            uint16_t back_index, uint16_t fwd_index, uint16_t p0, uint16_t p1) {
    const uint32_t n = U32(table + 8) + 10 * i;
    PlaceU16(n, uint16_t(first));
    PlaceU8(n + 3, kind);
    PlaceU8(n + 4, back);
    PlaceU8(n + 5, fwd);
    PlaceU16(n + 6, back_index);
    PlaceU16(n + 8, fwd_index);
    PlaceU16(U32(table) + 4 * i, p0);
    PlaceU16(U32(table) + 4 * i + 2, p1);
  }
  void Run(uint16_t selected, int32_t count) {
    PlaceU16(0x82AFABF0, selected);
    PlaceU32(0x82CDFF88, uint32_t(count));
    order_.names.clear();
    draws_.clear();
    sub_820F86E8(ctx, base());
  }
  static constexpr uint32_t kA = 0x11203344, kB = 0x11203364;
  uint32_t points_;
};

TEST_F(WallTest, ChainOfWallsFromTheSelectedNode) {
  // Link 0: table T0 whose node 0 links back to link 1's node 2; link 1: table T1 with node 2
  // the chain's start (numbering base 5), then forward to node 3, then to link 2's node 0.
  const uint32_t t0 = Table(4), t1 = Table(4), t2 = Table(1);
  PlaceU32(0x82AB6FB4, t0);
  PlaceU32(0x82AB6FB4 + 8, t1);
  PlaceU32(0x82AB6FB4 + 16, t2);
  Node(t0, 0, 0, 0, 1, 0xFF, 2, 0, 0, 0);
  Node(t1, 2, 5, 0, 0xFF, 0xFF, 0, 0, 0, 0);
  // Selected 6 = base 5 + 1: node 2 + 1 = node 3 of T1.
  Node(t1, 3, 0, 0, 0xFF, 1, 0, 0, 1, 2);
  Node(t1, 0, 0, 0, 0xFF, 2, 0, 0, 2, 3);
  Node(t2, 0, 0, 8, 0xFF, 0xFF, 0, 0, 3, 1);  // kind 8 & 7 = 0: a wall
  Vec(points_ + 16, 1, 10, 0);
  Vec(points_ + 32, 4, 20, 0);
  Vec(points_ + 48, 4, 30, 5);
  Run(6, 7);
  ASSERT_EQ(draws_.size(), 3u);
  const auto wall = [](P3 p0, P3 p1) {
    const P3 l0{p0.x, p0.y - 2, p0.z}, h0{p0.x, p0.y + 3, p0.z};
    const P3 l1{p1.x, p1.y - 2, p1.z}, h1{p1.x, p1.y + 3, p1.z};
    return std::vector<P3>{l0, l1, h0, h0, l1, h1};
  };
  const std::vector<P3> expected[3] = {wall({1, 10, 0}, {4, 20, 0}), wall({4, 20, 0}, {4, 30, 5}),
                                       wall({4, 30, 5}, {1, 10, 0})};
  for (size_t d = 0; d < 3; ++d) {
    for (size_t v = 0; v < 6; ++v) {
      EXPECT_EQ(draws_[d][v].first, expected[d][v]) << d << " " << v;
      EXPECT_EQ(draws_[d][v].second, kB);
    }
  }
  EXPECT_EQ(order_.names.front(), "bind");
  EXPECT_EQ(order_.names[1], "untextured");
  EXPECT_EQ(order_.names[2], "state");
  EXPECT_EQ(order_.names.back(), "clear");
  EXPECT_EQ(untextured_.calls()[0].u32(3), 0u);
  EXPECT_EQ(state_.calls()[0].u32(3), 0u);
}

TEST_F(WallTest, StubsOfKindFive) {
  const uint32_t t = Table(3);
  PlaceU32(0x82AB6FB4, t);
  // Points 2·d apart horizontally, then d/2 apart.
  Vec(points_ + 16 * 1, 0, 0, 0);
  Vec(points_ + 16 * 2, 4, 1, 0);
  Vec(points_ + 16 * 3, 4, 1, 1);
  Node(t, 0, 0, 5, 0xFF, 0, 0, 1, 1, 2);  // the start: forward link only
  Node(t, 1, 0, 0x0D, 0, 0, 0, 2, 2, 3);  // kind 5, both links
  Node(t, 2, 0, 5, 0, 0xFF, 0, 0, 3, 3);  // kind 5, backward only, no length
  PlaceU32(0x82AB6FB4, t);
  Run(0, 1);
  // Selected node 0: only the stub at P1, offset towards P0 of g·min(len, d) = 0.5·2 = 1.
  ASSERT_GE(draws_.size(), 3u);
  const P3 l1{4, -1, 0}, h1{4, 4, 0};
  const P3 o{-1, 0, 0};
  const auto plus = [](P3 a, P3 b) { return P3{a.x + b.x, a.y + b.y, a.z + b.z}; };
  const std::vector<P3> stub1 = {plus(l1, o), l1, plus(h1, o), plus(h1, o), l1, h1};
  for (size_t v = 0; v < 6; ++v) EXPECT_EQ(draws_[0][v].first, stub1[v]) << v;
  const uint32_t colours1[6] = {kA, kB, kA, kA, kB, kB};
  for (size_t v = 0; v < 6; ++v) EXPECT_EQ(draws_[0][v].second, colours1[v]) << v;
  // Node 1 (drawn in the walk): the stub at P0 reaches 0.5 · min(1, 2) = 0.5 towards P1.
  const P3 l0{4, -1, 0}, h0{4, 4, 0}, o2{0, 0, 0.5f};
  const std::vector<P3> stub0 = {l0, plus(l0, o2), h0, h0, plus(l0, o2), plus(h0, o2)};
  for (size_t v = 0; v < 6; ++v) EXPECT_EQ(draws_[1][v].first, stub0[v]) << v;
  const uint32_t colours0[6] = {kB, kA, kB, kB, kA, kA};
  for (size_t v = 0; v < 6; ++v) EXPECT_EQ(draws_[1][v].second, colours0[v]) << v;
  ASSERT_EQ(draws_.size(), 4u) << "node 1's second stub and node 2's first";
  // Node 2's points coincide horizontally: a stub with no extent, every coordinate finite.
  const P3 l{4, -1, 1}, h{4, 4, 1};
  const std::vector<P3> flat = {l, l, h, h, l, h};
  for (size_t v = 0; v < 6; ++v) EXPECT_EQ(draws_[3][v].first, flat[v]) << v;
}

TEST_F(WallTest, NothingDrawnButTheStateResetWhenGatedOrOutOfRange) {
  const uint32_t t = Table(1);
  PlaceU32(0x82AB6FB4, t);
  Node(t, 0, 0, 5, 0xFF, 0xFF, 0, 0, 1, 2);
  Run(0, 1);
  EXPECT_TRUE(draws_.empty()) << "kind 5 without links";
  EXPECT_EQ(order_.names, (std::vector<std::string>{"bind", "untextured", "state", "clear"}));
  Run(3, 3);
  EXPECT_EQ(order_.names, (std::vector<std::string>{"bind", "untextured", "state", "clear"}));
  Run(0, -1);
  EXPECT_TRUE(draws_.empty());
  PlaceU8(0x82AFAC00, 1);
  Run(0, 1);
  EXPECT_TRUE(order_.names.empty());
  PlaceU8(0x82AFAC00, 0);
  PlaceU32(0x82ABBF70, 0);
  Run(0, 1);
  EXPECT_TRUE(order_.names.empty());
}

TEST_F(WallTest, ACyclicGraphEnds) {
  const uint32_t t = Table(2);
  PlaceU32(0x82AB6FB4, t);
  Node(t, 0, 0, 0, 0, 0, 1, 1, 1, 2);
  Node(t, 1, 0, 0, 0, 0, 0, 0, 1, 2);
  Run(0, 1);
  EXPECT_EQ(order_.names.back(), "clear");
  EXPECT_GT(draws_.size(), 1u);
}

TEST_F(OverlayDrawingTest, BoxVolumes) {
  PlaceF32(0x82000B30, std::bit_cast<float>(0x4B000003u));
  PlaceF32(0x820063D4, std::bit_cast<float>(0x4B000001u));
  PlaceF32(0x82004638, std::bit_cast<float>(0x4B000002u));
  Vec(0x825E7380, 0, 0, 0, 0);
  const uint32_t holder = Alloc(0x500), volumes = Alloc(0x50 * 2);
  PlaceU32(0x82CC9024, holder);
  PlaceU32(holder + 0x470, volumes);
  Vec(volumes + 0x00, 2, 0, 0);
  Vec(volumes + 0x10, 0, 3, 0);
  Vec(volumes + 0x20, 0, 0, 4);
  Vec(volumes + 0x30, 1, 1, 1);
  PlaceU32(holder + 0x494, 2);  // the second volume is all zero
  sub_820F7A88(ctx, base());
  ASSERT_EQ(draws_.size(), 2u);
  ASSERT_EQ(draws_[0].size(), 36u);
  EXPECT_EQ(draws_[0][0].first, (P3{1, 1, 1}));
  EXPECT_EQ(draws_[0][1].first, (P3{3, 1, 1}));
  EXPECT_EQ(draws_[0][2].first, (P3{3, 4, 1}));
  EXPECT_EQ(draws_[0][8].first, (P3{3, 4, 5})) << "face Z = 1 ends at the far corner";
  float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
  for (const auto& [p, colour] : draws_[0]) {
    EXPECT_EQ(colour, 0x01010302u);
    const float c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
  }
  EXPECT_EQ((P3{lo[0], lo[1], lo[2]}), (P3{1, 1, 1}));
  EXPECT_EQ((P3{hi[0], hi[1], hi[2]}), (P3{3, 4, 5}));
  for (const auto& v : draws_[1]) EXPECT_EQ(v.first, (P3{0, 0, 0}));
  EXPECT_EQ(order_.names.front(), "bind");
  EXPECT_EQ(order_.names.back(), "clear");

  for (int32_t count : {0, -3}) {
    draws_.clear();
    order_.names.clear();
    PlaceU32(holder + 0x494, uint32_t(count));
    sub_820F7A88(ctx, base());
    EXPECT_TRUE(draws_.empty());
    EXPECT_EQ(order_.names, (std::vector<std::string>{"bind", "untextured", "state", "clear"}));
  }
}

class CircleTest : public OverlayDrawingTest {
 protected:
  CircleTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x82012D7C, std::sqrt(2.0f));
    PlaceF32(0x82012D68 + 0x194, 100.0f);
    PlaceF32(0x820063D4, 0.9f);
    PlaceF32(0x82012D68, 0.5f);      // angle per unit of the loop parameter
    PlaceF32(0x82013414, 0.5f);      // angle of one segment
    PlaceF32(0x82013414 + 4, 1.0f);  // loop step
    PlaceF32(0x8200FBD4, 12.5f);     // loop end: 13 segments
    // View at the origin looking along +z (identity orientation).
    Vec(0x828465E0 + 0x2DE30, 0, 0, 0, 1);
    Vec(0x828465E0 + 0x2DE40, 0, 0, 0);
    circle_ = Alloc(16);
    colour_ = Alloc(16);
    axis_ = Alloc(16);
  }
  void Run() {
    lines_.clear();
    ctx.r3.u64 = kController;
    ctx.r4.u64 = circle_;
    ctx.r5.u64 = colour_;
    ctx.r6.u64 = axis_;
    sub_82102998(ctx, base());
  }
  uint32_t circle_, colour_, axis_;
};

TEST_F(CircleTest, SegmentsLieOnTheCircleAroundThePoint) {
  Vec(circle_, 1, 2, 10, 3);  // radius 3
  Vec(axis_, 0, 5, 0, 77);    // vertical axis: reference (0, 0, 1), radius exactly r
  Run();
  ASSERT_EQ(lines_.size(), 13u);
  for (const auto& l : lines_) {
    EXPECT_EQ(l.colour, colour_);
    for (const P3& p : {l.a, l.b}) {
      EXPECT_NEAR(p.y, 2.0f, 1e-5);
      EXPECT_NEAR(std::hypot(p.x - 1, p.z - 10), 3.0, 1e-4);
    }
  }
  // Consecutive segments join: each starts half a radian on from the previous one.
  EXPECT_NEAR(lines_[0].b.x, lines_[1].a.x, 1e-5);
  EXPECT_NEAR(lines_[0].b.z, lines_[1].a.z, 1e-5);
  EXPECT_EQ(F32(axis_ + 12), 77.0f) << "the axis is left as it is";
}

TEST_F(CircleTest, RadiusShrinksWithTheAngleToTheReference) {
  Vec(circle_, 0, 0, 10, 2);
  // N.y = 0.5 is below the threshold: the reference is (0, 1, 0), 60 degrees from N.
  Vec(axis_, 0, 0.5f, std::sqrt(3.0f) / 2);
  Run();
  ASSERT_FALSE(lines_.empty());
  const P3 a = lines_[0].a;
  EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + (a.z - 10) * (a.z - 10)), 2 * std::sin(M_PI / 3),
              1e-4);
}

TEST_F(CircleTest, CullingAndTheSegmentCount) {
  Vec(axis_, 0, 1, 0);
  const struct {
    const char* what;
    P3 centre;
    float end, step;
    size_t segments;
  } cases[] = {
      {"behind the view", {0, 0, -1}, 12.5f, 1, 0},
      {"on the view plane", {5, 0, 0}, 12.5f, 1, 13},
      {"at the far limit", {0, 0, 100}, 12.5f, 1, 13},
      {"beyond the far limit", {0, 0, 100.01f}, 12.5f, 1, 0},
      {"end below the step: one segment", {0, 0, 5}, 0.5f, 1, 1},
      {"end equal to a multiple", {0, 0, 5}, 3.0f, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vec(circle_, c.centre.x, c.centre.y, c.centre.z, 1);
    PlaceF32(0x8200FBD4, c.end);
    PlaceF32(0x82013414 + 4, c.step);
    Run();
    EXPECT_EQ(lines_.size(), c.segments);
  }
  // An axis parallel to the reference: zero-length segments, all appended.
  Vec(circle_, 0, 5, 5, 1);
  PlaceF32(0x8200FBD4, 12.5f);
  PlaceF32(0x820063D4, 2.0f);  // reference (0, 1, 0), parallel to N
  Run();
  ASSERT_EQ(lines_.size(), 13u);
  EXPECT_EQ(lines_[5].a, (P3{0, 5, 5}));
  EXPECT_EQ(lines_[5].b, (P3{0, 5, 5}));
}

class StrokeTextTest : public OverlayDrawingTest {
 protected:
  StrokeTextTest() {
    PlaceF32(0x8200F9C8, 0.25f);  // grid unit
    PlaceF32(0x8201341C, 1.5f);   // character step
    Vec(0x825E7FD0, 1, 0, 0);
    Vec(0x825E7FE0, 0, 1, 0);
    std::memset(rex::GuestToHost(base(), 0x825E7518), 0, 24 * 48);
    start_ = Alloc(16);
    text_ = Alloc(64);
    Vec(start_, 10, 20, 30, 99);
  }
  void Glyph(uint32_t entry, std::vector<std::array<uint8_t, 4>> strokes) {
    for (size_t i = 0; i < strokes.size(); ++i) {
      for (int k = 0; k < 4; ++k) PlaceU8(0x825E7518 + 24 * entry + 4 * i + k, strokes[i][k]);
    }
  }
  void Run(const std::string& text, uint32_t basis, float size) {
    lines_.clear();
    PlaceBytes(text_, text.c_str(), text.size() + 1);
    ctx.r3.u64 = kController;
    ctx.r4.u64 = text_;
    ctx.r5.u64 = start_;
    ctx.r6.u64 = basis;
    ctx.r8.u64 = 0x82500400;
    ctx.f1.f64 = size;
    sub_82103A38(ctx, base());
  }
  uint32_t start_, text_;
};

TEST_F(StrokeTextTest, GlyphsStrokesAndPen) {
  Glyph(17, {{{4, 0, 0, 8}}, {{0, 0, 0, 4}}});     // 'a' / 'A'
  Glyph(42, {{{1, 1, 2, 2}}});                     // 'z' / 'Z'
  Glyph(7 + 3, {{{0, 0, 0, 0}}, {{9, 9, 9, 9}}});  // '3': empty glyph
  Glyph(':' - 0x21, {{{2, 0, 2, 0}}});
  // Size 2: grid s = 0.5, step 3. X = (1, 0, 0), Y = (0, 1, 0): A = P - s·u·X + s·v·Y.
  Run("aZ 3\x81:A", 0, 2.0f);
  ASSERT_EQ(lines_.size(), 6u);
  EXPECT_EQ(lines_[0].a, (P3{8, 20, 30}));
  EXPECT_EQ(lines_[0].b, (P3{10, 24, 30}));
  EXPECT_EQ(lines_[1].b, (P3{10, 22, 30})) << "only an all-zero stroke ends a glyph";
  EXPECT_EQ(lines_[2].a, (P3{12.5f, 20.5f, 30}));        // 'Z' after one step of 3
  EXPECT_EQ(lines_[3].a, (P3{10 + 5 * 3 - 1, 20, 30}));  // ':' after a, Z, space, 3, 0x81
  EXPECT_EQ(lines_[4].a, (P3{10 + 6 * 3 - 2, 20, 30}));  // 'A' draws entry 17
  for (const auto& l : lines_) EXPECT_EQ(l.colour, 0x82500400u);
  EXPECT_EQ(F32(start_), 10.0f) << "the start position is not moved";

  Run("", 0, 2.0f);
  EXPECT_TRUE(lines_.empty());

  // A basis of its own: X = (0, 0, 2), Y = (0, -1, 0).
  const uint32_t basis = Alloc(32);
  Vec(basis, 0, 0, 2);
  Vec(basis + 16, 0, -1, 0);
  Run("a", basis, 2.0f);
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0].a, (P3{10, 20, 26}));
  EXPECT_EQ(lines_[0].b, (P3{10, 16, 30}));
}

}  // namespace
