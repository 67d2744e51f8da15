// A new target point ahead of an object: behind a racer, or alternating sides at a random or
// fixed forward distance with the notice.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kNoticeRoutine = 0x82400F40;

class TargetAheadTest : public GuestTest {
 protected:
  TargetAheadTest() {
    r = Alloc(64);
    o = Alloc(600);
    f = Alloc(64);
    PlaceU32(o + 516, f);
    PlaceF32(o + 188, 2.0f);
    PlaceVec3(f, 1.0f, 0.0f, 0.0f);         // side
    PlaceVec3(f + 32, 0.0f, 0.0f, 1.0f);    // forward
    PlaceVec3(f + 48, 10.0f, 0.0f, 20.0f);  // position
    PlaceU32(r + 48, 3);
    PlaceF32(0x825F8D94, 1.5f);
    PlaceF32(0x825F8D9C, 4.0f);
    PlaceF32(0x825F8DA0, 8.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D594, 1.0f / 4294967296.0f);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 44, kNoticeRoutine);
  }
  void Place() { Call(ctx, base(), sub_820C6FB8, r, o); }
  uint32_t r = 0, o = 0, f = 0, racer = 0;
  GuestDouble behind{0x820AD948, [this](PPCContext& c, uint8_t*) { SetResult(c, racer); }};
  GuestDouble notice{kNoticeRoutine};
};

TEST_F(TargetAheadTest, BehindARacerAlongTheForwardAxis) {
  racer = Alloc(200);
  PlaceF32(racer + 164, 6.0f);
  PlaceU8(r + 53, 1);
  Place();
  EXPECT_EQ(behind.calls()[0].u32(4), f);
  EXPECT_EQ(behind.calls()[0].u32(5), 3u);
  EXPECT_EQ(F32(r + 32), 10.0f);
  EXPECT_EQ(F32(r + 40), 26.0f);
  EXPECT_EQ(U8(r + 53), 1u) << "the side toggle untouched";
  EXPECT_EQ(notice.count(), 0u);
}

TEST_F(TargetAheadTest, AlternatingSidesAtAFixedDistance) {
  PlaceU8(0x82AA3381, 1);  // fixed forward distance (4 + 8) x 0.5 = 6
  PlaceU32(r + 32, 0x77);
  Place();
  EXPECT_EQ(U32(r + 32), 0x77u) << "the alternating rule is off";
  PlaceU8(r + 54, 1);
  PlaceU8(r + 53, 1);
  Place();
  EXPECT_EQ(F32(r + 32), 11.5f);
  EXPECT_EQ(F32(r + 40), 32.0f) << "20 + 6 x 2";
  EXPECT_EQ(U8(r + 53), 0u);
  Place();
  EXPECT_EQ(F32(r + 32), 8.5f) << "the other side";
  EXPECT_EQ(F32(r + 40), 32.0f);
  ASSERT_EQ(notice.count(), 2u);
  EXPECT_EQ(notice.calls()[0].u32(4), o);
}

TEST_F(TargetAheadTest, RandomForwardDistance) {
  PlaceU8(r + 54, 1);
  PlaceU32(0x82AFE148, 0);
  PlaceU32(0x82AFE14C, 0x80000000);  // the first draw is 0x80000000: u = 0.5
  Place();
  EXPECT_EQ(F32(r + 40), 20.0f + 6.0f * 2.0f);
  EXPECT_EQ(U32(0x82AFE148), 0x80000000u);
}

}  // namespace
