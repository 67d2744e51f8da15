// A target tracker's frame: the owner's gates, the forced drop of a touched target, the states
// of its machine with their timers, the aim beside the owner and the proximity flags.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t P = 0x82CE0030, Q = P + 19200;
constexpr float kMarker = -1.0e30f, kClock = 100.25f;

class TargetTrackerUpdateTest : public GuestTest {
 protected:
  TargetTrackerUpdateTest() {
    t = Alloc(128);
    for (uint32_t i = 0; i < 128; ++i) PlaceU8(t + i, 0xE5);
    for (uint32_t r : {P, Q}) {
      PlaceU8(r + 15219, 0);
      PlaceU32(r + 13520, 1);
      PlaceU32(r + 15328, 1);
      PlaceU8(r + 18222, 0);
    }
    PlaceU32(t + 68, P);
    PlaceU32(t + 72, Q);
    PlaceU32(t + 0, 0);
    PlaceF32(t + 44, kMarker);
    PlaceF32(t + 56, 2.0f);
    PlaceU8(t + 64, 0);
    PlaceU8(t + 66, 1);
    PlaceF32(0x8200D098, kMarker);
    PlaceF32(0x82AB6FA4, kClock);
    PlaceF32(0x8200D6E8, 1.5f);
    PlaceF32(0x8276F9E8, 3.25f);
    PlaceF32(0x8276F9FC, 5.5f);
    PlaceF32(0x8276F9F8, 7.75f);
    PlaceF32(0x8276F9D8, 1.0f);
    PlaceF32(0x8276F9DC, 3.0f);
    PlaceF32(0x8200D858, 0.5f);
    // No contact yet; the reference clock is P's own.
    PlaceF32(P + 14792, kMarker);
    PlaceU32(P + 13696, P);
    PlaceF32(P + 13500, 20.0f);
    PlaceU32(0x82CE000C, 2);
    PlaceVec3(P + 64, 0.0f, 0.0f, 0.0f);
    PlaceVec3(Q + 64, 30.0f, 0.0f, 40.0f);
    PlaceF32(0x825E24F8, -1.0f);  // nobody is near
    PlaceF32(0x8276F9D4, 0.125f);
    PlaceU8(P + 15480, 0);
    PlaceU8(Q + 15480, 1);
    PlaceF32(P + 14436, 0.0f);
    PlaceF32(P + 14440, 0.0f);
  }
  void Update() { Call(ctx, base(), sub_820F2E48, t); }

  uint32_t t = 0;
  uint32_t bound = 1, chosen = 1, chaseable = 1, chase_point = 1;
  GuestDouble forced{0x820E46E0, [this](PPCContext& c, uint8_t*) {
                       // The forced change to waiting (0, 1) leaves state 2 here.
                       if (c.r5.u32 == 1) PlaceU32(t, 2);
                     }};
  GuestDouble pulse{0x820A62B0};
  GuestDouble refresh{0x820D6F70};
  GuestDouble choose{0x820E41E8, [this](PPCContext& c, uint8_t*) { SetResult(c, bound); }};
  GuestDouble pass{0x820EEBC8, [this](PPCContext& c, uint8_t*) { SetResult(c, chosen); }};
  GuestDouble chase{0x820D6AA0, [this](PPCContext& c, uint8_t*) { SetResult(c, chaseable); }};
  GuestDouble chase_aim{0x820D6BE8, [this](PPCContext& c, uint8_t*) { SetResult(c, chase_point); }};
  GuestDouble measure{0x820C0D10};
  GuestDouble ready{0x820C0C80, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble follow{0x820EE948};
  GuestDouble slot_entry{0x8223D0B0};
};

TEST_F(TargetTrackerUpdateTest, OwnerGates) {
  PlaceU8(t + 35, 7);
  PlaceU8(P + 15219, 1);
  Update();
  ASSERT_EQ(forced.count(), 1u);
  EXPECT_EQ(forced.calls()[0].u32(4), 0u);
  EXPECT_EQ(forced.calls()[0].u32(5), 0u);
  EXPECT_EQ(pulse.count(), 0u);

  PlaceU8(P + 15219, 0);
  // Inactive, or without a state word unless the activity word is 3.
  for (auto [activity, state] : {std::pair{0u, 1u}, std::pair{1u, 0u}}) {
    PlaceU32(P + 13520, activity);
    PlaceU32(P + 15328, state);
    PlaceU8(t + 32, 9);
    PlaceU8(t + 37, 9);
    Update();
    EXPECT_EQ(U8(t + 32), 0);
    EXPECT_EQ(U8(t + 37), 0);
  }
  EXPECT_EQ(pulse.count(), 0u);
  EXPECT_EQ(U8(t + 35), 7) << "the proximity flags keep their values";
  EXPECT_EQ(forced.count(), 1u);
}

TEST_F(TargetTrackerUpdateTest, TouchedTargetIsDropped) {
  struct Case {
    const char* name;
    uint8_t target_out;
    float contact_time;
    uint32_t contact_with;
    bool dropped;
  };
  const Case cases[] = {
      {"target out of play", 1, kMarker, Q, true},
      {"recent contact with the target", 0, 19.5f, Q, true},
      {"contact too long ago", 0, 19.25f, Q, false},
      {"no contact", 0, kMarker, Q, false},
      {"contact with another racer", 0, 19.5f, P, false},
  };
  PlaceU32(t, 9);  // a state the switch ignores
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = forced.count();
    PlaceU8(Q + 15219, c.target_out);
    PlaceF32(P + 14792, c.contact_time);
    PlaceU32(P + 14788, c.contact_with);
    Update();
    ASSERT_EQ(forced.count() - before, c.dropped ? 1u : 0u);
    if (c.dropped) {
      EXPECT_EQ(forced.calls().back().u32(5), 1u);
    }
  }
}

TEST_F(TargetTrackerUpdateTest, StateChangesArmTheTimer) {
  struct Case {
    const char* name;
    uint32_t from;
    uint8_t built;
    float lateral, expiry;
    uint32_t to;
    float duration;  // 0: no new timer
  };
  const float expired = kClock, running = kClock + 1.0f;
  const Case cases[] = {
      {"0 binds a target", 0, 0, 2.0f, kMarker, 1, 3.25f},
      {"1 starts a chase by the owner's weight", 1, 0, 2.0f, kMarker, 7, 1.5f},
      {"1 follows a wide built target", 1, 1, 2.0f, kMarker, 4, 5.5f},
      {"1 goes beside a narrow one", 1, 1, 1.0f, kMarker, 3, 7.75f},
      {"2 waits for its timer", 2, 0, 2.0f, running, 2, 0.0f},
      {"3 gives up a narrow target", 3, 0, 1.0f, expired, 1, 5.5f},
      {"3 follows a wide one", 3, 0, 2.0f, expired, 4, 5.5f},
      {"7 expired", 7, 1, 2.0f, expired, 1, 3.25f},
      {"7 goes beside", 7, 1, 1.0f, running, 3, 7.75f},
  };
  PlaceF32(P + 18144, 0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(t, c.from);
    PlaceU8(t + 64, c.built);
    PlaceF32(t + 56, c.lateral);
    PlaceF32(t + 44, c.expiry);
    PlaceF32(t + 48, -3.0f);
    Update();
    EXPECT_EQ(U32(t), c.to);
    if (c.duration != 0.0f) {
      EXPECT_EQ(F32(t + 48), kClock);
      EXPECT_EQ(F32(t + 44), kClock + c.duration);
    } else {
      EXPECT_EQ(F32(t + 48), -3.0f);
    }
  }
  EXPECT_EQ(U8(t + 33), 1);
  EXPECT_EQ(pass.calls()[0].u32(3), t);
  ASSERT_EQ(slot_entry.count(), 1u);
  EXPECT_EQ(slot_entry.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(slot_entry.calls()[0].u32(4), 1u) << "the target's slot";
}

TEST_F(TargetTrackerUpdateTest, WaitEndsWithTheTimerCleared) {
  PlaceU32(t, 5);
  PlaceF32(t + 44, kClock - 1.0f);
  PlaceU8(P + 16049, 1);
  Update();
  EXPECT_EQ(U32(t), 0u);
  EXPECT_EQ(F32(t + 44), kMarker);
  EXPECT_EQ(F32(t + 48), kClock);
  EXPECT_EQ(U32(t + 72), 0u);
  EXPECT_EQ(U8(P + 16049), 0);
  EXPECT_EQ(U8(t + 32) | U8(t + 33) | U8(t + 34), 0);
  EXPECT_EQ(refresh.count(), 2u);

  // The marker never expires: state 0 then searches every frame.
  bound = 0;
  Update();
  Update();
  EXPECT_EQ(choose.count(), 2u);
  EXPECT_EQ(U32(t), 0u);
}

TEST_F(TargetTrackerUpdateTest, AimBesideTheOwner) {
  // Owner at (10, 2, 0), side axis x, forward axis z; the target on the owner's -x side.
  PlaceVec3(P + 64, 10.0f, 2.0f, 0.0f);
  PlaceVec3(P + 16, 1.0f, 0.0f, 0.0f);
  PlaceVec3(P + 48, 0.0f, 0.0f, 1.0f);
  const uint32_t body = Alloc(256);
  PlaceU32(P + 18240, body);
  PlaceF32(body + 188, 8.0f);
  PlaceF32(0x8202C4B8, 0.75f);
  PlaceF32(0x8276F9F4, 2.5f);
  PlaceU32(t, 3);
  PlaceF32(t + 44, kClock + 1.0f);
  PlaceVec3(Q + 64, 4.0f, 0.0f, 0.0f);
  Update();
  EXPECT_EQ(F32(t + 52), 1.0f);
  EXPECT_EQ(F32(t + 16), 12.5f);
  EXPECT_EQ(F32(t + 20), 2.0f);
  EXPECT_EQ(F32(t + 24), 6.0f);
  EXPECT_EQ(U8(t + 32), 1);

  // State 6 turns to the other side and keeps the stored sign.
  PlaceU32(t, 6);
  Update();
  EXPECT_EQ(F32(t + 52), 1.0f);
  EXPECT_EQ(F32(t + 16), 7.5f);

  PlaceU8(P + 18222, 1);
  Update();
  EXPECT_EQ(forced.calls().back().u32(5), 0u) << "a blocked owner turns away";
}

TEST_F(TargetTrackerUpdateTest, ProximityFlags) {
  PlaceU32(t, 4);
  PlaceF32(t + 44, kClock + 1.0f);
  PlaceU8(t + 35, 0);
  PlaceF32(0x825E24F8, 0.5f);  // the owner's own distance 0 is near
  PlaceF32(P + 14440, 19.9f);  // slot 1 touched just now
  Update();
  EXPECT_EQ(follow.count(), 1u);
  EXPECT_EQ(U8(t + 34), 1);
  EXPECT_EQ(U8(P + 16049), 1);
  EXPECT_EQ(U8(t + 35), 1);
  EXPECT_EQ(U8(t + 36), 1);
  EXPECT_EQ(U8(t + 37), 0);
  EXPECT_EQ(U8(t + 38), 0);

  PlaceF32(P + 14440, 19.5f);
  PlaceU8(t + 35, 0);
  PlaceF32(0x825E24F8, -1.0f);
  Update();
  EXPECT_EQ(U8(t + 35), 0);
  EXPECT_EQ(U8(t + 36), 0);

  // State 7 is not handled: byte +35 is forced on and no scan runs.
  PlaceU32(t, 7);
  PlaceF32(P + 14440, 19.9f);
  Update();
  EXPECT_EQ(U8(t + 35), 1);
  EXPECT_EQ(U8(t + 36), 0);
}

}  // namespace
