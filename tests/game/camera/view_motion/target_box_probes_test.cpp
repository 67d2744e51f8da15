// Contact probes of another object against the viewport target's box.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940;

class TargetBoxProbesTest : public GuestTest {
 protected:
  TargetBoxProbesTest() {
    b = Alloc(160);
    object = Alloc(16);
    object_frame = Alloc(64);
    object_box = Alloc(32);
    target = Alloc(640);
    own_object = Alloc(16);
    PlaceU32(b + 4, kMachine);
    PlaceU32(b + 128, target);
    PlaceU32(target + 632, own_object);
    PlaceU32(object, object_frame);
    PlaceU32(object + 4, object_box);
    for (uint32_t i = 0; i < 8; ++i) PlaceF32(object_box + 4 * i, 1.0f + i);
    for (uint32_t i = 0; i < 8; ++i) PlaceF32(target + 464 + 4 * i, 20.0f + i);
    PlaceU32(kMachine + 1300, target);
    PlaceU32(kMachine + 1304, b);
    // Frame: a quarter turn about z (x axis to y), at (1, 2, 3), fourth column 7, 8, 9, 1.
    const float f[16] = {0, 1, 0, 7, -1, 0, 0, 8, 0, 0, 1, 9, 1, 2, 3, 1};
    for (uint32_t i = 0; i < 16; ++i) PlaceF32(b + 32 + 4 * i, f[i]);
    PlaceF32(0x8200ED80, 0.5f);
    PlaceVec3(0x8268E620, 2, 4, 6);
  }
  uint32_t Probe(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = object;
    f(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t b = 0, object = 0, object_frame = 0, object_box = 0, target = 0, own_object = 0;
  uint64_t hit = 1;
  GuestDouble box_test{0x8226D860, [this](PPCContext& c, uint8_t* m) {
                         // Arguments: copies of the boxes, the frames and the inverse frame.
                         EXPECT_NE(c.r3.u32, object_box);
                         EXPECT_EQ(rex::LoadF32(m, c.r3.u32 + 28), 8.0f);
                         EXPECT_EQ(c.r4.u32, object_frame);
                         EXPECT_NE(c.r5.u32, target + 464);
                         EXPECT_EQ(rex::LoadF32(m, c.r5.u32 + 4), 21.0f);
                         EXPECT_EQ(c.r6.u32, b + 32);
                         const float inverse[16] = {0, -1, 0, 7, 1,  0, 0,  8,
                                                    0, 0,  1, 9, -2, 1, -3, 7};
                         for (uint32_t i = 0; i < 16; ++i)
                           EXPECT_EQ(rex::LoadF32(m, c.r7.u32 + 4 * i), inverse[i]) << i;
                         SetResult(c, hit);
                       }};
};

TEST_F(TargetBoxProbesTest, ProbeAnswersTheBoxTestOnlyForTheBehaviourInCharge) {
  EXPECT_EQ(Probe(sub_822DBB78), 1u);
  hit = 0x100;  // only the low byte counts
  EXPECT_EQ(Probe(sub_822DBB78), 0u);
  EXPECT_EQ(box_test.count(), 2u);

  PlaceU32(kMachine + 1304, b + 16);
  EXPECT_EQ(Probe(sub_822DBB78), 0u);
  PlaceU32(kMachine + 1304, b);
  PlaceU32(kMachine + 1300, 0);
  EXPECT_EQ(Probe(sub_822DBB78), 0u);
  EXPECT_EQ(box_test.count(), 2u);
}

TEST_F(TargetBoxProbesTest, PushOnAHitByKind) {
  const struct {
    const char* name;
    int8_t kind;
    bool own;
    bool pushed;
  } cases[] = {
      {"kind 0", 0, false, true},  {"kind 5", 5, false, true},     {"kind 3", 3, false, false},
      {"kind 6", 6, false, false}, {"negative", -1, false, false}, {"own object", 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceVec3(b + 96, 1, 1, 1);
    PlaceU8(object + 12, static_cast<uint8_t>(c.kind));
    PlaceU32(target + 632, c.own ? object : own_object);
    const size_t before = box_test.count();
    Probe(sub_822DA0F8);
    EXPECT_EQ(box_test.count() - before, c.pushed ? 1u : 0u);
    EXPECT_EQ(F32(b + 96), c.pushed ? 2.0f : 1.0f);
    EXPECT_EQ(F32(b + 100), c.pushed ? 3.0f : 1.0f);
    EXPECT_EQ(F32(b + 104), c.pushed ? 4.0f : 1.0f);
  }
  // A miss leaves the vector.
  hit = 0;
  PlaceU8(object + 12, 1);
  Probe(sub_822DA0F8);
  EXPECT_EQ(F32(b + 96), 1.0f);
}

}  // namespace
