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

class ZoneContactTest : public GuestTest {
 protected:
  ZoneContactTest() {
    b = Alloc(0x1A0);
    object = Alloc(16);
    object_box = Alloc(32);
    target = Alloc(640);
    PlaceU32(b + 4, kMachine);
    PlaceU32(object + 4, object_box);
    PlaceU32(kMachine + 1300, target);
    PlaceU32(kMachine + 1304, b);
    PlaceVec3(b + 0xE0, 1, 0, 0);  // identity frame
    PlaceVec3(b + 0xF0, 0, 1, 0);
    PlaceVec3(b + 0x100, 0, 0, 1);
    for (uint32_t z = 0; z < 5; ++z) PlaceVec3(b + 0x130 + 16 * z, 10.0f * z, 0, 0);
    PlaceVec3(0x826951A0, -5, -5, -5);
    PlaceF32(0x82000B30, 0.0f);
    PlaceVec3(b + 0xA0, 0, 0, 1);  // direction +z
    PlaceF32(b + 0xB8, 2.0f);
    PlaceU32(b + 0xC8, 0xC8C8);
  }
  void Notify() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = object;
    sub_822DABC0(ctx, base());
  }
  uint32_t b = 0, object = 0, object_box = 0, target = 0;
  float hit_z = 1.0f;
  GuestDouble box_test{0x8226D860, [this](PPCContext& c, uint8_t* m) {
                         EXPECT_EQ(c.r6.u32, b + 0xE0);
                         EXPECT_EQ(rex::LoadF32(m, c.r7.u32 + 20), 1.0f);  // inverse row 1
                         rex::StoreF32(m, c.r10.u32, 0);
                         rex::StoreF32(m, c.r10.u32 + 4, 0);
                         rex::StoreF32(m, c.r10.u32 + 8, hit_z);
                         SetResult(c, 1);
                       }};
};

TEST_F(ZoneContactTest, ContactReactsByMode) {
  const struct {
    const char* name;
    uint32_t mode, zone;
    float hit_z;
    uint8_t flag;
    uint32_t new_zone;
    float position_x;  // of +0x120
  } cases[] = {
      {"mode 1 raises the flag", 1, 0, 1, 1, 0, 99},
      {"mode 2 from zone 0 to 3", 2, 0, 1, 0, 3, 30},
      {"mode 2 from zone 4 to 1", 2, 4, 1, 0, 1, 10},
      {"mode 2 zone 2 takes the fixed position", 2, 2, 1, 0, 2, -5},
      {"mode 2 zone above 4: nothing", 2, 5, 1, 0, 5, 99},
      {"mode 3 hit ahead", 3, 0, 1, 1, 0, 99},
      {"mode 3 hit level: nothing", 3, 0, 0, 0, 0, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(b + 9, 0);
    PlaceU32(b + 0xCC, 0);
    PlaceU8(b + 0xD4, 7);
    PlaceU32(b + 0x194, c.mode);
    PlaceU32(b + 0x198, c.zone);
    PlaceF32(b + 0x120, 99);
    hit_z = c.hit_z;
    Notify();
    EXPECT_EQ(U8(b + 9), c.flag);
    EXPECT_EQ(U32(b + 0x198), c.new_zone);
    EXPECT_EQ(F32(b + 0x120), c.position_x);
    const bool mode3_hit = c.mode == 3 && c.flag == 1;
    EXPECT_EQ(U32(b + 0xCC), mode3_hit ? 0xC8C8u : 0u);
    EXPECT_EQ(U8(b + 0xD4), mode3_hit ? 0 : 7);
  }
}

TEST_F(ZoneContactTest, IgnoredNotificationsMakeNoTest) {
  PlaceU32(b + 0x194, 1);
  const struct {
    const char* name;
    int8_t kind;
    bool own, deaf, in_charge;
  } cases[] = {
      {"kind 3", 3, false, false, true},
      {"negative kind", -2, false, false, true},
      {"the target's own object", 1, true, false, true},
      {"notifications ignored", 1, false, true, true},
      {"not in charge", 1, false, false, false},
  };
  const uint32_t record = Alloc(640);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(object + 12, static_cast<uint8_t>(c.kind));
    PlaceU32(b + 0x18C, c.own ? record : 0);
    PlaceU32(record + 632, object);
    PlaceU8(b + 0x19D, c.deaf ? 1 : 0);
    PlaceU32(kMachine + 1304, c.in_charge ? b : 0);
    Notify();
    EXPECT_EQ(box_test.count(), 0u);
    EXPECT_EQ(U8(b + 9), 0);
  }
}

}  // namespace
