// Target selection by distance, speed and angle, and the lock timer with its latch, meter feed,
// hold time, release and notice.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kLockEndedRoutine = 0x82400900;

class TargetLockTest : public GuestTest {
 protected:
  TargetLockTest() {
    PlaceF32(0x825E23C4, 100.0f);  // maximum distance
    PlaceF32(0x8200D594, 0.01f);
    PlaceF32(0x8200F9B0, 0.5f);
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x8200F9BC, 5.0f);  // minimum speed
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200D55C, 57.29578f);  // degrees
    PlaceF32(0x825E23CC, 45.0f);
    PlaceF32(0x825E23C8, 20.0f);  // close
    PlaceF32(0x825E23D4, 1.0f);   // lock threshold
    PlaceF32(0x825E23D0, 2.0f);   // meter rate
    PlaceF32(0x8202C4F8, 0.5f);   // hold
    PlaceF32(0x82000B30, 0.0f);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 18, kLockEndedRoutine);
    for (uint32_t i = 0; i < 5; ++i) {
      players[i] = Alloc(19200);
      sims[i] = Alloc(256);
      PlaceF32(sims[i] + 188, 10.0f);
      Place(i, 1000.0f, 0.0f, 0.0f);  // far away unless a test places it
      Direction(i, 1.0f, 0.0f, 0.0f);
    }
    own = players[0];
    w = own + 13696;
    PlaceU32(w, own);
    Place(0, 0.0f, 0.0f, 0.0f);
    const uint32_t clock = Alloc(16);
    PlaceF32(clock + 12, 0.0f);
    PlaceU32(w + 872, clock);
    PlaceU8(w + 895, 0);  // no keys
    PlaceF32(w + 876, 0.0f);
    PlaceF32(w + 880, 0.0f);
    PlaceU32(w + 900, 0xFFFFFFFF);
    PlaceU32(0x82CDFFE8, 5);
  }
  void Place(uint32_t i, float x, float y, float z) { PlaceVec3(players[i] + 64, x, y, z); }
  void Direction(uint32_t i, float x, float y, float z) { PlaceVec3(players[i] + 48, x, y, z); }
  int32_t Frame(float clock) {
    Call(ctx, base(), sub_820D0928, w, clock);
    return static_cast<int32_t>(U32(w + 900));
  }

  uint32_t players[5] = {}, sims[5] = {};
  uint32_t own = 0, w = 0;
  GuestDouble player_of{0x8232DA90,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, players[c.r4.u32 % 5]); }};
  GuestDouble sim_of{0x8223D0B0,
                     [this](PPCContext& c, uint8_t*) { SetResult(c, sims[c.r4.u32 % 5]); }};
  GuestDouble frame_step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.625); }};
  GuestDouble meter{0x820AC718};
  GuestDouble effect{0x820A6138};
  GuestDouble lock_ended{kLockEndedRoutine};
};

TEST_F(TargetLockTest, NearestQualifyingPlayerIsChosen) {
  struct Case {
    const char* what;
    float x2, y2, speed2;
    float dir2x, dir2y;
    float x3;
    int32_t expected;
  } cases[] = {
      {"the nearer of two ahead", 30.0f, 0.0f, 10.0f, 1.0f, 0.0f, 40.0f, 2},
      {"equal distance: the later in the list", 30.0f, 0.0f, 10.0f, 1.0f, 0.0f, 30.0f, 3},
      {"too slow", 30.0f, 0.0f, 4.0f, 1.0f, 0.0f, 40.0f, 3},
      {"facing away from the line to it", 30.0f, 0.0f, 10.0f, 0.0f, 1.0f, 40.0f, 3},
      {"inside the minimum distance", 0.25f, 0.0f, 10.0f, 1.0f, 0.0f, 40.0f, 3},
      {"beyond the maximum distance", 130.0f, 0.0f, 10.0f, 1.0f, 0.0f, 140.0f, -1},
      {"within the angular window", 30.0f, 10.0f, 10.0f, 1.0f, 0.0f, 40.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(w + 900, 0xFFFFFFFF);
    Place(2, c.x2, c.y2, 0.0f);
    PlaceF32(sims[2] + 188, c.speed2);
    Direction(2, c.dir2x, c.dir2y, 0.0f);
    Place(3, c.x3, 0.0f, 0.0f);
    EXPECT_EQ(Frame(10.0f), c.expected);
  }
}

TEST_F(TargetLockTest, OwnRecordSkippedByPointer) {
  players[3] = own;  // the own record appears again at index 3
  Place(2, 50.0f, 0.0f, 0.0f);
  EXPECT_EQ(Frame(10.0f), 2);
}

TEST_F(TargetLockTest, LockLatchesThenFeedsTheMeter) {
  Place(2, 10.0f, 0.0f, 0.0f);  // close
  PlaceU32(players[2] + 15328, 1);
  EXPECT_EQ(Frame(10.0f), 2);
  EXPECT_EQ(F32(w + 876), 0.0f) << "a change resets the lock time";
  Frame(10.1f);
  EXPECT_EQ(F32(w + 876), 0.625f);
  EXPECT_EQ(U8(w + 892), 0u);
  Frame(10.2f);  // 1.25: the first frame at the threshold only latches
  EXPECT_EQ(U8(w + 892), 1u);
  EXPECT_EQ(meter.count(), 0u);
  Frame(10.3f);
  ASSERT_EQ(meter.count(), 1u);
  EXPECT_EQ(meter.calls()[0].u32(3), own + 13280);
  EXPECT_EQ(meter.calls()[0].f[1], 1.25);
  EXPECT_EQ(U8(players[2] + 14600), 1u) << "a close target with a state word is marked";

  // The target's byte +15219 ends the lock.
  PlaceU8(players[2] + 15219, 1);
  EXPECT_EQ(Frame(10.4f), -1);
  EXPECT_EQ(U8(w + 892), 0u);
}

TEST_F(TargetLockTest, CloseTargetWithoutStateStartsTheOwnEffect) {
  Place(2, 10.0f, 0.0f, 0.0f);
  PlaceU32(own + 15328, 1);
  for (float t : {10.0f, 10.1f, 10.2f, 10.3f}) Frame(t);
  ASSERT_EQ(effect.count(), 1u);
  EXPECT_EQ(effect.calls()[0].u32(3), own + 15920);
  EXPECT_EQ(effect.calls()[0].u32(4), 2u);
}

TEST_F(TargetLockTest, SwitchWaitsForTheHoldTime) {
  Place(2, 30.0f, 0.0f, 0.0f);
  EXPECT_EQ(Frame(10.0f), 2);
  PlaceF32(w + 880, 10.0f);  // start value taken at the change
  Place(3, 20.0f, 0.0f, 0.0f);
  PlaceF32(w + 876, 0.25f);
  EXPECT_EQ(Frame(10.5f), 2) << "within the hold time";
  EXPECT_EQ(F32(w + 876), 0.25f) << "the timer does not advance";
  EXPECT_EQ(Frame(10.6f), 3);
}

TEST_F(TargetLockTest, EmptyListClearsAHeldTargetAndNotices) {
  Place(2, 30.0f, 0.0f, 0.0f);
  Frame(10.0f);
  PlaceU8(players[2] + 14600, 1);
  PlaceU8(w + 892, 1);
  PlaceU32(own + 19168, 1);
  PlaceU32(0x82CDFFE8, 0);
  EXPECT_EQ(Frame(11.0f), -1);
  EXPECT_EQ(U8(players[2] + 14600), 0u);
  ASSERT_EQ(lock_ended.count(), 1u);
  EXPECT_EQ(lock_ended.calls()[0].u32(4), 1u);
  EXPECT_EQ(lock_ended.calls()[0].u32(5), players[2]);
  EXPECT_EQ(lock_ended.calls()[0].u32(6), w + 872);
}

}  // namespace
