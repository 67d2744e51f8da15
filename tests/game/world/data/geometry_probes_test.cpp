// Probes of the world geometry: coefficients below a point, neighbour tables of a window, and
// surface contact with a four-cornered patch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWindows = 0x82CDED20;

class ProbeTest : public GuestTest {
 protected:
  ProbeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82044E70, 0.5f);
    PlaceF32(0x82044E74, 0.25f);
    PlaceF32(0x82044E78, 0.125f);
    PlaceF32(0x8200F9C8, 2.0f);
    layout = Alloc(256);
    PlaceU32(0x82CDED04, layout);
  }
  uint32_t layout = 0;
};

TEST_F(ProbeTest, CoefficientsDecodedAndInterpolated) {
  const uint32_t window = kWindows, entry = Alloc(256), shared = Alloc(64), face = Alloc(16);
  PlaceU32(window + 28, 1);
  // Vertices 0..3 of nine signed bytes: vertex n holds n + 1 everywhere, vertex 3 holds -128.
  for (uint32_t n = 0; n < 4; ++n) {
    for (uint32_t k = 0; k < 9; ++k) PlaceU8(shared + 9 * n + k, n == 3 ? 0x80 : uint8_t(n + 1));
  }
  PlaceU32(layout + 100, shared);
  PlaceU32(entry + 180, 0);
  PlaceU16(face + 6, 0);
  PlaceU16(face + 8, 1);
  PlaceU16(face + 10, 2);
  PlaceU16(face + 12, 3);
  GuestDouble lookup{0x82326B20, [&](PPCContext& c, uint8_t*) { SetResult(c, entry); }};
  struct Case {
    uint32_t selector;
    float s, t;
    float first;  // coefficient 0
    uint8_t hit;
  } cases[] = {
      {0, 0, 0, 1.0f, 1},                              // the first vertex: 1 x 0.5 x 2
      {0, 1, 0, 2.0f, 1},                              // the second
      {0, 0.5f, 0.25f, 2.0f, 1},                       // 1 + 0.5 x 1 + 0.25 x 2
      {1, 0, 0, 3.0f, 1},                              // selector 1 starts at the vertex of +10
      {1, 0, 1, -128.0f, 1},     {0, 0, 0, 99.0f, 0},  // a miss leaves the outputs
  };
  const uint32_t point = Alloc(16), out = Alloc(36);
  PlaceVec3(point, 1, 10, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " " << c.s << " " << c.t);
    for (uint32_t k = 0; k < 9; ++k) PlaceF32(out + 4 * k, 99.0f);
    GuestDouble probe{0x823374B8, [&](PPCContext& x, uint8_t* b) {
                        EXPECT_EQ(x.r3.u32, kWindows + 704);
                        EXPECT_EQ(rex::LoadF32(b, x.r5.u32 + 20), 6.0f) << "10 - 4 below";
                        EXPECT_EQ(rex::LoadF32(b, x.r5.u32 + 16), 1.0f);
                        const uint32_t hit = x.r6.u32;
                        rex::StoreF32(b, hit + 84, c.s);
                        rex::StoreF32(b, hit + 88, c.t);
                        rex::StoreU32(b, hit + 96, face);
                        rex::StoreU32(b, hit + 100, c.selector);
                        SetResult(x, 0x100 | c.hit);
                      }};
    const uint32_t r = Call(ctx, base(), sub_82337550, window, 2, point, out, 4.0).u32();
    EXPECT_EQ(r & 0xFF, c.hit);
    EXPECT_EQ(F32(out), c.first);
  }
  // Coefficient groups: 0 by 0.5, 1..3 by 0.25, 4..8 by 0.125, all by 2 (first vertex = 1).
  PlaceU32(entry + 180, 0);
  GuestDouble probe{0x823374B8, [&](PPCContext& x, uint8_t* b) {
                      rex::StoreF32(b, x.r6.u32 + 84, 0);
                      rex::StoreF32(b, x.r6.u32 + 88, 0);
                      rex::StoreU32(b, x.r6.u32 + 96, face);
                      rex::StoreU32(b, x.r6.u32 + 100, 0);
                      SetResult(x, 1);
                    }};
  Call(ctx, base(), sub_82337550, window, 2, point, out, 4.0);
  EXPECT_EQ(F32(out + 4), 0.5f);
  EXPECT_EQ(F32(out + 32), 0.25f);
  EXPECT_EQ(Call(ctx, base(), sub_82337550, window, -1, point, out, 4.0).u32(), 0u);
  EXPECT_EQ(probe.count(), 1u) << "a negative index probes nothing";
}

TEST_F(ProbeTest, NeighbourTablesFromSharedNeighbours) {
  const uint32_t w = kWindows;
  PlaceU16(layout + 108, 100);
  PlaceU8(w + 92, 1);
  PlaceU32(w + 0, 1);   // a0
  PlaceU32(w + 4, 2);   // a1
  PlaceU32(w + 8, 10);  // count0
  PlaceU32(w + 12, 18);
  PlaceU32(w + 100, 5);
  for (uint32_t k : {48u, 52u, 64u, 68u}) PlaceU32(w + k, 0);
  const uint32_t e1 = Alloc(512), e2 = Alloc(512), ready = Alloc(256), thin = Alloc(256);
  PlaceU32(e1 + 4, 3);
  PlaceU32(e2 + 4, 98);  // d = 95, adjusted once to -5
  for (uint32_t i = 0; i < 17; ++i) {
    PlaceU8(e1 + 414 + i, uint8_t(int8_t(int32_t(i) - 8)));  // offsets -8..8
    PlaceU8(e2 + 414 + i, 0x7F);
    PlaceU8(e2 + 397 + i, 0);
  }
  // E2 lists t - d = t + 5 for t = -3 (flag set) and t = 1 (flag clear) and t = -7 (set).
  PlaceU8(e2 + 414 + 0, 2);
  PlaceU8(e2 + 397 + 0, 1);
  PlaceU8(e2 + 414 + 1, 6);
  PlaceU8(e2 + 414 + 2, uint8_t(int8_t(-2)));
  PlaceU8(e2 + 397 + 2, 1);
  GuestDouble lookup{0x82326B20,
                     [&](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 1 ? e1 : e2); }};
  PlaceU32(ready, 2);
  PlaceU16(ready + 112, 3);
  PlaceU32(thin, 2);
  PlaceU16(thin + 112, 0);
  for (uint32_t j = 0; j < 10; ++j) PlaceU32(w + 568 + 4 * j, 0);
  for (uint32_t j = 0; j < 18; ++j) PlaceU32(w + 608 + 4 * j, 0);
  PlaceU32(w + 568 + 4 * 8, ready);   // a0 + t = 1 - 3 wraps to 8
  PlaceU32(w + 608 + 4 * 17, thin);   // a1 - 3 wraps to 17
  PlaceU32(w + 608 + 4 * 13, ready);  // a1 - 7 wraps to 13
  Call(ctx, base(), sub_82331568, w);
  EXPECT_EQ(U32(w + 680), e1);
  EXPECT_EQ(U32(w + 684), e2);
  // Slot 5 (t = -3): near, A from table 0; B thin: T1 empty, T2 = B + 184.
  EXPECT_EQ(U32(w + 352 + 4 * 5), ready);
  EXPECT_EQ(U32(w + 424 + 4 * 5), 0u);
  EXPECT_EQ(U32(w + 496 + 4 * 5), thin + 184);
  // Slot 1 (t = -7): far, T0 and T1 take B.
  EXPECT_EQ(U32(w + 352 + 4 * 1), ready);
  EXPECT_EQ(U32(w + 424 + 4 * 1), ready);
  // Slot 9 (t = 1): listed with flag 0, nothing stored.
  EXPECT_EQ(U32(w + 496 + 4 * 9), 0u);
  PlaceU8(w + 92, 0);
  PlaceU32(w + 680, 0x1234);
  Call(ctx, base(), sub_82331568, w);
  EXPECT_EQ(U32(w + 680), 0x1234u) << "an inactive window is left";
}

TEST_F(ProbeTest, SurfaceContact) {
  PlaceF32(0x82044FD4, -1.0f);
  PlaceF32(0x8200F978, 1.0f);
  PlaceF32(0x82010DE0, 2.0f);
  const uint32_t r = Alloc(48), pool = Alloc(64);
  // A flat patch at y = 0: corners (0,0,0), (1,0,0), (0,0,1), (1,0,1).
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceVec3(pool + 16 * k, corners[k][0], corners[k][1], corners[k][2]);
    PlaceU16(r + 32 + 2 * k, uint16_t(k));
  }
  PlaceU32(r + 40, pool);
  PlaceVec3(r, 0.5f, 0.25f, 0.5f);
  PlaceF32(r + 12, 0.125f);
  PlaceVec3(r + 16, 0, -1, 0);
  int hit_on = 2;
  int calls = 0;
  GuestDouble triangle{0x82358840, [&](PPCContext& c, uint8_t* b) {
                         ++calls;
                         rex::StoreF32(b, c.r7.u32, 0.625f);
                         SetResult(c, calls == hit_on ? 1 : 0);
                       }};
  Call(ctx, base(), sub_823279E8, r);
  ASSERT_EQ(triangle.count(), 2u);
  EXPECT_EQ(triangle.calls()[1].u32(4), pool + 32) << "second triangle (q2, q1, q3)";
  // d = 0.625 x 2 - 1 = 0.25; y = (0.25 + 0.125) x -1 + 0.25.
  EXPECT_EQ(F32(r + 4), -0.125f);
  EXPECT_EQ(F32(r), 0.5f);
  EXPECT_FLOAT_EQ(std::fabs(F32(r + 20)), 1.0f);
  hit_on = 99;
  calls = 0;
  PlaceF32(r + 4, 7.0f);
  Call(ctx, base(), sub_823279E8, r);
  EXPECT_EQ(F32(r + 4), 7.0f) << "no hit leaves the record";
  // A degenerate patch: the direction becomes (0, 1, 0).
  for (uint32_t k = 0; k < 4; ++k) PlaceVec3(pool + 16 * k, float(k), 0, 0);
  hit_on = 1;
  calls = 0;
  Call(ctx, base(), sub_823279E8, r);
  EXPECT_EQ(F32(r + 16), 0.0f);
  EXPECT_EQ(F32(r + 20), 1.0f);
}

}  // namespace
