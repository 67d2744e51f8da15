// The sign-in watcher's notifications and the final partial batch of the sphere-triangle test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/core/main_loop/storage_fixture.h"

namespace {

using namespace core_test;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t W = G + 0x738A0;
constexpr uint32_t kClosedCallback = 0x82500300;

class WatcherTest : public StorageTest {
 protected:
  WatcherTest() {
    Quiet({kClosedCallback, 0x821E6928, 0x821E6A10, 0x821E69F0, 0x8210D590, 0x82113A78});
    On(0x825AEB40, [this](PPCContext& c, uint8_t*) {
      PlaceBytes(c.r4.u32, name.c_str(), std::min<size_t>(name.size() + 1, 16));
    });
    On(0x8210D6C0, [this](PPCContext& c, uint8_t*) { PlaceU32(c.r5.u32 + 4, 0x100 + c.r4.u32); });
    // The id read succeeds (0) and writes the user's 64-bit id. User 1 is current, so that the
    // answer 0 differs from the user index the call received in r3.
    On(0x825AECE0, [this](PPCContext& c, uint8_t*) {
      PlaceU32(c.r4.u32, 0x00090000);
      PlaceU32(c.r4.u32 + 4, 0x1000 + c.r3.u32);
      c.r3.u64 = 0;
    });
    PlaceU8(W + 0xDB, kUser);
    PlaceBytes(W + 0x2A + 48 * kUser, "PLAYERNAMEXXXXX", 16);
    name = "PLAYERNAMEXXXXX";
  }
  static constexpr uint8_t kUser = 1;
  static constexpr uint32_t kUserBit = 1u << kUser;
  uint32_t Notify(uint32_t id, uint32_t param) {
    PlaceU32(W + 4, id);
    PlaceU32(W + 8, param);
    ctx.r3.u64 = W;
    sub_8211A320(ctx, base());
    return ctx.r3.u32;
  }
  std::string name;
};

TEST_F(WatcherTest, InterfaceClosingCallsTheCallbackOnce) {
  PlaceU32(W + 0x328, kClosedCallback);
  PlaceU32(W + 0x32C, 0x55);
  EXPECT_EQ(Notify(9, 1), 1u);
  EXPECT_EQ(U8(W + 0xDE), 1);
  EXPECT_EQ(Calls(0x825AEB40).size(), 0u) << "no name check while shown";
  Notify(9, 0);
  ASSERT_EQ(Calls(kClosedCallback).size(), 1u);
  EXPECT_EQ(Calls(kClosedCallback)[0].u32(3), 0x55u);
  Notify(9, 0);
  EXPECT_EQ(Calls(kClosedCallback).size(), 1u);
}

TEST_F(WatcherTest, NameChangeBeyondFifteenCharactersRaisesOnlyOnInterfaceNotice) {
  PlaceBytes(W + 0x2A + 48 * kUser, "PLAYERNAMEXXXXXA", 16);  // sixteen characters, no terminator
  name = "PLAYERNAMEXXXXXB";  // differs in the sixteenth character only
  Notify(10, kUserBit);
  EXPECT_EQ(U8(W + 0xDF), 0);
  Notify(9, 0);
  EXPECT_EQ(U8(W + 0xDF), 1);
  EXPECT_EQ(U32(W + 0xE4), 2u);
}

TEST_F(WatcherTest, SignInChangesNeedTheUsersBitButSignOutDoesNot) {
  name = "OTHER";
  Notify(10, 0b1101);
  EXPECT_EQ(U8(W + 0xDF), 0) << "the current user's bit is clear";
  ASSERT_EQ(Calls(0x825AECE0).size(), 1u);
  EXPECT_EQ(Calls(0x825AECE0)[0].u32(3), kUser);
  Notify(10, kUserBit);
  EXPECT_EQ(U8(W + 0xDF), 1);
  EXPECT_EQ(U32(W + 0xE4), 2u);
  PlaceU8(W + 0xDF, 0);
  Returns(0x825AECE0, 0x8000000A);
  Notify(10, 0);
  EXPECT_EQ(U8(W + 0xDF), 1);
  EXPECT_EQ(U32(W + 0xE4), 1u);
}

TEST_F(WatcherTest, AwaitedUserSignsInAndThePromptCloses) {
  PlaceU8(W + 0xDB, 0xFF);
  PlaceU8(W + 0xDC, 1);
  PlaceU8(W + 0xD9, 2);
  Returns(0x821E6A10, 1);
  Notify(10, 0b100);
  ASSERT_EQ(Calls(0x8210D590).size(), 1u);
  EXPECT_EQ(Calls(0x8210D590)[0].u32(4), 2u);
  EXPECT_EQ(U8(W + 0xDC), 0);
  EXPECT_EQ(Calls(0x821E69F0).size(), 1u);
}

TEST_F(WatcherTest, SettingsChangeConsidersUsersZeroAndOneOnly) {
  Notify(14, 0b1100);
  EXPECT_EQ(Calls(0x8210D6C0).size(), 0u);
  Notify(14, 0b11);
  EXPECT_EQ(U8(G + 0x29), 0x00);
  EXPECT_EQ(U8(G + 0x2A), 0x01);
  EXPECT_EQ(Calls(0x82113A78).size(), 2u);
}

TEST_F(WatcherTest, OtherIdsChangeNothing) {
  for (uint32_t id : {11u, 12u, 13u, 0u}) EXPECT_EQ(Notify(id, 0xFF), 1u);
  EXPECT_EQ(U8(W + 0xDF), 0);
  EXPECT_EQ(U8(W + 0xDE), 0);
}

// Sphere-triangle batch.
constexpr uint32_t B = 0x82D1CC80;

class BatchTest : public StorageTest {
 protected:
  BatchTest() {
    PlaceF32(0x8202C4E0, -0.5f);
    PlaceF32(0x82000B34, 1.0f);
    Sphere(0, 0, 0, 1);
  }
  void Sphere(float x, float y, float z, float r) {
    for (uint32_t i = 0; i < 4; ++i) {
      PlaceF32(B + 4 * i, x);
      PlaceF32(B + 16 + 4 * i, y);
      PlaceF32(B + 32 + 4 * i, z);
      PlaceF32(B + 48 + 4 * i, r);
    }
  }
  void Triangle(uint32_t i, const float a[3], const float b[3], const float c[3]) {
    PlaceVec3(B + 96 + 16 * i, a[0], a[1], a[2]);
    PlaceVec3(B + 224 + 16 * i, b[0], b[1], b[2]);
    PlaceVec3(B + 352 + 16 * i, c[0], c[1], c[2]);
  }
  // A triangle in the plane z = h, far from or around the origin.
  void Flat(uint32_t i, float h, float dx = 0) {
    const float a[3] = {-1 + dx, -1, h}, b[3] = {1 + dx, -1, h}, c[3] = {0 + dx, 1, h};
    Triangle(i, a, b, c);
  }
  uint32_t Test(int32_t pending) {
    PlaceU32(B + 1376, static_cast<uint32_t>(pending));
    ctx.r3.u64 = B;
    sub_820A4800(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(BatchTest, NothingPendingReturnsZero) {
  EXPECT_EQ(Test(0), 0u);
  EXPECT_EQ(U32(B + 1380), 0u);
}

TEST_F(BatchTest, StaleSlotsDoNotCount) {
  for (uint32_t i = 0; i < 8; ++i) Flat(i, 5);
  Flat(3, 0);  // touching, but stale
  EXPECT_EQ(Test(3), 0u);
  EXPECT_EQ(U32(B + 64 + 12), 0xFFFFFFFFu) << "the whole group is tested";
  EXPECT_EQ(U32(B + 1380), 3u);
  EXPECT_EQ(U32(B + 1376), 0u);
  Flat(3, 5);
  Flat(6, 0);
  EXPECT_EQ(Test(5), 0u) << "slot 6 is beyond the five pending";
  EXPECT_EQ(U32(B + 64 + 24), 0xFFFFFFFFu);
  Flat(4, 0.5f);
  EXPECT_EQ(Test(5), 1u);
}

TEST_F(BatchTest, PlaneDistanceAndNormal) {
  Flat(0, 1.0f);
  EXPECT_EQ(Test(1), 1u) << "a plane distance equal to the radius does not separate";
  EXPECT_FLOAT_EQ(F32(B + 480 + 16 + 8), 1.0f);
  EXPECT_FLOAT_EQ(F32(B + 480 + 16), 0.0f);
  Flat(0, 1.001f);
  EXPECT_EQ(Test(1), 0u);
}

TEST_F(BatchTest, NearestVertexRegionSeparates) {
  // In the sphere's plane, beyond vertex C, with B nearer the centre than A.
  const float a[3] = {5, 4, 0}, b[3] = {4, 5, 0}, c[3] = {2, 2, 0};
  Triangle(0, a, b, c);
  EXPECT_EQ(Test(1), 0u);
  Sphere(1.5f, 1.5f, 0, 1);  // contains vertex C
  EXPECT_EQ(Test(1), 1u);
}

TEST_F(BatchTest, EdgeRegionSeparates) {
  // The nearest point lies on edge AB, 1.5 away from the centre.
  const float a[3] = {-3, 1.5f, 0}, b[3] = {3, 1.5f, 0}, c[3] = {0, 6, 0};
  Triangle(0, a, b, c);
  EXPECT_EQ(Test(1), 0u);
  Sphere(0, 0, 0, 1.6f);
  EXPECT_EQ(Test(1), 1u);
}

TEST_F(BatchTest, RefinementStepsUseBothConstants) {
  // The triangle's normal is (0, 0, 4): s = 16 and the estimate 0.25 is exact, so each step
  // scales it by 1 - k1 (k2 - s y^2). Expected values worked by hand.
  struct Case {
    float k1, k2;
    float normal_z;  // 4 y after two steps
  };
  const Case cases[] = {
      {-0.5f, 1.0f, 1.0f},            // Newton steps keep the exact estimate
      {-0.5f, 2.0f, 1.3125f},         // y: 0.25, 0.375, 0.328125
      {0.25f, 1.5f, 0.71435546875f},  // y: 0.25, 0.21875, 0.1785888671875
  };
  for (const Case& c : cases) {
    PlaceF32(0x8202C4E0, c.k1);
    PlaceF32(0x82000B34, c.k2);
    Flat(0, 0);
    Test(1);
    EXPECT_EQ(F32(B + 480 + 16 + 8), c.normal_z) << c.k1 << ", " << c.k2;
    EXPECT_EQ(F32(B + 480 + 16), 0.0f);
    EXPECT_EQ(F32(B + 480 + 16 + 4), 0.0f);
  }
}

TEST_F(BatchTest, RefinedNormalDecidesThePlaneTest) {
  Flat(0, 0.9f);  // 0.9 from the centre of a sphere of radius 1
  EXPECT_EQ(Test(1), 1u);
  PlaceF32(0x82000B34, 2.0f);  // the normal comes out 1.3125 long: d = 1.18125
  Flat(0, 0.9f);
  EXPECT_EQ(Test(1), 0u);
}

TEST_F(BatchTest, EachVertexAndEdgeRegionSeparates) {
  // The sphere is centred at the origin, in the triangle's plane. Each triangle's nearest
  // feature is the one named, at the distance given; only that feature's test separates
  // (worked by hand), so a sphere reaching past the distance touches.
  struct Case {
    const char* feature;
    float a[3], b[3], c[3];
    float distance;
  };
  const Case cases[] = {
      {"edge AB", {-3, 1.5f, 0}, {3, 1.5f, 0}, {0, 6, 0}, 1.5f},
      {"edge BC", {0, 6, 0}, {-3, 1.5f, 0}, {3, 1.5f, 0}, 1.5f},
      {"edge CA", {3, 1.5f, 0}, {0, 6, 0}, {-3, 1.5f, 0}, 1.5f},
      {"vertex A", {2, 2, 0}, {5, 4, 0}, {4, 5, 0}, 2.8284271f},
      {"vertex B", {5, 4, 0}, {2, 2, 0}, {4, 5, 0}, 2.8284271f},
      {"vertex C", {5, 4, 0}, {4, 5, 0}, {2, 2, 0}, 2.8284271f},
  };
  for (const Case& c : cases) {
    Triangle(0, c.a, c.b, c.c);
    Sphere(0, 0, 0, 1);
    EXPECT_EQ(Test(1), 0u) << c.feature;
    EXPECT_EQ(U32(B + 64), 0u) << c.feature;
    Sphere(0, 0, 0, c.distance + 0.1f);
    EXPECT_EQ(Test(1), 1u) << c.feature;
    EXPECT_EQ(U32(B + 64), 0xFFFFFFFFu) << c.feature;
  }
}

TEST_F(BatchTest, SecondGroupUsesTheSameSphereLanes) {
  for (uint32_t i = 0; i < 8; ++i) Flat(i, 5);
  Flat(7, 0.5f);
  EXPECT_EQ(Test(8), 1u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(U32(B + 64 + 4 * i), 0u) << i;
  EXPECT_EQ(U32(B + 64 + 28), 0xFFFFFFFFu);
  EXPECT_EQ(F32(B + 480 + 112 * 7 + 16 + 8), 1.0f);
  EXPECT_EQ(U32(B + 1380), 8u);
}

}  // namespace
