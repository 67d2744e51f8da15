// Contact partners from the contact pairs, region vectors of a ground position, the direction
// and time to a tracker's target, and the closest approach of a passing racer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

using RacerGeometryTest = GuestTest;

TEST_F(RacerGeometryTest, ContactPartnersOfKindTwo) {
  std::vector<std::pair<uint32_t, uint32_t>> listed;
  GuestDouble add{0x820ADCA8, [&](PPCContext& c, uint8_t*) {
                    listed.push_back({c.r3.u32, c.r4.u32});
                  }};
  uint32_t n = 0;
  GuestDouble count{0x822327A8, [&](PPCContext& c, uint8_t*) { SetResult(c, n); }};
  struct Participant {
    uint32_t record, sim, player;
  };
  auto participant = [&](int8_t kind) {
    Participant p{Alloc(16), Alloc(7000), Alloc(19200)};
    PlaceU32(p.record + 8, p.sim);
    PlaceU8(p.record + 12, static_cast<uint8_t>(kind));
    PlaceU32(p.sim + 6912, p.player);
    return p;
  };
  auto pair = [&](uint32_t i, Participant a, Participant b, uint8_t active) {
    const uint32_t c = Alloc(48);
    PlaceU32(c + 36, a.record);
    PlaceU32(c + 40, b.record);
    PlaceU8(c + 44, active);
    PlaceU32(0x82B505E0 + 4 * i, c);
  };
  const Participant two_a = participant(2), two_b = participant(2), one = participant(1),
                    three = participant(3), minus = participant(-1);
  pair(0, two_a, two_b, 1);
  pair(1, two_a, one, 1);
  pair(2, one, two_b, 1);
  pair(3, two_a, three, 1);
  pair(4, minus, two_b, 1);
  pair(5, two_a, two_b, 0);
  n = 0;
  Call(ctx, base(), sub_820C7440);
  EXPECT_TRUE(listed.empty()) << "no pairs";
  n = 6;
  Call(ctx, base(), sub_820C7440);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {two_a.player + 18304, two_b.sim},
      {two_b.player + 18304, two_a.sim},
      {two_a.player + 18304, one.sim},
      {two_b.player + 18304, one.sim},
  };
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(count.calls()[0].u32(3), 0x82B16E10u);
}

TEST_F(RacerGeometryTest, RegionVectorByPosition) {
  const struct {
    uint32_t address;
    float value;
  } consts[] = {{0x82000B30, 0.0f},  {0x82000B34, 1.0f},  {0x82010D64, 2.0f},
                {0x82010D68, 50.0f}, {0x82010D6C, 0.25f}, {0x82010D70, 4.0f},
                {0x82010D74, 0.5f},  {0x82010D78, 30.0f}, {0x82010D7C, 10.0f},
                {0x82010D80, 20.0f}, {0x82010D84, 40.0f}, {0x8200EC20, 0.125f}};
  for (const auto& k : consts) PlaceF32(k.address, k.value);
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    float x, z;
    uint32_t first;
    float t;
  } cases[] = {
      {"west, north", -1.0f, 60.0f, 1, 1.0f},
      {"west, south: x fraction", -6.0f, 10.0f, 1, -1.0f},
      {"NaN x takes the western rows", nan, 60.0f, 1, 1.0f},
      {"east, south: x fraction", 8.0f, 40.0f, 0, 1.0f},
      {"east, north, beyond H", 25.0f, 45.0f, 0, 1.0f},
      {"east, north, below G", 8.0f, 45.0f, 0, 0.0f},
      {"east, north, between: z fraction", 15.0f, 46.0f, 0, 8.0f},
  };
  const uint32_t position = Alloc(16), result = Alloc(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble blend{0x820B6628};
    PlaceF32(position, c.x);
    PlaceF32(position + 8, c.z);
    Call(ctx, base(), sub_820CD988, position, result);
    ASSERT_EQ(blend.count(), 1u);
    EXPECT_EQ(blend.calls()[0].u32(3), result);
    EXPECT_EQ(blend.calls()[0].u32(4), 0x8200E770u + 12 * c.first);
    EXPECT_EQ(blend.calls()[0].u32(5), 0x8200E770u + 12 * (c.first + 1));
    EXPECT_EQ(static_cast<float>(blend.calls()[0].f[1]), c.t);
  }
}

TEST_F(RacerGeometryTest, DirectionAndTimeToTheTarget) {
  PlaceF32(0x82000B34, 1.0f);
  const uint32_t tracker = Alloc(512), player = Alloc(19200), sim = Alloc(256), out = Alloc(16);
  PlaceU32(tracker + 4, player);
  PlaceU32(player + 18240, sim);
  PlaceVec3(player + 64, 1.0f, 2.0f, 3.0f);
  PlaceVec3(tracker + 384, 4.0f, 6.0f, 3.0f);  // 3, 4, 0 away: distance 5
  PlaceU8(tracker + 400, 1);
  PlaceU32(out + 12, 0x5A5A5A5A);
  struct Case {
    float speed, expected;
  } cases[] = {{2.5f, 2.0f}, {1.0f, 5.0f}, {0.5f, 5.0f}};
  for (const Case& c : cases) {
    PlaceF32(sim + 188, c.speed);
    const double d = Call(ctx, base(), sub_820C4FA8, tracker, out).f64();
    EXPECT_EQ(static_cast<float>(d), c.expected);
    EXPECT_FLOAT_EQ(F32(out), 0.6f);
    EXPECT_FLOAT_EQ(F32(out + 4), 0.8f);
    EXPECT_EQ(F32(out + 8), 0.0f);
    EXPECT_EQ(U32(out + 12), 0x5A5A5A5Au);
  }
  PlaceU8(tracker + 400, 0);
  GuestDouble stored{0x820AB640, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 7.75); }};
  EXPECT_EQ(Call(ctx, base(), sub_820C4FA8, tracker, out).f64(), 7.75);
  EXPECT_EQ(stored.calls()[0].u32(3), tracker + 16);
  EXPECT_EQ(stored.calls()[0].u32(4), out);
}

class ClosestApproachTest : public GuestTest {
 protected:
  ClosestApproachTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200F990, 2.0f);  // height tolerance
    PlaceF32(0x8200D594, 0.01f);
    PlaceF32(0x8200F9A8, 20.0f);  // range base
    PlaceF32(0x825E21E8, 5.0f);   // near distance
    PlaceF32(0x820063D4, 0.5f);   // cone
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200D098, -1.0f);
    t = Alloc(600);
    p = Alloc(19200);
    PlaceU32(t, p);
    PlaceVec3(p + 64, 0.0f, 0.0f, 0.0f);
    PlaceF32(p + 48, 1.0f);  // player's direction along x
    PlaceF32(p + 56, 0.0f);
    const uint32_t shape = Alloc(7500);
    PlaceU32(p + 144, shape);
    PlaceF32(shape + 7480, 2.0f);   // a: front end
    PlaceF32(shape + 7496, -2.0f);  // b: back end
    entry = Alloc(256);
    PlaceF32(entry + 192, 1.0f);  // forward along x
    PlaceF32(entry + 200, 0.0f);
    q = Alloc(64);
    e = Alloc(32);
    PlaceF32(q + 32, 1.0f);
    PlaceF32(q + 40, 0.0f);
    PlaceF32(e + 8, 2.0f);
    PlaceF32(e + 24, -2.0f);
    for (uint32_t s = 0; s < 15; ++s) PlaceF32(t + 528 + 4 * s, -1.0f);
  }
  uint32_t Close(float x, float y, float z, int32_t slot = 3) {
    PlaceVec3(q + 48, x, y, z);
    return Call(ctx, base(), sub_820D0E88, t, q, e, slot).u32();
  }
  uint32_t t = 0, p = 0, entry = 0, q = 0, e = 0;
  GuestDouble entry_of{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, entry); }};
};

TEST_F(ClosestApproachTest, TestsInOrderAndTheMinimumKept) {
  struct Case {
    const char* what;
    float x, y, z;
    uint32_t close;
    float kept;
  } cases[] = {
      {"centres near", 4.0f, 0.0f, 0.0f, 1, 4.0f},
      {"farther: the minimum stays", 4.5f, 0.0f, 0.0f, 1, 4.0f},
      {"too high", 3.0f, 2.5f, 0.0f, 0, 4.0f},
      {"behind", -3.0f, 0.0f, 0.0f, 0, 4.0f},
      {"same spot", 0.0f, 0.0f, 0.0f, 0, 4.0f},
      {"beyond the range", 26.0f, 0.0f, 0.0f, 0, 4.0f},
      {"ends near: back of the player to back of the other", 6.0f, 0.0f, 0.0f, 1, 2.0f},
      {"ends too far", 10.0f, 0.0f, 0.0f, 0, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Close(c.x, c.y, c.z), c.close);
    EXPECT_EQ(F32(t + 528 + 12), c.kept);
  }
  EXPECT_EQ(Close(4.0f, 0.0f, 0.0f, 15), 1u) << "a slot past the fifteen records nothing";
  EXPECT_EQ(F32(t + 528 + 60), 0.0f);
  PlaceF32(entry + 192, 0.05f);  // a forward vector shorter than the limit
  EXPECT_EQ(Close(4.0f, 0.0f, 0.0f), 0u);
}

}  // namespace

namespace {

TEST_F(RacerGeometryTest, ZoneLightOfRegionOne) {
  const struct {
    uint32_t address;
    float value;
  } consts[] = {
      {0x82000B30, 0.0f},   {0x82000B34, 1.0f},  {0x82010DD0, -100.0f}, {0x82010DCC, -200.0f},
      {0x82010DC8, 1.0f},   {0x82010DC4, 0.5f},  {0x82010DC0, 2.0f},    {0x82010DBC, 0.25f},
      {0x82010DB8, 0.0f},   {0x82010DB4, 10.0f}, {0x82010DA4, -50.0f},  {0x82010DA0, 0.125f},
      {0x82010DB0, -20.0f}, {0x82010DAC, 12.0f}, {0x82010DA8, 0.5f},    {0x8200D6A4, 5.0f},
      {0x82010D88, 4.0f},   {0x8200FDBC, 0.25f}, {0x82010D9C, 10.0f},   {0x82010D98, 30.0f},
      {0x82010D94, 3.0f},   {0x82010D90, 4.0f},  {0x8200FA80, 10.0f},   {0x82010D8C, 5.0f}};
  for (const auto& k : consts) PlaceF32(k.address, k.value);
  PlaceU32(0x8281E560, 0);
  struct Case {
    const char* what;
    float x, z;
    uint32_t hi, lo;
    float t;
  } cases[] = {
      {"far west", -300.0f, 5.0f, 3, 2, 2.0f},
      {"west", -150.0f, 6.0f, 3, 2, 1.0f},
      {"middle, south", -10.0f, 6.0f, 2, 1, 5.0f},
      {"middle, north, before the bound", -30.0f, 20.0f, 2, 1, 0.0f},
      {"middle, north", -10.0f, 20.0f, 2, 1, 4.0f},
      {"exactly at the western bound goes east", -100.0f, 20.0f, 2, 1, 0.0f},
      {"east, south", 8.0f, 5.0f, 1, 0, 1.0f},
      {"east, north, near", 5.0f, 20.0f, 1, 0, 0.0f},
      {"east, north, far", 35.0f, 20.0f, 1, 0, 1.0f},
      {"the diagonal band", 16.0f, 13.0f, 1, 0, 2.0f},  // (6 x 3 + 8 x 4) / 25
  };
  const uint32_t position = Alloc(16), light = Alloc(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble blend{0x820B6628};
    PlaceF32(position, c.x);
    PlaceF32(position + 8, c.z);
    Call(ctx, base(), sub_820CDA90, position, light);
    ASSERT_EQ(blend.count(), 1u);
    EXPECT_EQ(blend.calls()[0].u32(3), light);
    EXPECT_EQ(blend.calls()[0].u32(4), 0x8200E794u + 12 * c.hi);
    EXPECT_EQ(blend.calls()[0].u32(5), 0x8200E794u + 12 * c.lo);
    EXPECT_EQ(static_cast<float>(blend.calls()[0].f[1]), c.t);
  }
  EXPECT_EQ(U32(0x8281E560), 3u);
  EXPECT_EQ(F32(0x8281E55C), 3.0f);
  // The statics are read from guest memory after their first use.
  PlaceF32(0x8281E55C, 0.0f);
  GuestDouble blend{0x820B6628};
  PlaceF32(position, 16.0f);
  PlaceF32(position + 8, 13.0f);
  Call(ctx, base(), sub_820CDA90, position, light);
  EXPECT_EQ(static_cast<float>(blend.calls()[0].f[1]), 2.0f) << "(8 x 4) / 16";
}

}  // namespace
