// The contact-point pass of a body: free points on their springs, spring forces of points in
// contact with the averaged push-out, impacts with their probe and averaging, the traction push
// and the spin pass that rebuilds every point's matrix.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kWorldPoint = 0x820A5B58;
constexpr uint32_t kPointVelocity = 0x820A5CE0;
constexpr uint32_t kImpulseAlong = 0x822357D0;
constexpr uint32_t kRelativeSpeed = 0x82234C70;
constexpr uint32_t kProbe = 0x82290E58;
constexpr uint32_t kForceAtPoint = 0x8226AD58;

class ContactPassTest : public GuestTest {
 protected:
  ContactPassTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200FA08, 1.25f);   // longest length factor
    PlaceF32(0x8200F970, 0.5f);    // shortest length factor, also the largest spin step
    PlaceF32(0x8203C7E4, 0.5f);    // rise limit
    PlaceF32(0x8200FDBC, 0.125f);  // least push-out
    PlaceF32(0x82011808, 3.0f);
    PlaceU8(0x82D12F7B, 0);
    PlaceU8(0x82923186, 0);
    // Spin pass: a plain sine polynomial and neutral rows.
    const float sine[] = {0, 0, 0, 0, 1.0f / 120, 1.0f / 6};
    for (int i = 0; i < 6; ++i) {
      PlaceF32(std::vector<uint32_t>{0x8203CF4C, 0x8203CF48, 0x8203CF44, 0x8203CF40, 0x8203CF3C,
                                     0x8201105C}[i],
               sine[i]);
    }
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8200FBD8, 1.0f);
    PlaceF32(0x8203C4FC, 1.0f);
    PlaceF32(0x8203BEE8, 1.0f);
    PlaceF64(0x8203EA28, 0.25);
    PlaceF32(0x8203F238, 6.0f);
    PlaceF32(0x8203F23C, -6.0f);
    PlaceF32(0x8203BE40, 0.0f);
    PlaceF32(0x8203BE38, 3.0f);
    PlaceF32(0x8203BE30, 100.0f);
    PlaceF32(0x8203BE3C, 100.0f);
    for (uint32_t k = 0; k < 48; k += 4) PlaceU32(0x825F90B0 + k, 0);
    PlaceVec3(0x82AA54A0, 0, 0, 0);

    body = Alloc(20480);
    transform = Alloc(64);
    state = Alloc(13056);
    PlaceU32(body + 516, transform);
    PlaceU32(body + 2664, state);
    SetTransform(0, 0, 0);
    PlaceF32(body + 496, 2.0f);
    PlaceF32(body + 4500, 4.0f);
    PlaceF32(body + 188, 0.0f);
    PlaceU8(body + 599, 0);
    PlaceU8(body + 601, 0);
    PlaceU8(body + 624, 4);
    PlaceU8(body + 4380, 0);
    PlaceF32(body + 4372, 0.0f);
    PlaceVec3(body + 240, 0, 0, 0);
    PlaceVec3(body + 256, 0, 0, 0);
    PlaceVec3(body + 304, 1, 1, 1);
  }
  void SetTransform(float x, float y, float z) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    for (int k = 0; k < 16; ++k) PlaceF32(transform + 4 * k, identity[k]);
  }
  void Springs(float front_d, float front_k, float front_l, float rest_d, float rest_k,
               float rest_l) {
    PlaceVec3(body + 2628, front_d, front_k, front_l);
    PlaceVec3(body + 2644, rest_d, rest_k, rest_l);
  }
  uint32_t Point(uint32_t i) const { return body + 1472 + 192 * i; }
  // Point i with its kind, reference length, offsets, contact flag and normal; its mount record's
  // rest point is (x, junk, z, 7).
  void SetPoint(uint32_t i, uint8_t kind, float length, float offset, float contact_offset,
                bool contact, float nx = 0, float ny = 1, float nz = 0, float x = 0, float z = 0) {
    const uint32_t e = Point(i);
    const uint32_t mount = Alloc(64);
    PlaceU32(body + 2668 + 4 * i, mount);
    PlaceVec3(mount + 48, x, 99.0f, z);
    PlaceF32(mount + 60, 7.0f);
    PlaceU8(state + 2684 + i, kind);
    PlaceF32(e + 116, length);
    PlaceF32(e + 96, offset);
    PlaceF32(e + 100, contact_offset);
    PlaceU8(e + 180, contact ? 1 : 0);
    PlaceVec3(e + 32, nx, ny, nz);
    PlaceU32(e + 44, 0x5EED0000 + i);
    PlaceU8(e + 177, 0);
    PlaceU8(e + 178, 0xAA);
    PlaceU8(e + 181, 0xAA);
  }
  void Run(float dt) {
    ctx.r3.u64 = body;
    ctx.f1.f64 = dt;
    sub_82293850(ctx, base());
  }

  uint32_t body, transform, state;
  // The world position of a local point: the body's translation plus the local point through
  // its rows (identity here), stored with the local point's fourth word.
  GuestDouble world_point{kWorldPoint, [](PPCContext& c, uint8_t* b) {
                            const uint32_t m = rex::LoadU32(b, c.r3.u32 + 516);
                            for (uint32_t k = 0; k < 12; k += 4) {
                              rex::StoreF32(
                                  b, c.r5.u32 + k,
                                  rex::LoadF32(b, m + 48 + k) + rex::LoadF32(b, c.r4.u32 + k));
                            }
                            rex::StoreU32(b, c.r5.u32 + 12, rex::LoadU32(b, c.r4.u32 + 12));
                          }};
};

TEST_F(ContactPassTest, NoPointsMeansNothingIsTouched) {
  PlaceU8(body + 4378, 0);
  SetPoint(0, 0, 1.5f, 0.5f, 0.5f, true);
  Run(0.5f);
  EXPECT_EQ(U8(Point(0) + 178), 0xAA);
  EXPECT_EQ(world_point.count(), 0u);
  EXPECT_EQ(F32(body + 304), 1.0f);
}

// A free point's offset is d - ((a*dt)*dt)*dt with the last step fused; it is kept within the
// lengths L*0.5 .. L*1.25 and set exactly to the nearer bound when outside.
TEST_F(ContactPassTest, FreePointsMoveOnTheirSpringsWithinTheirLengths) {
  struct Case {
    float dt, front_k, rest_k;
    float length[4];
    uint32_t offset[4];
  } cases[] = {
      // Point 0: two roundings would give 0x3D736F72. Points 2 and 3 leave the longest length.
      {0.35f,
       -1.1f,
       1000.0f,
       {1.3f, 1.5f, 1.5f, 2.0f},
       {0x3D736F71, 0x3E84D456, 0x3E800000, 0x3F400000}},
      // Points 2 and 3 fall below the shortest length.
      {0.7f,
       -1.3f,
       -1000.0f,
       {1.3f, 1.7f, 1.7f, 1.5f},
       {0x3E0E852F, 0x3F0A07B4, 0x3F99999A, 0x3F800000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    Springs(0.3f, c.front_k, 1.0f, 0.3f, c.rest_k, 1.0f);
    PlaceU8(body + 4378, 4);
    for (uint32_t i = 0; i < 4; ++i) SetPoint(i, 0, c.length[i], 9.0f, 9.0f, false, 0, 1, 0, 1, 3);
    std::vector<uint32_t> offsets_placed;
    GuestDouble check(kWorldPoint, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, body);
      EXPECT_EQ(rex::LoadF32(b, x.r4.u32), 1.0f);
      EXPECT_EQ(rex::LoadF32(b, x.r4.u32 + 8), 3.0f);
      EXPECT_EQ(rex::LoadF32(b, x.r4.u32 + 12), 7.0f);
      offsets_placed.push_back(rex::LoadU32(b, x.r4.u32 + 4));
      EXPECT_EQ(x.r5.u32, Point(static_cast<uint32_t>(offsets_placed.size() - 1)));
    });
    Run(c.dt);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(U32(Point(i) + 96), c.offset[i]) << i;
      EXPECT_EQ(U8(Point(i) + 178), 0) << i;
      EXPECT_EQ(U8(Point(i) + 181), 0) << i;
    }
    EXPECT_EQ(offsets_placed, std::vector<uint32_t>(c.offset, c.offset + 4));
    EXPECT_EQ(F32(body + 240), 0.0f);
  }
}

// Four points: one compressed past the shortest length by more than P, one by exactly P, one
// within its lengths and rising fast, one of kind 3. Values chosen so every step is exact.
TEST_F(ContactPassTest, PointsInContactAddSpringForcesAndAverageOnlyRealPushOuts) {
  Springs(0.25f, 8.0f, 1.0f, 0.5f, 4.0f, 1.0f);
  PlaceU8(body + 4378, 4);
  SetPoint(0, 0, 2.0f, 1.25f, 1.75f, true, 0, 1, 0, 1, 0);
  SetPoint(1, 1, 2.0f, 1.5f, 1.625f, true, 1, 0, 0, 0, 2);
  SetPoint(2, 2, 2.0f, 0.25f, 1.0f, true, 0, 0, 1, 0, 0);
  SetPoint(3, 3, 2.0f, 0.5f, 0.25f, true);
  Run(0.5f);

  EXPECT_EQ(F32(Point(0) + 100), 1.5f);
  EXPECT_EQ(F32(Point(0) + 96), 1.5f);
  EXPECT_EQ(F32(Point(1) + 100), 1.5f);
  EXPECT_EQ(F32(Point(2) + 96), 1.0f);
  EXPECT_EQ(U8(Point(0) + 178), 0);  // rose by exactly the limit
  EXPECT_EQ(U8(Point(2) + 178), 1);
  // Kind 3: only its two bytes are cleared.
  EXPECT_EQ(U8(Point(3) + 178), 0);
  EXPECT_EQ(U8(Point(3) + 181), 0);
  EXPECT_EQ(F32(Point(3) + 96), 0.5f);
  EXPECT_EQ(F32(Point(3) + 100), 0.25f);
  // Forces (0, 2.0625, 0), (2, 0, 0) and (0, 0, 0.375) at (1, 1.5, 0), (0, 1.5, 2), (0, 1, 0).
  EXPECT_EQ(F32(body + 240), 2.0f);
  EXPECT_EQ(F32(body + 244), 2.0625f);
  EXPECT_EQ(F32(body + 248), 0.375f);
  EXPECT_EQ(F32(body + 256), 0.375f);
  EXPECT_EQ(F32(body + 260), 4.0f);
  EXPECT_EQ(F32(body + 264), -0.9375f);
  // Only point 0's overshoot counts: the average of one push-out.
  EXPECT_EQ(F32(body + 304), 1.0f);
  EXPECT_EQ(F32(body + 308), 1.25f);
  EXPECT_EQ(F32(body + 312), 1.0f);
}

TEST_F(ContactPassTest, RateUsesTheTimeFactorWhenTheFlagsSaySo) {
  struct Case {
    uint8_t override_byte, default_byte;
    uint32_t word;
    float force;  // damping 1, stiffness 0, q 0.5: rate / 2
  } cases[] = {{0, 0, 1, 0.5f}, {0, 1, 0, 0.5f / 3}, {1, 0, 1, 0.5f / 3}, {1, 1, 0, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.override_byte} * 10 + c.default_byte);
    PlaceU8(0x82D12F7B, c.override_byte);
    PlaceU8(0x82923186, c.default_byte);
    PlaceU32(0x82AFE4A8, c.word);
    Springs(1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    PlaceU8(body + 4378, 1);
    SetPoint(0, 0, 2.0f, 1.0f, 1.5f, true);
    PlaceVec3(body + 240, 0, 0, 0);
    Run(0.5f);
    EXPECT_FLOAT_EQ(F32(body + 244), c.force);
  }
}

// A point clamped while the body is fast is tested for a strike; struck points average their
// impulses into +272 after its second-axis part is removed.
TEST_F(ContactPassTest, StrikesAreCountedAndAveraged) {
  struct Case {
    const char* what;
    uint32_t points;
    std::vector<double> impulses;  // j of each point
    float expected[3];             // +272 afterwards
  } cases[] = {
      {"exactly zero is no strike: +272 untouched", 1, {0.0}, {1, 2, 3}},
      {"one strike", 1, {5.0}, {1, 5, 3}},
      {"two of three strike", 3, {4.0, 0.0, 2.0}, {1, 3, 3}},
      {"a fifth point strikes but is not averaged", 5, {0.0, 0.0, 0.0, 2.0, 6.0}, {1, 1, 3}},
  };
  PlaceF32(body + 188, 2.0f);
  PlaceF32(body + 2656, 0.75f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Springs(0, 0, 1.0f, 0, 0, 1.0f);
    PlaceU8(body + 4378, static_cast<uint8_t>(c.points));
    for (uint32_t i = 0; i < c.points; ++i) {
      SetPoint(i, 0, 1.0f, 0.0f, 0.75f, true, 0, 1, 0, static_cast<float>(i), 1.0f);
    }
    PlaceVec3(body + 272, 1, 2, 3);
    PlaceVec3(body + 288, 0, 0, 0);
    std::vector<uint32_t> slots;
    size_t call = 0;
    GuestDouble impulse(kImpulseAlong, [&](PPCContext& x, uint8_t* b) {
      const double j = c.impulses[call++];
      EXPECT_EQ(x.f1.f64, -0.75);
      EXPECT_EQ(x.r6.u32, transform + 16);
      slots.push_back(x.r8.u32);
      rex::StoreF32(b, x.r8.u32, 0);
      rex::StoreF32(b, x.r8.u32 + 4, static_cast<float>(std::fabs(j)));
      rex::StoreF32(b, x.r8.u32 + 8, 0);
      SetFloatResult(x, j);
    });
    GuestDouble velocity(kPointVelocity);
    GuestDouble probe(kProbe);
    Run(0.5f);
    ASSERT_EQ(impulse.count(), c.points);
    for (uint32_t i = 0; i < c.points; ++i) {
      EXPECT_EQ(U8(Point(i) + 181), c.impulses[i] > 0 ? 1 : 0) << i;
      EXPECT_EQ(velocity.calls()[i].u32(5), Point(i));
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(F32(body + 272 + 4 * k), c.expected[k]) << k;
    // Moments of the averaged impulses at (i, y, 1): (-1, 0, i) times the share.
    float share = 0, moment_z = 0;
    int struck = 0;
    for (uint32_t i = 0; i < std::min(c.points, 4u); ++i) struck += c.impulses[i] > 0;
    for (uint32_t i = 0; i < std::min(c.points, 4u); ++i) {
      if (c.impulses[i] <= 0) continue;
      const float s =
          static_cast<float>(c.impulses[i]) / static_cast<float>(c.points == 5 ? 2 : struck);
      share += s;
      moment_z += static_cast<float>(i) * s;
    }
    EXPECT_EQ(F32(body + 288), -share);
    EXPECT_EQ(F32(body + 296), moment_z);
    EXPECT_EQ(probe.count(), 0u);  // +599 is 0
    // The fifth point's impulse goes to a slot of its own, not over point 3's.
    if (c.points == 5) {
      EXPECT_NE(slots[4], slots[3]);
    }
  }
}

TEST_F(ContactPassTest, AHardStrikeHandsAProbeToTheBodyState) {
  PlaceF32(0x820117C0, 0.5f);  // strike mass factor: j must exceed 1
  PlaceF32(0x8203BE2C, 1.0f);  // angle factor
  PlaceF32(0x8203C540, 1.0f);  // angle limit
  PlaceF64(0x8203F240, 0.5);   // bend angle
  struct Case {
    const char* what;
    double j;
    float nx, ny;
    uint8_t held, kind;
    bool probe, bent;
    float strength;
  } cases[] = {
      {"strength capped at the mass", 5.0, 0, 1, 1, 1, true, false, 2.0f},
      {"strength is the impulse", 1.5, 0, 1, 1, 1, true, false, 1.5f},
      {"too soft", 1.0, 0, 1, 1, 1, false, false, 0},
      {"not held", 5.0, 0, 1, 0, 1, false, false, 0},
      {"not a player vehicle", 5.0, 0, 1, 1, 2, false, false, 0},
      {"normal far from the axis is bent", 5.0, 1, 0, 1, 1, true, true, 2.0f},
  };
  PlaceF32(body + 188, 2.0f);
  SetTransform(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(body + 599, c.held);
    PlaceU8(body + 624, c.kind);
    PlaceU8(body + 4380, 1);  // no traction push
    Springs(0, 0, 1.0f, 0, 0, 1.0f);
    PlaceU8(body + 4378, 1);
    SetPoint(0, 0, 1.0f, 0.0f, 0.75f, true, c.nx, c.ny, 0, 1, 2);
    GuestDouble impulse(kImpulseAlong, [&](PPCContext& x, uint8_t*) { SetFloatResult(x, c.j); });
    GuestDouble velocity(kPointVelocity);
    GuestDouble speed(kRelativeSpeed, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 7.0); });
    std::vector<uint32_t> block;
    GuestDouble probe(kProbe, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, state + 2048);
      for (uint32_t k = 0; k < 48; k += 4) block.push_back(rex::LoadU32(b, x.r4.u32 + k));
    });
    Run(0.5f);
    ASSERT_EQ(probe.count(), c.probe ? 1u : 0u);
    if (!c.probe) continue;
    // Position (11, 20.5, 32) through the transform once more for the speed.
    const GuestCall& asked = speed.calls()[0];
    EXPECT_EQ(asked.u32(3), body);
    EXPECT_EQ(asked.u32(4), 0u);
    EXPECT_EQ(F32(asked.u32(5)), 21.0f);
    EXPECT_EQ(F32(asked.u32(5) + 4), 40.5f);
    EXPECT_EQ(F32(asked.u32(5) + 8), 62.0f);
    EXPECT_EQ(asked.f[1], c.strength);
    EXPECT_EQ(std::bit_cast<float>(block[0]), 11.0f);
    EXPECT_EQ(std::bit_cast<float>(block[1]), 20.5f);
    EXPECT_EQ(std::bit_cast<float>(block[8]), 7.0f);
    EXPECT_EQ(std::bit_cast<float>(block[9]), c.strength);
    EXPECT_EQ(block[10], 2u);
    EXPECT_EQ(block[11] >> 24, 0u);
    if (c.bent) {
      // (0, 1, 0) turned by 0.5 about (1, 0, 0) x (0, 1, 0) = +z.
      EXPECT_NEAR(std::bit_cast<float>(block[4]), -std::sin(0.5), 1e-6);
      EXPECT_NEAR(std::bit_cast<float>(block[5]), std::cos(0.5), 1e-6);
      EXPECT_NEAR(std::bit_cast<float>(block[6]), 0.0, 1e-6);
    } else {
      EXPECT_EQ(std::bit_cast<float>(block[4]), c.nx);
      EXPECT_EQ(std::bit_cast<float>(block[5]), c.ny);
      EXPECT_EQ(block[7], 0x5EED0000u);  // the normal's fourth word, as stored
    }
  }
}

// The push against sliding: v - n (n.v), scaled by the load, shared among the points in contact.
TEST_F(ContactPassTest, TractionPushActsAgainstSliding) {
  PlaceF32(0x820063D4, 0.5f);   // push scale
  PlaceF32(0x8203BE64, 0.01f);  // least squared sliding speed
  PlaceVec3(0x8268E5D0, 0, -2, 0);
  struct Case {
    const char* what;
    float vx, vy;
    uint8_t mode, unscaled_byte, no_push_byte, tracking;
    bool pushed;
    float fx;  // force along x handed on
  } cases[] = {
      // |v| = 1: ks = 0.5; slide (1, 0, 0); load 2 * -2 = -4; c3 = 0: f = -4; shared by two
      // points: -2 * 0.5 = -1 along x; unscaled for a vehicle mode.
      {"vehicle", 1, 0, 1, 0, 0, 0, true, -1.0f},
      {"other mode scaled", 1, 0, 4, 0, 0, 0, true, -0.5f},
      {"other mode marked unscaled", 1, 0, 4, 1, 0, 0, true, -1.0f},
      {"no sliding: size zero", 0, 0.05f, 1, 0, 0, 0, true, 0.0f},
      {"point refuses", 1, 0, 1, 0, 40, 0, false, 0},
      {"tracking body", 1, 0, 1, 0, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(body + 599, 1);
    PlaceU8(body + 624, c.mode);
    PlaceU8(body + 4380, c.tracking);
    PlaceU8(state + 12915, c.unscaled_byte);
    Springs(0, 0, 1.0f, 0, 0, 1.0f);
    PlaceU8(body + 4378, 2);
    SetPoint(0, 0, 1.0f, 0.0f, 0.0f, true);
    SetPoint(1, 0, 1.0f, 0.0f, 0.0f, true);
    PlaceU8(Point(0) + 177, c.no_push_byte);
    PlaceVec3(Point(0) + 16, 4, 5, 6);
    PlaceU32(Point(0) + 124, 0);
    const float vx = c.vx, vy = c.vy;
    GuestDouble velocity(kPointVelocity, [vx, vy](PPCContext& x, uint8_t* b) {
      rex::StoreF32(b, x.r3.u32, vx);
      rex::StoreF32(b, x.r3.u32 + 4, vy);
      rex::StoreF32(b, x.r3.u32 + 8, 0);
    });
    std::vector<float> force;
    GuestDouble push(kForceAtPoint, [&](PPCContext& x, uint8_t* b) {
      if (x.r4.u32 != Point(0) + 16) return;
      EXPECT_EQ(x.r6.u32, 22u);
      for (uint32_t k = 0; k < 12; k += 4) force.push_back(rex::LoadF32(b, x.r5.u32 + k));
    });
    Run(0.5f);
    ASSERT_EQ(force.size(), c.pushed ? 3u : 0u);
    EXPECT_EQ(U32(Point(0) + 124), c.pushed ? 5u : 0u);
    if (!c.pushed) continue;
    EXPECT_EQ(force[0], c.fx);
    EXPECT_EQ(force[1], 0.0f);
    EXPECT_EQ(force[2], 0.0f);
  }
}

// The spin pass: spin decays and integrates, and each point's mount matrix is rebuilt from the
// steer angle (points 0 and 1), the spin angle and the point's scales.
TEST_F(ContactPassTest, SpinPassRebuildsEachPointsMatrix) {
  PlaceU8(body + 599, 1);
  PlaceF32(body + 4372, 0.5f);  // steer angle
  Springs(0, 0, 1.0f, 0, 0, 1.0f);
  PlaceU8(body + 4378, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    SetPoint(i, i == 3 ? 3 : 0, 1.0f, 0.0f, 0.0f, false);
    PlaceF32(Point(i) + 88, 0.0f);
    PlaceF32(Point(i) + 92, i == 1 ? 2.0f : 0.0f);  // point 1 steps by more than the largest step
    PlaceF32(Point(i) + 108, 3.0f);
    PlaceF32(Point(i) + 112, 2.0f);
    PlaceU32(state + 2748 + 4 * i, 0xA5A5A5A5);
  }
  const uint32_t kind3_mount = U32(body + 2668 + 12);
  PlaceF32(kind3_mount, 42.0f);
  Run(0.5f);

  // Point 1: spin 2 * 0.5 = 1 >= 0.5, so the angle steps by 0.25.
  EXPECT_EQ(F32(Point(1) + 88), 0.25f);
  EXPECT_EQ(F32(Point(0) + 88), 0.0f);
  EXPECT_EQ(U32(state + 2748 + 4), std::bit_cast<uint32_t>(2.0f));
  EXPECT_EQ(U32(state + 2748 + 12), 0xA5A5A5A5u);
  EXPECT_EQ(F32(kind3_mount), 42.0f);
  // Point 0, spin 0: row 0 = 2 * (cos d, 0, sin d), row 1 = 3 * (0, 1, 0), row 2 = 3 * (-sin d,
  // 0, cos d), with d the steer angle through the polynomial sine.
  const uint32_t m0 = U32(body + 2668);
  const float sd = 0.5f - 0.5f * 0.5f * 0.5f / 6 + 0.5f * 0.5f * 0.5f * 0.5f * 0.5f / 120;
  EXPECT_NEAR(F32(m0), 2.0f * std::sqrt(1 - sd * sd), 1e-6);
  EXPECT_EQ(F32(m0 + 4), 0.0f);
  EXPECT_NEAR(F32(m0 + 8), 2.0f * sd, 1e-6);
  EXPECT_EQ(F32(m0 + 20), 3.0f);
  EXPECT_NEAR(F32(m0 + 32), -3.0f * sd, 1e-6);
  // Point 2 does not steer; an even point's third row is scaled by +3.
  const uint32_t m2 = U32(body + 2668 + 8);
  EXPECT_EQ(F32(m2), 2.0f);
  EXPECT_EQ(F32(m2 + 8), 0.0f);
  EXPECT_EQ(F32(m2 + 40), 3.0f);
  // Point 1 is odd: its third row is scaled by -3 (spin 0.25, steer d).
  const uint32_t m1 = U32(body + 2668 + 4);
  const float s1 = 0.25f - 0.25f * 0.25f * 0.25f / 6 + 0.25f * 0.25f * 0.25f * 0.25f * 0.25f / 120;
  const float c1 = std::sqrt(1 - s1 * s1);
  EXPECT_NEAR(F32(m1 + 36), 3.0f * s1, 1e-6);
  EXPECT_NEAR(F32(m1 + 40), -3.0f * std::sqrt(1 - sd * sd) * c1, 1e-6);
  // The translation row takes the point's offset as its second word.
  EXPECT_EQ(F32(m2 + 52), F32(Point(2) + 96));
  EXPECT_EQ(F32(m2 + 52), -0.25f);
}

}  // namespace
