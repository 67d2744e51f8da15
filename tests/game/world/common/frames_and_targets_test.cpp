// Target records, the frame tilt below the height limit and the proximity of players to a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;

class FramesTest : public GuestTest {
 protected:
  FramesTest()
      : players_(0x8232DA90, [this](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
          const int32_t i = c.r4.s32;
          SetResult(c, i >= 0 && i < static_cast<int32_t>(players.size()) ? players[i] : 0);
        }) {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
  }
  uint32_t AddPlayer(float x, float y, float z, float speed = 0) {
    const uint32_t player = Alloc(19200), sim = Alloc(0x100);
    PlaceVec3(player + 0x40, x, y, z);
    PlaceU32(player + 0x4740, sim);
    PlaceF32(sim + 0xBC, speed);
    players.push_back(player);
    PlaceU32(0x82CDFFE8, static_cast<uint32_t>(players.size()));
    return player;
  }
  std::vector<uint32_t> players;

 private:
  GuestDouble players_;
};

TEST_F(FramesTest, ResetClearsTheVectorsButNotTheirFourthWords) {
  const uint32_t target = Alloc(0x158);
  for (uint32_t a = 0; a < 0x158; a += 4) PlaceU32(target + a, 0xDEAD0000 + a);
  ctx.r3.u64 = target;
  ctx.r4.u64 = 0x1234;
  sub_820AB520(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  for (uint32_t i = 0; i < 21; ++i) {
    EXPECT_EQ(F32(target + 16 * i + 8), 0.0f);
    EXPECT_EQ(U32(target + 16 * i + 12), 0xDEAD0000 + 16 * i + 12);
  }
  EXPECT_EQ(U8(target + 0x150), 0);
  EXPECT_EQ(U8(target + 0x151), 0);
  EXPECT_EQ(U32(target + 0x154), 0x1234u);
}

TEST_F(FramesTest, TargetDirectionAndDistanceOrTime) {
  PlaceF32(0x8200D6A4, 2.0f);
  const uint32_t target = Alloc(0x158), out = Alloc(16);
  PlaceVec3(target + 0x110, 0, 0.5f, 0);  // lead: adds (0, 1, 0)
  PlaceU32(target + 0x11C, 0x1111);
  PlaceVec3(target + 0x120, 3, 0, 4);      // point
  PlaceVec3(target + 0x130, 0, 0, -1.5f);  // the other lead: adds (0, 0, -3)
  PlaceU32(target + 0x13C, 0x2222);
  PlaceVec3(target + 0x140, 0, 12, 0);  // the other point
  struct Case {
    uint8_t selector;
    float speed, result;
    float direction[3];
    uint32_t fourth;
  } cases[] = {
      {0, 1.0f, 5.0f, {3, 1, 4}, 0x1111},  // speed not above one: the distance
      {0, 2.5f, 2.0f, {3, 1, 4}, 0x1111},  // a time
      {1, 0.0f, 13.0f, {0, 13, -3}, 0x2222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector * 10 + c.speed);
    players.clear();
    const uint32_t owner = AddPlayer(0, 0, 0, c.speed);
    PlaceVec3(owner + 0x40, 0, c.selector ? -1.0f : 0.0f, 0);
    PlaceU32(target + 0x154, owner);
    PlaceU8(target + 0x151, c.selector);
    ctx.r3.u64 = target;
    ctx.r4.u64 = out;
    sub_820AB640(ctx, base());
    EXPECT_FLOAT_EQ(static_cast<float>(ctx.f1.f64), c.result);
    const float length =
        std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                  c.direction[2] * c.direction[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(F32(out + 4 * k), c.direction[k] / length, 1e-6);
    EXPECT_EQ(U32(out + 12), c.fourth);
  }
}

class TiltTest : public FramesTest {
 protected:
  TiltTest() {
    object = Alloc(0xBB0);
    params = Alloc(0x1A70);
    PlaceU32(object + 0x90, params);
    for (int r = 0; r < 3; ++r) PlaceF32(object + 0x10 + 16 * r + 4 * r, 1.0f);
    PlaceVec3(object + 0x40, 5, 6, 7);
    PlaceF32(params + 0x19E8, 4.0f);
    PlaceF32(params + 0x1A68, 2.0f);
    PlaceF32(object + 0xBAC, 2.0f);
    PlaceF32(0x8200D55C, 2.0f);
    PlaceF32(0x8281E520, 0.1f);
    PlaceF32(0x8200FBD8, 0.5f);
  }
  void Tilt() {
    ctx.r4.u64 = object;
    sub_820AD010(ctx, base());
  }
  uint32_t object = 0, params = 0;
};

TEST_F(TiltTest, BelowTheLimitTheFramePitchesAboutItsXAxis) {
  PlaceU8(params + 9, 3);
  PlaceF32(object + 0xBA4, 1.0f);  // one below the limit
  Tilt();
  const double theta = (std::atan(-0.5) * 2.0 + 0.1) * 0.5;
  const double c = std::cos(theta), s = std::sin(theta);
  const float expected[4][3] = {{1, 0, 0},
                                {0, float(c), float(s)},
                                {0, float(-s), float(c)},
                                {0, 3.0f, 0}};  // y: 1 - 0.5 x 4 x -1
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(r * 10 + k);
      EXPECT_NEAR(F32(object + 0x10 + 16 * r + 4 * k), expected[r][k], 1e-6);
    }
  }
}

TEST_F(TiltTest, OtherwiseOnlyTheHeightIsCopied) {
  struct Case {
    uint8_t mode;
    float height, t1;
  } cases[] = {{2, 1.0f, 2.0f}, {3, 2.0f, 2.0f}, {3, 2.5f, 2.0f}, {3, 1.0f, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.height * 10 + c.t1);
    PlaceU8(params + 9, c.mode);
    PlaceF32(object + 0xBA4, c.height);
    PlaceF32(params + 0x1A68, c.t1);  // 4: the same as t0, an empty range
    Tilt();
    EXPECT_EQ(F32(object + 0x44), c.height);
    EXPECT_EQ(F32(object + 0x10 + 16 + 4), 1.0f);
    EXPECT_EQ(F32(object + 0x48), 7.0f);
  }
}

TEST_F(FramesTest, PlayersAheadAndNearAFrame) {
  PlaceF32(0x825F8DA8, 1.0f);
  PlaceF32(0x825F8DA4, 10.0f);
  const uint32_t frame = Alloc(64);
  PlaceVec3(frame + 0x20, 0, 0, 1);  // forward
  PlaceVec3(frame + 0x30, 0, 0, 0);
  AddPlayer(0, 0, -5);     // 0: behind the position, near
  AddPlayer(0, 0, -0.5f);  // 1: near, only 0.5 behind
  AddPlayer(0, 0, 4);      // 2: in front
  AddPlayer(0, 0, -20);    // 3: too far
  AddPlayer(3, 0, -4);     // 4: near and behind
  // In-front test against each player.
  const uint32_t a = Alloc(0x34), b = Alloc(0x208);
  PlaceU32(b + 0x204, frame);
  const uint64_t ahead[] = {1, 0, 0, 1, 1};
  for (uint32_t i = 0; i < 5; ++i) {
    PlaceU32(a + 0x30, i);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820ADA60(ctx, base());
    EXPECT_EQ(ctx.r3.u64, ahead[i]) << i;
  }
  // The search keeps the last qualifying player, skipping its own.
  const uint32_t out = Alloc(4);
  struct Case {
    int32_t own;
    int found;
    float distance;
  } cases[] = {{2, 4, 5.0f}, {4, 1, 0.5f}};
  for (const Case& c : cases) {
    ctx.r4.u64 = frame;
    ctx.r5.s64 = c.own;
    ctx.r6.u64 = out;
    sub_820AD948(ctx, base());
    EXPECT_EQ(ctx.r3.u32, players[c.found]);
    EXPECT_EQ(F32(out), c.distance);
  }
  PlaceVec3(frame + 0x30, 100, 0, 0);
  ctx.r4.u64 = frame;
  ctx.r5.s64 = 0;
  ctx.r6.u64 = out;
  sub_820AD948(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(F32(out), 0.0f);
}

}  // namespace
