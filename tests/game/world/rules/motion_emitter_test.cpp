// The particle emitter along a stretch of motion: count and carried fraction, even spacing from
// A to B, skipped and refused particles, and the two rings.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x827A7DD0;
constexpr uint32_t kKind = 3;
constexpr uint32_t kEntry = 0x8200DC90 + 56 * kKind;

struct Added {
  uint32_t system;
  float x, vx, vy, vz;
  double time, d, e, w, s, v;
  uint8_t force, ring;
};

class MotionEmitterTest : public GuestTest {
 protected:
  MotionEmitterTest() {
    const float entry[14] = {0, 2, 0.25f, 0.5f, 1, 2, 0.125f, 3, 0.2f, 0.4f, 1, 2, 0.5f, 0.25f};
    for (uint32_t i = 1; i < 14; ++i) PlaceF32(kEntry + 4 * i, entry[i]);
    PlaceU32(kEntry, 0xAB000005);  // system 5 in the low 24 bits
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200FD8C, 0.0625f);  // carry byte to fraction
    PlaceF32(0x8200FD84, 16.0f);    // fraction to carry byte
    PlaceF32(0x8200FD88, 1.0f);     // rate base
    PlaceF32(0x8200F970, 0.75f);    // rate span
    PlaceF32(0x8200F9D8, 0.5f);     // smallest strength
    PlaceF32(0x8200D594, 0.0f);     // every unit draw is 0: no start offset, rate factor 1
    PlaceF32(kWorld + 484384, 10.0f);
    PlaceF32(kWorld + 484388, 0.5f);
    PlaceF32(kWorld + 484392, 4.0f);
    a = Alloc(16);
    b = Alloc(16);
    c = Alloc(16);
    pair = Alloc(8);
    carry = Alloc(4);
    PlaceVec3(b, 4, 0, 0);
    PlaceVec3(c, 8, 0, -16);
  }
  void Emit(float motion, float strength, uint8_t force, uint8_t second_ring) {
    rex::ppc::Call(ctx, base(), sub_820CA1A0, kWorld, a, b, c, kKind, double{motion},
                   double{strength}, pair, 1.0, carry, force, second_ring);
  }

  uint32_t a = 0, b = 0, c = 0, pair = 0, carry = 0;
  std::deque<float> strengths;  // s of each value-box draw; 1 when the list runs out
  std::vector<std::vector<float>> value_boxes;
  std::vector<Added> added;
  int refuse_at = -1;
  GuestDouble rate{0x8214D9A8, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 1.0); }};
  GuestDouble box3{0x820B0758, [this](PPCContext& x, uint8_t* m) {
                     const uint32_t box = x.r4.u32;
                     std::vector<float> content;
                     for (uint32_t i = 0; i < 8; ++i)
                       content.push_back(rex::LoadF32(m, box + 4 * i));
                     // Value boxes are the ones whose y lane runs from -A to A.
                     const bool values = content[1] == -0.125f;
                     float s = 1.0f;
                     if (values) {
                       value_boxes.push_back(content);
                       if (!strengths.empty()) {
                         s = strengths.front();
                         strengths.pop_front();
                       }
                     }
                     rex::StoreF32(m, x.r3.u32, values ? s : 0.0f);
                     rex::StoreF32(m, x.r3.u32 + 4, values ? 0.75f : 0.0f);
                     rex::StoreF32(m, x.r3.u32 + 8, values ? 0.3f : 0.0f);
                   }};
  GuestDouble box4{0x820B08A0, [](PPCContext& x, uint8_t* m) {
                     const float out[4] = {0.25f, 0.5f, 1.0f, 1.0f};
                     for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(m, x.r3.u32 + 4 * i, out[i]);
                   }};
  GuestDouble add{0x8214D788, [this](PPCContext& x, uint8_t* m) {
                    const uint32_t sp = x.r1.u32;
                    added.push_back({x.r3.u32, rex::LoadF32(m, x.r4.u32), rex::LoadF32(m, x.r5.u32),
                                     rex::LoadF32(m, x.r5.u32 + 4), rex::LoadF32(m, x.r5.u32 + 8),
                                     x.f1.f64, x.f2.f64, x.f3.f64, x.f4.f64, x.f5.f64, x.f6.f64,
                                     rex::LoadU8(m, sp + 95), rex::LoadU8(m, sp + 103)});
                    const bool refuse = static_cast<int>(added.size()) == refuse_at;
                    SetResult(x, refuse ? 0xFFFFFF00u : 0x1u);
                  }};
};

TEST_F(MotionEmitterTest, ParticlesSpreadEvenlyAndASkippedOneKeepsItsPlace) {
  PlaceU8(carry, 8);  // 0.5 carried
  strengths = {1, 0.25f, 1, 1};
  Emit(2, 1, 1, 0);  // 1 * (2 * 2) * 1 + 0.5 = 4.5: four particles, 0.5 carried on
  EXPECT_EQ(U8(carry), 8);
  ASSERT_EQ(added.size(), 3u);
  const float xs[3] = {0, 2, 3};
  const double times[3] = {9.5, 9.75, 9.875};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(added[i].x, xs[i]) << i;
    EXPECT_EQ(added[i].time, times[i]) << i;
  }
  const Added& p = added[0];
  EXPECT_EQ(p.system, kWorld + 80 + 256 * 5);
  // Inherited (1, 0, -2) plus the upward speed 3 * 4 * 2.
  EXPECT_EQ(p.vx, 1.0f);
  EXPECT_EQ(p.vy, 24.0f);
  EXPECT_EQ(p.vz, -2.0f);
  EXPECT_EQ(p.d, 0.25);
  EXPECT_EQ(p.e, 0.5);
  EXPECT_FLOAT_EQ(p.w, 0.3);
  EXPECT_EQ(p.s, 1.0);
  EXPECT_EQ(p.v, 0.75);
  EXPECT_EQ(p.force, 1);
  EXPECT_EQ(p.ring, 0);
  // Value box: s from 1 to 2 (scaled by f3), v within +-0.125, w from 0.2 to 0.4.
  ASSERT_FALSE(value_boxes.empty());
  const std::vector<float>& box = value_boxes[0];
  EXPECT_EQ(box[0], 1.0f);
  EXPECT_EQ(box[4], 1.0f);
  EXPECT_EQ(box[5], 0.25f);
}

TEST_F(MotionEmitterTest, CountsRingsAndRefusals) {
  struct Case {
    const char* what;
    float motion;
    uint8_t carried, second_ring;
    int refuse_at;
    std::vector<uint8_t> rings;
    uint8_t carried_after;
  };
  const std::vector<uint8_t> eight0(8, 0);
  std::vector<uint8_t> three1_eight0 = {1, 1, 1};
  three1_eight0.insert(three1_eight0.end(), eight0.begin(), eight0.end());
  const Case cases[] = {
      {"no motion: the carried fraction alone", 0, 24, 0, -1, {0}, 8},
      {"nothing to add up", 0, 8, 0, -1, {}, 8},
      {"cut to eight, surplus lost", 20, 0, 0, -1, eight0, 0},
      {"ring 1 refuses its third, ring 0 still runs", 20, 0, 1, 3, three1_eight0, 0},
      {"a refused first particle ends the phase", 2, 0, 0, 1, {0}, 0},
  };
  for (const Case& k : cases) {
    added.clear();
    refuse_at = k.refuse_at;
    PlaceU8(carry, k.carried);
    Emit(k.motion, 1, 0, k.second_ring);
    std::vector<uint8_t> rings;
    for (const Added& p : added) rings.push_back(p.ring);
    EXPECT_EQ(rings, k.rings) << k.what;
    EXPECT_EQ(U8(carry), k.carried_after) << k.what;
  }
}

}  // namespace
