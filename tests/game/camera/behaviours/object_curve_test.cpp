// The object curve behaviour: its set-up, enter, leave and the start that lays out the curve.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine0 = 0x82873940;
constexpr uint32_t kMachine1 = kMachine0 + 11920;
constexpr uint32_t kFieldOfView = kMachine1 + 2736 + 16;

class ObjectCurveTest : public GuestTest {
 protected:
  ObjectCurveTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8202C4E8, 0.375f);  // a
    PlaceF32(0x8203E584, 1.5f);    // b
    PlaceF32(0x8203F11C, 2.0f);    // c
    PlaceF32(0x8200F9CC, 3.0f);    // d
    PlaceF32(0x820446C4, 0.75f);   // field of view
    PlaceF32(0x820117C0, 1.0f);    // k1
    PlaceF32(0x82044498, 0.5f);    // k2
    PlaceF32(0x82004638, 2.0f);    // k3
    const uint32_t rows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
    for (uint32_t i = 0; i < 4; ++i) PlaceVec3(rows[i], 1.0f + i, 2.0f + i, 3.0f + i);
    PlaceU32(kMachine1 + 11892, 1);
    b = Alloc(432);
    for (uint32_t i = 0; i < 432; ++i) PlaceU8(b + i, 0xA5);
    PlaceU32(b + 4, kMachine1);
  }
  void ExpectResetValues() {
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(F32(b + 224 + 16 * i), 1.0f + i) << "row " << i;
      EXPECT_EQ(F32(b + 232 + 16 * i), 3.0f + i) << "row " << i;
    }
    for (uint32_t at : {288u, 292u, 296u}) EXPECT_EQ(F32(b + at), 0.0f) << at;
    for (uint32_t at : {384u, 388u, 392u}) EXPECT_EQ(U32(b + at), 0u) << at;
    EXPECT_EQ(U8(b + 412), 0);
    EXPECT_EQ(U8(b + 414), 1);
    EXPECT_EQ(U8(b + 415), 1);
  }
  uint32_t b = 0;
};

TEST_F(ObjectCurveTest, SetUpResetsTheFrameFieldsAndBothMotionRecords) {
  CallOrder order;
  std::vector<uint32_t> motion;
  GuestDouble common(0x822E6A78, order.Recorder("common"));
  GuestDouble reset(0x82242830, order.Recorder("motion", [&](PPCContext& c, uint8_t*) {
    motion.push_back(c.r3.u32);
  }));
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine1;
  sub_822F0A68(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"common", "motion", "motion"}));
  EXPECT_EQ(common.calls()[0].u32(4), kMachine1);
  EXPECT_EQ(motion, (std::vector<uint32_t>{b + 32, b + 128}));
  ExpectResetValues();
  EXPECT_EQ(U8(b + 413), 0xA5) << "the set-up leaves +413 and +416";
  EXPECT_EQ(U8(b + 416), 0xA5);
}

TEST_F(ObjectCurveTest, EnterHandsTheFrameWithLimitsThatDependOnTheMode) {
  struct Case {
    uint32_t mode;
    float l2z, l1z;
  };
  for (const Case& k : {Case{3, 3.0f, 2.0f}, Case{2, 1.5f, 0.375f}, Case{0, 1.5f, 0.375f}}) {
    SCOPED_TRACE(k.mode);
    PlaceU32(b + 404, k.mode);
    PlaceU8(b + 9, 1);
    PlaceU8(b + 413, 1);
    PlaceF32(kFieldOfView, 9.0f);
    std::vector<float> limits;
    GuestDouble common(0x820FC018);
    GuestDouble hook(0x82280BE8, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
      EXPECT_EQ(c.r4.u32, 1u);
      EXPECT_EQ(c.r5.u32, b + 224);
      EXPECT_EQ(rex::LoadU32(m, kMachine1 + 1304), b);
      for (uint32_t v : {c.r6.u32, c.r7.u32}) {
        for (uint32_t i = 0; i < 3; ++i) limits.push_back(rex::LoadF32(m, v + 4 * i));
      }
      SetResult(c, 0x82B00040);
    });
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kMachine1 + 2736;
    sub_822F0B40(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(limits, (std::vector<float>{1.5f, 1.5f, k.l2z, 0.375f, 0.375f, k.l1z}));
    EXPECT_EQ(U32(kMachine1 + 1300), 0x82B00040u);
    EXPECT_EQ(F32(kFieldOfView), 0.75f);
    EXPECT_EQ(F32(b + 12), 0.0f);
    EXPECT_EQ(F32(b + 16), 0.0f);
    EXPECT_EQ(U8(b + 9), 0);
    EXPECT_EQ(U8(b + 413), 0);
  }
}

TEST_F(ObjectCurveTest, LeaveReleasesTheHookAndRestoresTheSetUpValues) {
  PlaceU8(b + 9, 1);
  CallOrder order;
  GuestDouble common(0x8212BB98, order.Recorder("common leave"));
  GuestDouble release(0x822D9E80, order.Recorder("release"));
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822F0C30(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"common leave", "release"}));
  EXPECT_EQ(release.calls()[0].u32(3), kMachine1);
  EXPECT_EQ(release.calls()[0].u32(4), b);
  EXPECT_EQ(U8(b + 9), 0);
  ExpectResetValues();
  EXPECT_EQ(U8(b + 413), 0);
  EXPECT_EQ(U8(b + 416), 0);
  EXPECT_EQ(U32(b + 404), 0xA5A5A5A5u) << "the mode is kept";
}

// Object dimensions y = 4, z = 6, fourth = 7, x = 5 give S = (4, 2, 3) and E = (0, 6, 3); two
// entries of the track's list replace both heights, the higher first float giving the start's.
TEST_F(ObjectCurveTest, StartLaysOutTheCurveFromTheObjectAndItsTrackEntries) {
  struct Case {
    const char* name;
    uint8_t count;
    float first, second;  // the entries' floats at +0
    float start_z, end_z;
  };
  const Case cases[] = {
      {"one entry: the object's own heights", 1, 1.0f, 2.0f, 3.0f, 3.0f},
      {"rising: start takes the second", 2, 1.0f, 2.0f, 20.0f, 10.0f},
      {"equal: start takes the first", 2, 1.0f, 1.0f, 10.0f, 20.0f},
      {"falling: start takes the first", 2, 3.0f, 2.0f, 10.0f, 20.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t object = Alloc(2700), owner = Alloc(256), track = Alloc(8704),
                   entries = Alloc(96);
    PlaceF32(object + 468, 4.0f);
    PlaceF32(object + 472, 6.0f);
    PlaceF32(object + 476, 7.0f);
    PlaceF32(object + 480, 5.0f);
    PlaceU32(object + 516, 0x40005000);
    PlaceU32(object + 2660, owner);
    PlaceU32(owner + 128, track);
    PlaceU8(track + 8675, k.count);
    PlaceU32(track + 8624, entries);
    PlaceF32(entries, k.first);
    PlaceF32(entries + 8, 10.0f);
    PlaceF32(entries + 48, k.second);
    PlaceF32(entries + 56, 20.0f);
    PlaceF32(kFieldOfView, 9.0f);
    std::vector<uint32_t> bytes_seen;  // +414 and +416 while the follower starts
    GuestDouble follower(0x822DA370, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, b);
      bytes_seen = {rex::LoadU8(m, b + 414), rex::LoadU8(m, b + 416)};
    });
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = 0x1234;
    ctx.r5.u64 = object;
    ctx.r6.u64 = 0;
    ctx.r7.u64 = 1;
    sub_822F0D10(ctx, base());
    ASSERT_EQ(follower.count(), 1u);
    EXPECT_EQ(bytes_seen, (std::vector<uint32_t>{1, 0}));
    const float mid_z = 0.5f * (k.start_z + k.end_z);
    const std::vector<float> expected = {4,       2,  k.start_z, 3,     5,  mid_z, 0,        6,
                                         k.end_z, -3, 5,         mid_z, -4, 2,     k.start_z};
    std::vector<float> got;
    for (uint32_t at : {304u, 320u, 336u, 352u, 368u}) {
      for (uint32_t i = 0; i < 3; ++i) got.push_back(F32(b + at + 4 * i));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(F32(b + 332), 7.0f);
    for (uint32_t at : {288u, 292u, 296u}) EXPECT_EQ(F32(b + at), 0.0f) << at;
    EXPECT_EQ(U32(b + 384), 0x40005000u);
    EXPECT_EQ(U32(b + 388), b + 288);
    EXPECT_EQ(U32(b + 392), 0x1234u);
    EXPECT_EQ(U32(b + 396), object);
    EXPECT_EQ(U32(b + 404), 2u);
    EXPECT_EQ(U8(b + 9), 0);
    EXPECT_EQ(U8(b + 414), 0);
    EXPECT_EQ(U8(b + 416), 1);
    EXPECT_EQ(F32(kFieldOfView), 0.75f);
  }
}

}  // namespace
