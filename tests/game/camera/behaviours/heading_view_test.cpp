// The heading view behaviour: set-up with the one-time registration, tear-down, leave, retarget
// and the heading angle taken from a world direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine0 = 0x82873940;
constexpr uint32_t kMachine1 = kMachine0 + 11920;
constexpr float kPi = 3.14159265f;

class HeadingViewTest : public GuestTest {
 protected:
  HeadingViewTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x820443A4, 1.0f);
    PlaceF32(0x820443D8, 0.01f);
    PlaceF32(0x8200FBD4, 6.0f);
    PlaceF32(0x8200F9F4, 0.625f);
    PlaceVec3(0x8268E630, 1, 0, 0);  // default direction
    PlaceVec3(0x82695680, 0, 0, 2);  // reference direction
    PlaceVec3(0x82695670, 0, 1, 0);  // up
    PlaceU32(kMachine0 + 11892, 0);
    PlaceU32(kMachine1 + 11892, 1);
    PlaceU32(kMachine1 + 11896, 3);
    b = Alloc(160);
    for (uint32_t i = 0; i < 160; ++i) PlaceU8(b + i, 0xA5);
    PlaceU32(b + 4, kMachine1);
  }
  void Call(void (*f)(PPCContext&, uint8_t*), uint32_t r4 = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = r4;
    f(ctx, base());
  }
  uint32_t b = 0;
};

TEST_F(HeadingViewTest, SetUpBindsTheFollowedObjectAndRegistersTheClassOnce) {
  const uint32_t record = Alloc(15416);
  PlaceU32(record + 15408, 0x11223344);
  PlaceU32(record + 15412, 0x55667788);
  GuestDouble common(0x822E6A78);
  GuestDouble player(0x8232DA90, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
    EXPECT_EQ(c.r4.u32, 3u);
    SetResult(c, record);
  });
  GuestDouble tuning(0x822EF408, [](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u64, 0x1122334455667788ull);
    SetResult(c, 0x40001000);
  });
  GuestDouble registration(0x822DC240);
  Call(sub_822F4310, kMachine1);
  Call(sub_822F4310, kMachine1);
  EXPECT_EQ(registration.count(), 1u) << "the class registers its values once";
  EXPECT_EQ(U8(0x82AB1F95), 1);
  EXPECT_EQ(U32(b + 132), 3u);
  EXPECT_EQ(U32(b + 24), 0x11223344u);
  EXPECT_EQ(U32(b + 28), 0x55667788u);
  EXPECT_EQ(U32(b + 104), 0x40001000u + 96);
  EXPECT_EQ(U32(b + 108), 0x82694B78u);
  EXPECT_EQ(F32(b + 116), 0.625f);
  EXPECT_EQ(U8(b + 144), 0);
  EXPECT_EQ(U8(b + 145), 1);
  for (uint32_t at : {80u, 84u, 88u, 92u, 96u, 100u, 120u, 124u, 128u}) {
    EXPECT_EQ(F32(b + at), 0.0f) << at;
  }
  EXPECT_EQ(U32(b + 140), 0u);
  EXPECT_EQ(U8(b + 146), 0);
  EXPECT_EQ(U8(b + 147), 0);

  GuestDouble withdrawal(0x822DC5E0);
  Call(sub_822F43F8);
  EXPECT_EQ(withdrawal.count(), 0u) << "the second machine's tear-down does nothing";
  PlaceU32(b + 4, kMachine0);
  Call(sub_822F43F8);
  EXPECT_EQ(withdrawal.count(), 1u);
  EXPECT_EQ(U8(0x82AB1F95), 0);
}

TEST_F(HeadingViewTest, LeaveClearsTheDirectionAndReArmsTheLatch) {
  GuestDouble common(0x8212BB98);
  Call(sub_822F4438);
  EXPECT_EQ(common.calls()[0].u32(4), 0u);
  for (uint32_t at : {64u, 68u, 72u, 80u, 84u}) EXPECT_EQ(F32(b + at), 0.0f) << at;
  EXPECT_EQ(U8(b + 9), 0);
  EXPECT_EQ(U8(b + 144), 0);
  EXPECT_EQ(U8(b + 145), 1);
  EXPECT_EQ(U32(b + 112), 0xA5A5A5A5u);
}

// Reference direction +z, up +y; a negative side gives the angle less the turn offset 6.
TEST_F(HeadingViewTest, HeadingIsTheSignedAngleOfTheHorizontalDirection) {
  struct Case {
    const char* name;
    rex::Vec3f old_direction, direction;
    rex::Vec3f stored;
    float heading;
  };
  const Case cases[] = {
      {"along the reference, lifted", {0, 0, 0}, {0, 5, 3}, {0, 0, 1}, 0.0f},
      {"opposite", {0, 0, 0}, {0, 0, -2}, {0, 0, -1}, -kPi},
      {"to +x: negative side", {0, 0, 0}, {3, 0, 0}, {1, 0, 0}, kPi / 2 - 6.0f},
      {"to -x", {0, 0, 0}, {-3, 1, 0}, {-1, 0, 0}, -kPi / 2},
      {"too short: the old direction", {0, 0, -4}, {0.01f, 9, 0}, {0, 0, -1}, -kPi},
      {"too short, no old one: the default", {0, 0, 0}, {0, 9, 0}, {1, 0, 0}, kPi / 2 - 6.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlaceVec3(b + 64, k.old_direction.x, k.old_direction.y, k.old_direction.z);
    const uint32_t d = Alloc(16);
    PlaceVec3(d, k.direction.x, k.direction.y, k.direction.z);
    PlaceU32(d + 12, 0x77);
    Call(sub_822F4C58, d);
    EXPECT_NEAR(F32(b + 64), k.stored.x, 1e-6f);
    EXPECT_EQ(F32(b + 68), 0.0f);
    EXPECT_NEAR(F32(b + 72), k.stored.z, 1e-6f);
    EXPECT_NEAR(F32(b + 112), k.heading, 1e-5f);
  }
}

}  // namespace
