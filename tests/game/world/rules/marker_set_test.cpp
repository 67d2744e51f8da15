// The marker set of one view: quad lists by the mode's flags and the player's counters, the
// diamonds and markers, and one diamond billboard's vertices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

constexpr uint32_t kSet = 0x82CC8940;
constexpr uint32_t kFlagsMethod = 0x82400800;
constexpr uint32_t kPlayer1 = 0x82CE0030 + 19200;

class MarkerSetTest : public GuestTest {
 protected:
  MarkerSetTest() {
    counts = Alloc(1200);
    PlaceU32(kSet + 1764, counts);
    PlaceU32(kSet + 1752, 1);
    PlaceU32(counts + 1164, 2);
    PlaceU32(kSet + 1336, 0x99);
    holder = Alloc(8);
    mode = Alloc(8);
    const uint32_t table = Alloc(400);
    PlaceU32(mode, table);
    PlaceU32(table + 348, kFlagsMethod);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, mode);
  }
  void Counters(int32_t p, int32_t q, int32_t m, uint8_t h) {
    PlaceU32(kPlayer1 + 13508, static_cast<uint32_t>(p));
    PlaceU32(kPlayer1 + 13544, static_cast<uint32_t>(q));
    PlaceU32(kPlayer1 + 13636, static_cast<uint32_t>(m));
    PlaceU8(kPlayer1 + 15219, h);
  }
  void Run() {
    ctx.r3.u64 = kSet;
    ctx.r4.u64 = 1;
    sub_820CFD60(ctx, base());
  }
  uint32_t counts = 0, holder = 0, mode = 0;
  uint32_t flags = 0;
  GuestDouble method{kFlagsMethod, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r3.u32, mode);
                       EXPECT_EQ(c.r4.u32, 1u);
                       SetResult(c, flags);
                     }};
  GuestDouble count1{0x820B7590, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble count3{0x820B75D0, [](PPCContext& c, uint8_t*) { SetResult(c, 2); }};
  GuestDouble marker{0x820AFAC0};
};

TEST_F(MarkerSetTest, FlagsAndCountersChooseTheQuadLists) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t p, q, m;
    uint8_t mode_byte, h;
    std::vector<std::string> quads;
  };
  const Case cases[] = {
      {"list 1 for a negative p", 1, -1, 0, 0, 1, 1, {"1:0"}},
      {"list 1 needs the mode byte and h clear", 1, 0, 0, 0, 1, 0, {"1:0"}},
      {"list 1 not with h set", 1, 0, 0, 0, 1, 1, {}},
      {"list 2 by bit 2 and the counters", 2, 3, 1, 4, 0, 0, {"2:2", "2:2"}},
      {"list 2 not when p is short of m - 1", 2, 2, 1, 4, 0, 0, {}},
      {"the mode byte empties list 2", 2, 3, 1, 4, 1, 1, {}},
      {"bit 8 keeps its flags below m - 1", 8, 0, 1, 4, 0, 0, {"2:8", "2:8"}},
      {"bit 16 turns into bit 2 at m - 1", 16 | 4, 3, 1, 4, 0, 0, {"2:6", "2:6", "3", "3"}},
      {"list 3 by bit 4", 4, 0, 0, 0, 0, 0, {"3", "3"}},
  };
  for (const Case& k : cases) {
    GuestDouble q(0x8232FD58), s(0x82336AC0), d(0x820C77D0);
    flags = k.flags;
    Counters(k.p, k.q, k.m, k.h);
    PlaceU8(0x828BA56F, k.mode_byte);
    Run();
    std::vector<std::string> got;
    for (const auto& c : q.calls())
      got.push_back((c.u32(3) >= kSet + 1128 ? "2:" : "1:") + std::to_string(c.u32(4)));
    for (size_t i = 0; i < s.count(); ++i) got.push_back("3");
    EXPECT_EQ(got, k.quads) << k.what;
  }
}

TEST_F(MarkerSetTest, DiamondsAndMarkersFollowTheirLiveCounts) {
  PlaceU32(counts + 1176, 2);
  PlaceU32(counts + 1180, 1);
  GuestDouble growing(0x820C77D0, [this](PPCContext&, uint8_t* b) {
    if (rex::LoadU32(b, counts + 1176) == 2) rex::StoreU32(b, counts + 1176, 3);
  });
  Run();
  ASSERT_EQ(growing.count(), 3u) << "the count is read again after every diamond";
  EXPECT_EQ(growing.calls()[2].u32(3), kSet + 48);
  EXPECT_EQ(growing.calls()[2].u32(4), 1u);
  ASSERT_EQ(marker.count(), 1u);
  EXPECT_EQ(marker.calls()[0].u32(3), kSet + 480);
  EXPECT_EQ(marker.calls()[0].u32(4), 0x99u);
}

TEST_F(MarkerSetTest, WithoutAModeObjectNothingIsDrawn) {
  GuestDouble quad(0x8232FD58), small(0x82336AC0), diamond(0x820C77D0);
  PlaceU32(holder + 4, 0);
  PlaceU32(counts + 1176, 2);
  Counters(-1, 1, 1, 0);
  Run();
  EXPECT_EQ(method.count() + quad.count() + small.count() + diamond.count() + marker.count(), 0u);
  PlaceU32(0x828BA538, 0);
  Run();
  EXPECT_EQ(quad.count() + diamond.count(), 0u);
}

TEST_F(MarkerSetTest, ADiamondIsTwoTrianglesAcrossTheViewWithOnePackedColour) {
  const uint32_t entry = Alloc(24), position = Alloc(16);
  PlaceU32(entry, position);
  PlaceU32(entry + 20, 0x4242);
  PlaceVec3(position, 10, 20, 30);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200D56C, 1.0f);
  PlaceF32(0x8200D82C, 2.0f);
  PlaceF32(0x8200DB38, 1.5f);
  // View axis (0, 0, 0, 1): X = (1, 0, 0), doubled.
  const uint32_t axis = 0x82873940 + 11920 + 2768;
  PlaceF32(axis + 12, 1.0f);
  PlaceVec3(0x825E68F0, 0, 3, 0);
  // Lanes whose sums have low halves 0x0012, 0x0300 (saturates), 0x00FF and 0x0000.
  const uint32_t bits[4] = {0x3F800012, 0x3F800300, 0x400000FF, 0x40000000};
  for (uint32_t i = 0; i < 4; ++i) {
    float f;
    std::memcpy(&f, &bits[i], 4);
    PlaceF32(0x825E6920 + 4 * i, f);
    PlaceF32(0x825E6C30 + 4 * i, 0.0f);
  }
  const uint32_t textures[4] = {0x827A7DA0, 0x825E6910, 0x825E6900, 0x825E6908};
  for (uint32_t i = 0; i < 4; ++i) {
    PlaceU32(textures[i], 0xA0 + i);
    PlaceU32(textures[i] + 4, 0xB0 + i);
  }
  CallOrder order;
  std::vector<float> xyz;
  std::vector<uint32_t> tex, colours;
  GuestDouble begin(0x82169BE8, order.Recorder("begin"));
  GuestDouble width(0x8214F390, order.Recorder("width"));
  GuestDouble texture(0x82169D20, order.Recorder("texture"));
  GuestDouble draw(0x8214F440, order.Recorder("draw", [&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t v = c.r3.u32 + 32 * i;
      for (uint32_t j = 0; j < 3; ++j) xyz.push_back(rex::LoadF32(b, v + 4 * j));
      tex.push_back(rex::LoadU32(b, v + 16));
      colours.push_back(rex::LoadU32(b, v + 24));
    }
  }));
  GuestDouble end(0x8214F2E0, order.Recorder("end"));
  rex::ppc::Call(ctx, base(), sub_820C77D0, entry, 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"begin", "width", "texture", "draw", "end"}));
  EXPECT_EQ(width.calls()[0].f[1], 1.5);
  EXPECT_EQ(texture.calls()[0].u32(3), 0x4242u);
  EXPECT_EQ(draw.calls()[0].u32(4), 6u);
  EXPECT_EQ(xyz, (std::vector<float>{10, 23, 30, 8, 20, 30, 10, 17, 30,  //
                                     10, 23, 30, 10, 17, 30, 12, 20, 30}));
  EXPECT_EQ(tex, (std::vector<uint32_t>{0xA0, 0xA1, 0xA2, 0xA0, 0xA2, 0xA3}));
  EXPECT_EQ(colours, std::vector<uint32_t>(6, 0x12FFFF00u));

  // Hidden, or without a position: no render call.
  for (const auto& [hidden, pos] : {std::pair<uint8_t, uint32_t>{1, position}, {0, 0}}) {
    PlaceU8(entry + 14, hidden);
    PlaceU32(entry, pos);
    rex::ppc::Call(ctx, base(), sub_820C77D0, entry, 1u);
  }
  EXPECT_EQ(begin.count(), 1u);
}

}  // namespace
