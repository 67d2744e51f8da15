// Racer drawing: the model with its alternative matrix and draw flag, the place labels farthest
// first, and the fixed label.
#include <gtest/gtest.h>

#include <cmath>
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
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kPlayers = 0x82CE0030;

class RacerDrawingTest : public GuestTest {
 protected:
  RacerDrawingTest() {
    PlaceF32(0x82000B30, 0.25f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.75f);
    const uint32_t camera = Alloc(128), view = Alloc(64);
    PlaceU32(0x82923DF4, camera);
    PlaceU32(camera + 104, view);
    PlaceVec3(view + 48, 0.0f, 0.0f, 0.0f);
  }
};

TEST_F(RacerDrawingTest, TheModelIsDrawnWithTheAlternativeMatrixWhichIsThenPutBack) {
  const uint32_t racer = Alloc(19200);
  for (uint32_t k = 0; k < 64; k += 4) {
    PlaceU32(racer + 16 + k, 0x1000 + k);
    PlaceU32(racer + 15344 + k, 0x2000 + k);
  }
  PlaceU8(0x829231CE, 1);
  PlaceU8(0x82A48BE8, 0x33);
  struct Case {
    uint8_t ready, alt, flagged, out_of_play;
    bool draws, lights;
  };
  const Case cases[] = {
      {1, 1, 1, 0, true, true}, {1, 0, 0, 1, true, false}, {0, 1, 1, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ready) << int(c.alt) << int(c.flagged));
    PlaceU8(racer + 15216, c.ready);
    PlaceU8(racer + 15459, c.alt);
    PlaceU8(racer + 15224, c.flagged);
    PlaceU8(racer + 15219, c.out_of_play);
    int draws = 0, lights = 0;
    GuestDouble lod(0x820BD008, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, racer);
      rex::StoreF32(b, x.r5.u32, 0.5f);
      SetResult(x, 2);
    });
    GuestDouble draw(0x8217CF10, [&](PPCContext& x, uint8_t* b) {
      ++draws;
      EXPECT_EQ(x.r3.u32, 0x82A48BD0u);
      EXPECT_EQ(x.r4.u32, racer + 16);
      EXPECT_EQ(x.r5.u32, racer + 256);
      EXPECT_EQ(x.r6.u32, 2u);
      EXPECT_EQ(x.r7.u32 & 0xFF, c.alt);
      EXPECT_EQ(x.f1.f64, 0.5);
      EXPECT_EQ(rex::LoadU32(b, racer + 16), c.alt ? 0x2000u : 0x1000u);
      EXPECT_EQ(rex::LoadU8(b, 0x82A48BE8), c.flagged ? 1 : 0x33);
    });
    GuestDouble light(0x820DE570, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, 0x827A7DD0u);
      ++lights;
    });
    Call(ctx, base(), sub_820E35C8, racer);
    EXPECT_EQ(draws, c.draws ? 1 : 0);
    EXPECT_EQ(lights, c.lights ? 1 : 0);
    EXPECT_EQ(U32(racer + 16 + 60), 0x1000u + 60);
    EXPECT_EQ(U8(0x82A48BE8), 0x33);
    if (c.draws) {
      EXPECT_EQ(F32(racer + 152), 1.0f);
    }
  }
}

// Four racers; the viewer (player 1) is racer 2. Racer 3 has no body.
class PlaceLabelsTest : public RacerDrawingTest {
 protected:
  PlaceLabelsTest() {
    labels = Alloc(64);
    PlaceU32(labels + 56, 1);
    viewer = kPlayers + 19200;
    PlaceU8(viewer + 15480, 2);
    PlaceU32(0x82CDFFE8, 4);
    const uint32_t shape_holder = Alloc(256), shape = Alloc(7480);
    PlaceU32(shape_holder + 128, shape);
    PlaceF32(shape + 7476, 1.5f);
    for (uint32_t i = 0; i < 4; ++i) {
      racers[i] = Alloc(19200);
      bodies[i] = Alloc(2700);
      const uint32_t frame = Alloc(64);
      PlaceU32(bodies[i] + 516, frame);
      PlaceU32(bodies[i] + 2660, shape_holder);
    }
    const uint32_t holder = Alloc(16), places = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, places);
    PlaceU32(places, table);
    PlaceU32(table + 4 * 102, 0x82FF0200);
    for (uint32_t p = 1; p <= 4; ++p) PlaceU32(0x825E23F0 + 4 * p, 0x500 + p);
  }
  void SetDistance(uint32_t i, float d) { PlaceVec3(U32(bodies[i] + 516) + 48, d, 0.0f, 0.0f); }
  std::vector<std::vector<uint32_t>> Draw() {
    std::vector<std::vector<uint32_t>> drawn;
    CallOrder order;
    GuestDouble body(0x8223D0B0, [this](PPCContext& x, uint8_t*) {
      SetResult(x, x.r4.u32 == 3 ? 0 : bodies[x.r4.u32]);
    });
    GuestDouble list(0x8232DA90,
                     [this](PPCContext& x, uint8_t*) { SetResult(x, racers[x.r4.u32]); });
    GuestDouble place(0x82FF0200, [this](PPCContext& x, uint8_t*) {
      for (uint32_t i = 0; i < 4; ++i) {
        if (x.r4.u32 == racers[i]) SetResult(x, places[i]);
      }
    });
    GuestDouble text(0x8210FCF8, [](PPCContext& x, uint8_t*) { SetResult(x, x.r4.u32 + 0x10000); });
    GuestDouble begin(0x82356350, order.Recorder("begin"));
    GuestDouble s1(0x82356420, order.Recorder("a"));
    GuestDouble s2(0x823564C8, order.Recorder("b"));
    GuestDouble s3(0x82356890, order.Recorder("c"));
    GuestDouble end(0x82356408, order.Recorder("end"));
    GuestDouble label(0x820D4590, order.Recorder("label", [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, labels);
      EXPECT_EQ(x.r8.u32, viewer);
      EXPECT_EQ(x.r10.u32, 0u);
      EXPECT_EQ(rex::LoadU8(b, x.r1.u32 + 0x57), 0);
      EXPECT_EQ(x.f1.f64, 0.75);
      EXPECT_EQ(x.f2.f64, 0.75);
      drawn.push_back(
          {x.r6.u32, x.r5.u32 - 0x10000, static_cast<uint32_t>(rex::LoadF32(b, x.r4.u32 + 4) * 2)});
    }));
    Call(ctx, base(), sub_820E3740, labels, 1u);
    if (!drawn.empty()) {
      EXPECT_EQ(order.names.front(), "begin");
      EXPECT_EQ(order.names.back(), "end");
    } else {
      EXPECT_TRUE(order.names.empty());
    }
    return drawn;
  }
  uint32_t labels = 0, viewer = 0, racers[4] = {}, bodies[4] = {};
  int32_t places[4] = {0, 1, 2, 3};
};

TEST_F(PlaceLabelsTest, LabelsAreDrawnFarthestFirstWithoutTheViewersOwn) {
  SetDistance(0, 5.0f);
  SetDistance(1, 9.0f);
  SetDistance(2, 20.0f);
  // Racer 3 has no body (it sorts at the image's zero, nearest of all) and no place.
  places[3] = -1;
  // Each entry: racer index, text id (by place + 1) and twice the raised height.
  EXPECT_EQ(Draw(), (std::vector<std::vector<uint32_t>>{{1, 0x502, 3}, {0, 0x501, 3}}));

  // Equal distances keep the index order.
  SetDistance(0, 7.0f);
  SetDistance(1, 7.0f);
  EXPECT_EQ(Draw(), (std::vector<std::vector<uint32_t>>{{0, 0x501, 3}, {1, 0x502, 3}}));

  // An out-of-play racer gets no label; with labels off nothing is drawn.
  PlaceU8(racers[0] + 15219, 1);
  EXPECT_EQ(Draw(), (std::vector<std::vector<uint32_t>>{{1, 0x502, 3}}));
  PlaceU32(labels + 56, 0);
  EXPECT_TRUE(Draw().empty());
}

TEST_F(RacerDrawingTest, TheFixedLabelIsRaisedAndRestoresTheLabelWord) {
  const uint32_t labels = Alloc(64), point = Alloc(16);
  PlaceU32(labels + 56, 3);
  PlaceVec3(point, 1.0f, 2.0f, 3.0f);
  GuestDouble text(0x8210FCF8, [](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r4.u32, 0x82010FE8u);
    SetResult(x, 0x777);
  });
  int labels_drawn = 0;
  GuestDouble label(0x820D4590, [&](PPCContext& x, uint8_t* b) {
    ++labels_drawn;
    EXPECT_EQ(rex::LoadU32(b, labels + 56), 7u);
    EXPECT_EQ(rex::LoadF32(b, x.r4.u32 + 4), 2.5f);
    EXPECT_EQ(x.r5.u32, 0x777u);
    EXPECT_EQ(x.r6.s32, -1);
    EXPECT_EQ(rex::LoadU8(b, x.r1.u32 + 0x57), 1);
  });
  Call(ctx, base(), sub_820E3B70, labels, point, 0.5);
  EXPECT_EQ(labels_drawn, 1);
  EXPECT_EQ(U32(labels + 56), 3u);
  EXPECT_EQ(F32(0x826B2134), 0.5f);
  EXPECT_EQ(F32(point + 4), 2.0f);
}

}  // namespace
