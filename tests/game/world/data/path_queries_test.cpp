// Path queries: link look-ahead, distance to parameter, the lateral band check of a world
// object, and the fixed-step cadence.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kPathTable = 0x82AB73B4, kRecords = 0x82AEED40, kTargets = 0x82AF3CA0;

class PathQueryTest : public GuestTest {
 protected:
  PathQueryTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    header = Alloc(32);
    PlaceU32(kPathTable + 76 * 2, header);
  }
  void Distances(const std::vector<float>& d) {
    const uint32_t table = Alloc(8 * uint32_t(d.size()));
    for (uint32_t k = 0; k < d.size(); ++k) PlaceF32(table + 8 * k, d[k]);
    PlaceU32(header + 4, table);
    PlaceU32(header + 16, uint32_t(d.size()));
  }
  float Parameter(float d) {
    return float(Call(ctx, base(), sub_82328008, kPathTable + 76 * 2, double(d)).f64());
  }
  uint32_t header = 0;
};

TEST_F(PathQueryTest, DistanceToParameter) {
  Distances({0, 10, 20, 25, 35, 45, 50, 60});
  struct Case {
    float d, parameter;
  } cases[] = {{10, 2.0f},  // equal to the guess's distance: exactly the guess + 1
               {22.5f, 3.5f}, {59, 7.9f}, {70, 9.0f},  // beyond: the last span extrapolates
               {0, 0.0f},     {-5, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Parameter(c.d), c.parameter) << c.d;
  Distances({0, 40, 45, 50, 52, 54, 56, 60});  // the guess overshoots: searched downwards
  EXPECT_FLOAT_EQ(Parameter(42), 2.05f);
  EXPECT_FLOAT_EQ(Parameter(30), 0.0f) << "no span before the first entry";
}

TEST_F(PathQueryTest, LinkLookAhead) {
  const uint32_t links = Alloc(18 * 10);
  PlaceU32(header + 8, links);
  PlaceU32(header + 16, 10);
  for (uint32_t i = 0; i < 10; ++i) {
    for (uint32_t t = 0; t < 4; ++t) PlaceU8(links + 18 * i + 12 + t, 0xFF);
  }
  // Slot 3 (both flags clear) links at entries 5 and 7; slot 1 (A clear, B set) at entry 4.
  PlaceU8(links + 18 * 5 + 15, 6);
  PlaceU16(links + 18 * 5 + 6, 30);
  PlaceU8(links + 18 * 7 + 15, 7);
  PlaceU16(links + 18 * 7 + 6, 40);
  PlaceU8(links + 18 * 4 + 13, 8);
  PlaceU16(links + 18 * 4 + 2, 0);
  PlaceU8(links + 18 * 9 + 15, 9);
  PlaceU16(links + 18 * 9 + 6, 2);
  const uint32_t r = kRecords, out = Alloc(12);
  PlaceU8(r + 61, 2);
  struct Case {
    float u;
    uint8_t turn, a, b;
    uint32_t found, path;
    float there, here;
  } cases[] = {
      {4.9f, 0, 0, 0, 1, 7, 40.0f, 7.0f},  // reach s + 3 = 7: the farthest link wins
      {4.9f, 2, 0, 0, 1, 6, 30.0f, 5.0f},  // reach s + 1
      {3.5f, 0, 0, 1, 1, 8, 0.0f, 5.0f},   // B set: slot 1, D = 0 gives C0 and C1 + i
      {2.5f, 0, 0, 1, 0, 0, 0, 0},         // B set covers entries 3 and 2 only
      {8.2f, 0, 0, 0, 1, 9, 2.0f, 9.0f},   // last entry: m = i - s - 1 = 0
      {9.5f, 0, 0, 0, 1, 9, 0.0f, 5.0f},   // i = s: m wraps and is limited to 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    PlaceF32(r + 44, c.u);
    PlaceU8(r + 68, c.turn);
    for (uint32_t w = 0; w < 12; w += 4) PlaceU32(out + w, 0xEEEEEEEE);
    EXPECT_EQ(
        Call(ctx, base(), sub_82329EB0, r, out, out + 4, out + 8, uint32_t(c.a), uint32_t(c.b))
            .u32(),
        c.found);
    if (c.found) {
      EXPECT_EQ(U32(out), kPathTable + 76 * c.path);
      EXPECT_EQ(F32(out + 4), c.there);
      EXPECT_EQ(F32(out + 8), c.here);
    } else {
      EXPECT_EQ(U32(out), 0xEEEEEEEEu) << "nothing written";
    }
  }
}

TEST_F(PathQueryTest, LateralBandCheck) {
  PlaceF32(0x82044E4C, 8.0f);   // Q
  PlaceF32(0x82010DE0, -8.0f);  // A
  PlaceF32(0x8201105C, 2.0f);
  PlaceF32(0x8200ED64, 1.0f);
  PlaceF32(0x8202C4E0, 3.0f);
  PlaceF32(0x82044E78, -3.0f);
  PlaceF32(0x820450CC, -1.0f);
  PlaceF32(0x820450C4, 0.5f);
  PlaceF32(0x82045114 + 4 * 2, 6.0f);
  const uint32_t object = Alloc(512), points = Alloc(80 * 3);
  PlaceU32(object + 388, kRecords + 80 * 4);
  PlaceU8(kRecords + 80 * 4 + 69, 4);
  PlaceU8(object + 487, 2);
  const uint32_t frame = kTargets + 80 * 4;
  PlaceVec3(frame, 1, 0, 0);
  PlaceVec3(frame + 48, 0, 0, 0);
  GuestDouble band{0x8232CBA8, [](PPCContext& c, uint8_t*) {
                     const float e = float(c.f1.f64);
                     SetResult(c, (1 < e && e < 3) || (-3 < e && e < -1) ? 1 : 0);
                   }};
  GuestDouble ahead{0x82329460, [](PPCContext& c, uint8_t* b) {
                      rex::StoreVec3(b, c.r5.u32, {1, 0, 0});
                      rex::StoreVec3(b, c.r5.u32 + 48, {-0.5f, 0, 0});
                    }};
  GuestDouble timed{0x8232CC98};
  struct Case {
    float x, v, f1;
    uint32_t taken;
    float nudge, floor;
    uint8_t last, state;
    size_t ahead_calls;
  } cases[] = {
      {2.0f, -1.0f, 9.0f, 0, 0.0f, 1.0f, 0xFF, 0, 0},  // v < 0 with f1 >= Q
      {2.0f, -1.0f, 1.0f, 1, 0.5f, 6.0f, 0xFF, 0, 0},  // current frame, in band
      {3.0f, -1.0f, 1.0f, 0, 0.0f, 1.0f, 0xFF, 0, 0},  // on a band limit: out
      {-2.0f, 0.5f, 1.0f, 1, -0.5f, 6.0f, 1, 2, 1},    // look-ahead: -1.5 in band 2
      {9.0f, 0.5f, 1.0f, 0, 0.0f, 1.0f, 0xFF, 0, 0},   // outside A..Q: no look-ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    PlaceVec3(points + 80, c.x, 0, 0);
    PlaceF32(object + 352 + 4, c.v);
    PlaceF32(kRecords + 80 * 4 + 36, 0.0f);
    PlaceF32(object + 404, 1.0f);
    PlaceU8(object + 484, 0xFF);
    PlaceU8(object + 486, 0);
    const size_t before = ahead.count();
    EXPECT_EQ(Call(ctx, base(), sub_82335240, object, points, 1u, double(c.f1)).u32(), c.taken);
    EXPECT_EQ(F32(kRecords + 80 * 4 + 36), c.nudge);
    EXPECT_EQ(F32(object + 404), c.floor);
    EXPECT_EQ(U8(object + 484), c.last);
    EXPECT_EQ(U8(object + 486), c.state);
    EXPECT_EQ(ahead.count() - before, c.ahead_calls);
  }
  EXPECT_EQ(timed.count(), 1u);
}

TEST_F(PathQueryTest, StepCadence) {
  struct Case {
    uint32_t n, b1, b2;
    uint8_t selector;
    uint32_t playback_flag;
    uint8_t live_flag;
    uint32_t result;
  } cases[] = {
      {100, 90, 10, 0, 0, 0, 1},  // c = 0
      {130, 100, 0, 0, 0, 0, 1},  // 30: a multiple of 6
      {125, 100, 0, 0, 0, 0, 0},  // 25 is not
      {125, 100, 0, 0, 0, 1, 1},  // but of 5
      {125, 100, 0, 1, 1, 0, 1},  // selector: the playback flag
      {125, 100, 0, 1, 0, 1, 0},  // the live byte is not read
      {94, 100, 0, 0, 0, 0, 1},   // -6
      {95, 100, 0, 0, 0, 1, 1},   // -5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << int(c.selector));
    PlaceU32(0x82D2AE48, c.n);
    PlaceU32(0x82AB6F8C, c.b1);
    PlaceU32(0x82AB6F98, c.b2);
    PlaceU8(0x82D12F7B, c.selector);
    PlaceU32(0x82AFE4A8, c.playback_flag);
    PlaceU8(0x82923186, c.live_flag);
    EXPECT_EQ(Call(ctx, base(), sub_8232B108).u32(), c.result);
  }
}

}  // namespace
