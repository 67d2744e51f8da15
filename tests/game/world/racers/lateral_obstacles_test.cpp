// Obstacles entering a lane map block's lateral map: listed bodies, one object with and without
// prediction, and the other racers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

struct Stamped {
  uint32_t tag;
  float p2x, p1x, ahead, vd, vt;
};

// The block's racer W drives along +x from the origin at speed 10; its block sits at the origin.
class LateralObstaclesTest : public GuestTest {
 protected:
  LateralObstaclesTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D594, 0.01f);
    PlaceF32(0x8276F93C, 3.0f);  // height limit
    PlaceF32(0x8276F940, 2.0f);  // look-ahead time
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F9D8, 0.1f);
    PlaceF32(0x8200DB58, 5.0f);  // nearer than this: time zero
    PlaceF32(0x8200D5F0, 100.0f);
    PlaceF32(0x8200ED80, 0.25f);
    PlaceF32(0x8276F938, 50.0f);  // far limit of a prediction
    PlaceF32(0x82011060, -1.0f);
    PlaceF32(0x8200ED28, -0.001f);
    PlaceF32(0x8200D574, 0.001f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    block = Alloc(0x300);
    own = Alloc(19200);
    body = Alloc(0x4D00);
    const uint32_t transform = Alloc(64);
    PlaceU32(block + 0x50, own);
    PlaceU32(own + 18240, body);
    PlaceU32(body + 0x204, transform);
    PlaceVec3(transform + 0x30, 0.0f, 0.0f, 0.0f);
    PlaceVec3(body + 0xB0, 10.0f, 0.0f, 0.0f);
    PlaceVec3(body + 0xC0, 1.0f, 0.0f, 0.0f);
    PlaceVec3(own + 48, 1.0f, 0.0f, 0.0f);
    PlaceVec3(own + 15792, 1.0f, 0.0f, 0.0f);
    PlaceF32(own + 18248, 4.0f);
  }
  GuestDouble Recorder() {
    return GuestDouble(0x820E4A88, [this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, block);
      stamped.push_back({c.r4.u32, rex::LoadF32(b, c.r8.u32), rex::LoadF32(b, c.r9.u32),
                         static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64),
                         static_cast<float>(c.f3.f64)});
    });
  }
  uint32_t block = 0, own = 0, body = 0;
  std::vector<Stamped> stamped;
};

TEST_F(LateralObstaclesTest, AnObjectAheadIsPredictedOverTheLookAhead) {
  auto stamp = Recorder();
  const uint32_t m = Alloc(64), v = Alloc(16), box = Alloc(32);
  PlaceVec3(m + 0x30, 20.0f, 1.0f, 0.0f);
  PlaceVec3(v, 4.0f, 0.0f, 0.0f);
  EXPECT_EQ(Call(ctx, base(), sub_820E5BD8, block, m, v, 1u, 1u, 6u, box).u32(), 1u);
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(stamped[0].tag, 6u);
  EXPECT_EQ(stamped[0].p2x, 20.0f);
  EXPECT_EQ(stamped[0].p1x, 28.0f);  // 20 + 2 * 4
  EXPECT_EQ(stamped[0].ahead, 20.0f);
  EXPECT_FLOAT_EQ(stamped[0].vd, std::sqrt(401.0f));
  EXPECT_EQ(stamped[0].vt, 1.0f);  // 2 * 0.5
  // Too high above the block: dropped.
  PlaceVec3(m + 0x30, 20.0f, 4.0f, 0.0f);
  EXPECT_EQ(Call(ctx, base(), sub_820E5BD8, block, m, v, 1u, 1u, 6u, box).u32(), 0u);
  EXPECT_EQ(stamped.size(), 1u);
}

TEST_F(LateralObstaclesTest, ListedBodiesAreStampedUnlessMarkedOrIdle) {
  auto stamp = Recorder();
  const uint32_t racer = Alloc(19200), e = Alloc(0x4D00), transform = Alloc(64),
                 model = Alloc(0x1D40);
  PlaceU32(0x82CC80CC, 1);
  PlaceU32(0x82CC7FB8, e);
  PlaceU32(e + 0x204, transform);
  PlaceVec3(transform + 0x20, 1.0f, 0.0f, 0.0f);
  PlaceVec3(transform + 0x30, 3.0f, 0.0f, 0.0f);  // near: its time is zero
  PlaceF32(e + 0xBC, 6.0f);
  PlaceU8(e + 0x273, 7);
  PlaceU8(0x82AFE030 + 7, 2);
  PlaceU8(e + 0x4CB9, 4);
  PlaceU32(0x82ACF230 + 512 * 4, model);
  GuestDouble list(0x8232DA90, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 2u);
    SetResult(c, racer);
  });
  for (auto [state, flags, count] :
       {std::tuple<uint32_t, uint32_t, size_t>{1, 0, 1}, {0, 0, 0}, {1, 1, 0}}) {
    stamped.clear();
    PlaceU32(racer + 15328, state);
    PlaceU32(e + 0x4CD0, flags);
    Call(ctx, base(), sub_820E64B8, block);
    ASSERT_EQ(stamped.size(), count);
    if (count == 0) continue;
    EXPECT_EQ(stamped[0].tag, 3u);
    EXPECT_EQ(stamped[0].p2x, 3.0f);
    EXPECT_EQ(stamped[0].p1x, 3.0f + 2.0f * 6.0f);
    EXPECT_EQ(stamped[0].vd, 3.0f);
    EXPECT_EQ(stamped[0].vt, 0.0f);
  }
}

TEST_F(LateralObstaclesTest, OtherRacersAreStampedByTheirPlayAndTheOwnRacerNever) {
  const uint32_t other = Alloc(19200), other_body = Alloc(256), model = Alloc(0x1D40);
  PlaceU32(own + 13520, 1);
  PlaceU32(0x82CDFFE8, 2);
  PlaceU32(other + 0x90, model);
  PlaceU8(other + 15480, 3);
  GuestDouble list(0x8232DA90,
                   [&](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 0 ? own : other); });
  GuestDouble bodies(0x8223D0B0, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 3u);
    SetResult(c, other_body);
  });
  for (uint8_t out : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(out));
    std::vector<std::vector<uint32_t>> objects;
    GuestDouble one(0x820E5BD8, [&](PPCContext& c, uint8_t*) {
      objects.push_back({c.r4.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32});
      SetResult(c, 1);
    });
    int sounds = 0;
    GuestDouble sound(0x822C9080, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, other);
      EXPECT_EQ(c.r5.u32, own);
      ++sounds;
    });
    PlaceU8(other + 15219, out);
    Call(ctx, base(), sub_820E6118, block);
    EXPECT_EQ(
        objects,
        (std::vector<std::vector<uint32_t>>{{other + 16, out, 1, out ? 5u : 6u, model + 0x1D30}}));
    EXPECT_EQ(sounds, out);
  }
}

}  // namespace
