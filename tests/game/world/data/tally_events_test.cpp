// Tally events of race objects and of the fixed value, and the projection of queued items to the
// screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kArray = 0x82CDFB30;
uint32_t Record(uint32_t s) { return kArray + 512 * s; }
uint32_t Player(uint32_t s) { return 0x82CE0030 + 19200 * s; }

class TallyEventsTest : public GuestTest {
 protected:
  TallyEventsTest() {
    PlaceF32(0x82044E78, 0.5f);
    const uint32_t mode = Alloc(8), handler = Alloc(8), table = Alloc(440);
    answer = Alloc(80);
    PlaceU32(0x828BA538, mode);
    PlaceU32(mode + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 432, 0x82500400);
    object = Alloc(2700);
    const uint32_t place = Alloc(64), holder = Alloc(132), model = Alloc(7480);
    PlaceU32(object + 516, place);
    PlaceVec3(place + 48, 1.0f, 2.0f, 3.0f);
    PlaceU32(object + 2660, holder);
    PlaceU32(holder + 128, model);
    PlaceF32(model + 7476, 3.0f);
    PlaceU8(object + 490, 4);
    PlaceU8(object + 487, 2);
    PlaceU32(0x82AF8C90 + 16, 250);
    PlaceU32(Record(1) + 472, 3);
  }
  uint32_t answer = 0, object = 0;
  GuestDouble mode_answer{0x82500400, [this](PPCContext& c, uint8_t*) { SetResult(c, answer); }};
  GuestDouble queue{0x82324D58};
  GuestDouble step{0x82325028};
  GuestDouble stat_object{0x820B02A8}, stat_fixed{0x820B0268};
};

TEST_F(TallyEventsTest, ObjectEvent) {
  struct Case {
    uint32_t excluded;
    uint8_t enabled, mode;
    uint32_t counted, queued, stepped;
  } cases[] = {{3, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 1, 0, 1, 1, 0}, {0, 1, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.excluded << int(c.enabled) << int(c.mode));
    PlaceU32(Player(1) + 13520, c.excluded);
    PlaceU8(Record(1) + 524, c.enabled);
    PlaceU8(answer + 64, c.mode);
    PlaceU32(Record(1) + 496, 10);
    const size_t q = queue.count(), s = step.count(), st = stat_object.count();
    Call(ctx, base(), sub_8232EE60, kArray, 1u, object);
    EXPECT_EQ(U32(Record(1) + 496), 10 + c.counted);
    EXPECT_EQ(queue.count() - q, c.queued);
    EXPECT_EQ(step.count() - s, c.stepped);
    EXPECT_EQ(stat_object.count() - st, c.queued);
  }
  const auto& call = queue.calls().back();
  EXPECT_EQ(call.u32(3), kArray);
  EXPECT_EQ(call.u32(4), 1u);
  EXPECT_EQ(call.u32(5), 250u);
  EXPECT_EQ(call.u32(6), 3u);
  EXPECT_EQ(step.calls().back().u32(5), 250u);
  EXPECT_EQ(stat_object.calls().back().u32(4), 1u);
  EXPECT_EQ(stat_object.calls().back().u32(5), 2u);
  EXPECT_EQ(stat_object.calls().back().u32(6), 250u);
}

TEST_F(TallyEventsTest, FixedValueEvent) {
  const uint32_t position = Alloc(16);
  struct Case {
    uint32_t excluded;
    uint8_t enabled, mode;
    uint32_t queued, stepped;
  } cases[] = {{3, 1, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 1, 0, 1, 0}, {0, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    PlaceU32(Player(1) + 13520, c.excluded);
    PlaceU8(Player(1) + 15219, c.enabled);
    PlaceU8(answer + 64, c.mode);
    const size_t q = queue.count(), s = step.count();
    Call(ctx, base(), sub_8232F0E0, kArray, 1u, position);
    EXPECT_EQ(queue.count() - q, c.queued);
    EXPECT_EQ(step.count() - s, c.stepped);
  }
  EXPECT_EQ(queue.calls().back().u32(5), 100u);
  EXPECT_EQ(queue.calls().back().u32(7), position);
  EXPECT_EQ(stat_fixed.calls().back().u32(5), 100u);
}

TEST_F(TallyEventsTest, ProjectionToTheScreen) {
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x820451A8, 0.25f);
  PlaceF32(0x8200F970, 0.75f);
  const uint32_t view = Alloc(136);
  PlaceU32(0x82923DF4, view);
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};  // z' = z + 1
  for (uint32_t i = 0; i < 16; ++i) PlaceF32(view + 4 * i, m[i]);
  PlaceU32(view + 120, 640);
  PlaceU32(view + 124, 480);
  PlaceF32(view + 132, 0.5f);
  std::vector<std::pair<float, float>> shown;
  GuestDouble show{0x82324E98, [&](PPCContext& c, uint8_t* b) {
                     shown.push_back({rex::LoadF32(b, c.r7.u32), rex::LoadF32(b, c.r7.u32 + 4)});
                   }};
  for (uint32_t slot : {0u, 1u}) {
    PlaceVec3(Record(slot) + 16, 1.0f, 1.0f, 3.0f);   // depth 4
    PlaceVec3(Record(slot) + 32, 1.0f, 1.0f, -2.0f);  // depth -1: behind the view
    PlaceU32(Record(slot) + 256, 7);
    PlaceU32(Record(slot) + 296, 2);
    PlaceU32(Record(slot) + 456, 2);
    Call(ctx, base(), sub_82325200, kArray, slot);
    EXPECT_EQ(U32(Record(slot) + 456), 0u);
  }
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NEAR(shown[0].first, 2.0f * 640.0f / 4.0f, 1e-3);
  EXPECT_NEAR(shown[0].second, 3.0f * 480.0f / 4.0f, 1e-3);
  EXPECT_EQ(shown[1].first, 160.0f) << "behind the view: the fallback point";
  EXPECT_EQ(shown[1].second, 360.0f);
  EXPECT_NEAR(shown[2].second, 360.0f + 480.0f, 1e-3) << "slot 1 below slot 0's view";
  EXPECT_EQ(shown[3].second, 360.0f + 480.0f);
  EXPECT_EQ(show.calls()[0].u32(5), 7u);
  EXPECT_EQ(show.calls()[0].u32(6), 2u);

  // An empty (or negative) queue shows nothing and is left at 0.
  PlaceU32(Record(0) + 456, 0xFFFFFFFF);
  Call(ctx, base(), sub_82325200, kArray, 0u);
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_EQ(U32(Record(0) + 456), 0u);
}

}  // namespace
