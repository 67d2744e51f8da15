// Records against a linked frame: the signed heading, keeping in front and placing beside; and
// the effect slot of a contact side.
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
using morvane::test::SetResult;
using rex::ppc::Call;

// The frame: right (1, 0, 0), up (0, 1, 0), forward (0, 0, 1), position (0, 0, 10).
class FrameRelativeTest : public GuestTest {
 protected:
  FrameRelativeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D594, 0.25f);
    PlaceF32(0x8200D55C, 2.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -0.5);
    record = Alloc(64);
    object = Alloc(528);
    frame = Alloc(64);
    PlaceU32(object + 516, frame);
    PlaceVec3(frame, 1.0f, 0.0f, 0.0f);
    PlaceVec3(frame + 16, 0.0f, 1.0f, 0.0f);
    PlaceVec3(frame + 32, 0.0f, 0.0f, 1.0f);
    PlaceVec3(frame + 48, 0.0f, 0.0f, 10.0f);
  }
  uint32_t record = 0, object = 0, frame = 0;
};

TEST_F(FrameRelativeTest, TheHeadingIsSignedBySideAndClampedOnlyForTheSecondRecord) {
  const uint32_t e = Alloc(32);
  struct Case {
    const char* name;
    float x, z;
    uint32_t side;
    float angle, clamped;
  };
  const float half_turn = static_cast<float>(std::acos(0.0)) * 2.0f;
  const Case cases[] = {
      {"behind on the axis", 0.0f, 0.0f, 0, 0.0f, 0.0f},
      {"at the frame: the forward axis itself", 0.0f, 9.75f, 0, 0.0f, 0.0f},
      {"beside, one side", 10.0f, 10.0f, 0, half_turn, 1.0f},
      {"beside, other side", 10.0f, 10.0f, 1, -half_turn, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceVec3(record + 32, c.x, 0.0f, c.z);
    GuestDouble side(0x820C7280, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, record);
      EXPECT_EQ(x.r4.u32, frame);
      SetResult(x, c.side);
    });
    Call(ctx, base(), sub_820DCE40, record, object, e);
    EXPECT_NEAR(F32(record), c.angle, 1e-5);
    EXPECT_NEAR(F32(e + 16), c.clamped, 1e-6);
  }
}

TEST_F(FrameRelativeTest, ARecordBehindTheFrameIsMovedInFront) {
  PlaceF32(0x8200F9A8, 3.0f);
  int alternatives = 0;
  GuestDouble alternative(0x820C6FB8, [&](PPCContext&, uint8_t*) { ++alternatives; });
  struct Case {
    float z;
    uint8_t mode;
    float after;
    int alternatives;
  };
  const Case cases[] = {
      {10.0f, 1, 10.0f, 0}, {12.0f, 1, 12.0f, 0}, {8.0f, 1, 13.0f, 0}, {8.0f, 0, 8.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    alternatives = 0;
    PlaceU8(0x828BA56F, c.mode);
    PlaceVec3(record + 32, 4.0f, 0.0f, c.z);
    Call(ctx, base(), sub_820DD0B0, record, object);
    EXPECT_EQ(F32(record + 40), c.after);
    EXPECT_EQ(alternatives, c.alternatives);
  }
}

TEST_F(FrameRelativeTest, PlacingBesideSetsTheSideFlagEitherWay) {
  PlaceF32(0x82010E04, 0.5f);
  PlaceF32(0x825F8D90, 2.0f);
  PlaceF32(0x8200D550, 3.0f);
  PlaceF32(0x825F8D98, 0.25f);
  const uint32_t body = Alloc(256);
  PlaceF32(body + 188, 4.0f);  // ahead by 4 * 3 * 0.25 = 3
  PlaceU32(record + 48, 5);
  GuestDouble bodies(0x8223D0B0, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r4.u32, 5u);
    SetResult(x, body);
  });
  for (uint32_t side : {0u, 1u}) {
    SCOPED_TRACE(side);
    GuestDouble test(0x820C7280, [&](PPCContext& x, uint8_t*) { SetResult(x, side); });
    PlaceU8(record + 53, 0x77);
    Call(ctx, base(), sub_820DD1A0, record, object, 6.0);
    EXPECT_EQ(F32(record + 32), side ? -6.0f : 6.0f);
    EXPECT_EQ(F32(record + 40), 13.0f);
    EXPECT_EQ(U8(record + 53), side);
  }
}

class EffectSlotTest : public GuestTest {};

TEST_F(EffectSlotTest, AClaimedSlotIsFilledAndThePointRegistered) {
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  PlaceF32(0x82846660, 42.0f);
  PlaceF32(0x8200FDF8, 1.5f);
  PlaceF32(0x8200D594, 1.0f / 65536.0f);
  PlaceF32(0x825E2050, 1.0f);
  PlaceF32(0x825E2054, 3.0f);
  PlaceF32(0x825E205C, 3.0f);
  PlaceF32(0x825E2060, -2.0f);
  const uint32_t table = Alloc(1400), side = Alloc(16), object = Alloc(400);
  PlaceU32(side + 8, object);
  // Matrix: rows (0, 1, 0), (1, 0, 0), (0, 0, 1), translation (3, 0, 0).
  PlaceVec3(object + 112, 0.0f, 1.0f, 0.0f);
  PlaceVec3(object + 128, 1.0f, 0.0f, 0.0f);
  PlaceVec3(object + 144, 0.0f, 0.0f, 1.0f);
  PlaceVec3(object + 160, 3.0f, 0.0f, 0.0f);
  PlaceVec3(object + 352, 4.0f, 0.0f, 0.0f);  // the point lands at (3, 4, 0)
  PlaceU32(table + 1288, 0x00010000);         // draws 0 + 1 + the step 0x8000
  PlaceU32(table + 1292, 0x8000);
  struct Case {
    bool slot;
    uint8_t kind, mode;
    bool registers;
  };
  const Case cases[] = {
      {true, 1, 0, true}, {false, 2, 0, true}, {true, 3, 0, false}, {true, 3, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << int(c.kind) << int(c.mode));
    const uint32_t slot = Alloc(80);
    PlaceU8(side + 0xC, c.kind);
    PlaceU8(0x828BA56F, c.mode);
    PlaceU32(table + 1288, 0x00010000);
    PlaceU32(table + 1292, 0x8000);
    GuestDouble claim(0x820CCDE0, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, table);
      EXPECT_EQ(x.r4.u32, side);
      SetResult(x, c.slot ? slot : 0);
    });
    int registered = 0;
    GuestDouble attach(0x820B5C80, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, table + 1296);
      EXPECT_EQ(x.r4.u32, object + 352);
      EXPECT_EQ(x.r5.u32, object);
      ++registered;
    });
    Call(ctx, base(), sub_820E1410, table, side);
    EXPECT_EQ(registered, c.registers ? 1 : 0);
    EXPECT_EQ(F32(0x8281E268), 9.0f);
    EXPECT_EQ(F32(0x8281E27C), 4.0f);
    if (!c.slot) {
      EXPECT_EQ(U32(table + 1288), 0x00010000u);  // no draw without a slot
      continue;
    }
    EXPECT_EQ(F32(slot + 0x10), 3.0f);
    EXPECT_EQ(F32(slot + 0x14), 4.0f);
    EXPECT_FLOAT_EQ(F32(slot + 0x20), 0.6f);
    EXPECT_FLOAT_EQ(F32(slot + 0x24), 0.8f);
    EXPECT_EQ(F32(slot + 0x30), 4.0f);
    EXPECT_EQ(F32(slot + 0x40), 42.0f);
    EXPECT_EQ(F32(slot + 0x44), 1.5f);
    // v = 0 + 1 + 0x8000; size = 1 + 2 * v / 65536.
    EXPECT_FLOAT_EQ(F32(slot + 0x48), 1.0f + 2.0f * (0x8001 / 65536.0f));
    EXPECT_EQ(U32(table + 1288), 0x8001u);
    EXPECT_EQ(U32(table + 1292), 0x10001u);
    EXPECT_EQ(U8(slot + 0x4D), 0xFF);
  }
}

}  // namespace

namespace {

constexpr uint32_t kPool = 0x8281DA90;

// Record 3 of the pool, owned by an entity of kind 7 whose object stands at (10, 0, 0).
class EffectSlotUpdateTest : public GuestTest {
 protected:
  EffectSlotUpdateTest() {
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x825E205C, 2.0f);  // n
    PlaceF32(0x825E2060, 6.0f);  // m
    PlaceF32(0x825E2064, 1.0f);  // strength at n
    PlaceF32(0x825E2068, 3.0f);  // strength at m
    PlaceF32(0x827A7D68, 1.0f);
    PlaceF32(0x827A7D6C, 0.0f);
    PlaceF32(kPool + 2008, 4.0f);
    record = kPool + 80 * 3;
    entity = Alloc(16);
    object = Alloc(2700);
    const uint32_t transform = Alloc(64);
    PlaceU32(record, entity);
    PlaceU32(entity + 8, object);
    PlaceU8(entity + 12, 7);
    PlaceU32(object + 516, transform);
    PlaceVec3(transform, 1.0f, 0.0f, 0.0f);
    PlaceVec3(transform + 16, 0.0f, 1.0f, 0.0f);
    PlaceVec3(transform + 32, 0.0f, 0.0f, 1.0f);
    PlaceVec3(transform + 48, 10.0f, 0.0f, 0.0f);
    PlaceF32(record + 64, 100.0f);
    PlaceF32(record + 72, 4.0f);
    PlaceU64(kPool + 1280, 0xFFFF);
  }
  void PlaceU64(uint32_t a, uint64_t v) { rex::StoreU64(base(), a, v); }
  // One service at game time `now` with the anchor moving at `speed` along x.
  std::vector<float> Service(float now, float speed) {
    PlaceF32(0x82846660, now);
    std::vector<float> drawn;
    GuestDouble kinds(0x820A5EA8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
    GuestDouble velocity(0x820A5CE0, [=](PPCContext& c, uint8_t* b) {
      rex::StoreVec3(b, c.r3.u32, {speed, 0.0f, 0.0f});
    });
    GuestDouble draw(0x820B1C70, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r7.u32, 35u);
      EXPECT_EQ(rex::LoadF32(b, c.r9.u32), 0.5f);  // the pair (h, h) of an ordinary kind
      EXPECT_EQ(rex::LoadU32(b, c.r1.u32 + 0x54), record + 76);
      drawn.push_back(static_cast<float>(c.f1.f64));
      drawn.push_back(rex::LoadF32(b, c.r5.u32));
    });
    Call(ctx, base(), sub_820E16C8, kPool, record);
    return drawn;
  }
  bool InUse() const { return (rex::LoadU64(base(), kPool + 1280) >> 3) & 1; }
  uint32_t record = 0, entity = 0, object = 0;
};

TEST_F(EffectSlotUpdateTest, StrengthFollowsSpeedAndFadesWithAge) {
  // Age 2 of 4: a = (0.5 - 0.5) * 2 = 0, e = 1.
  struct Case {
    float speed, strength, velocity;
  };
  const Case cases[] = {{4.0f, 2.0f, 4.0f}, {9.0f, 3.0f, 6.0f}, {2.0f, 1.0f, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(Service(102.0f, c.speed), (std::vector<float>{c.strength, c.velocity}));
    EXPECT_EQ(F32(record + 68), 2.0f);
    EXPECT_TRUE(InUse());
  }
}

TEST_F(EffectSlotUpdateTest, SlowPointsAgeAndSlotsAreFreedWhenDone) {
  EXPECT_TRUE(Service(102.0f, 1.0f).empty());  // below n: nothing drawn
  EXPECT_TRUE(InUse());
  EXPECT_TRUE(Service(104.0f, 1.0f).empty());
  EXPECT_FALSE(InUse());
  // An owner of kind 3 frees the slot at once; the other slots stay.
  PlaceU64(kPool + 1280, 0xFFFF);
  PlaceU8(entity + 12, 3);
  EXPECT_TRUE(Service(100.5f, 9.0f).empty());
  EXPECT_FALSE(InUse());
  EXPECT_EQ(rex::LoadU64(base(), kPool + 1280), 0xFFF7u);
}

}  // namespace
