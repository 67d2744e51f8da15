// The entity event tracker: its ring, contact list and tallies, and its per-frame steps run in
// the caller's order over scripted frames of one entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kRaceClock = 0x82AB6FA4, kUpAxis = 0x8268E5F0;
constexpr uint32_t kEntityCount = 0x82CDFFE8, kTallyList = 0x82CC7FB8, kTallyCount = 0x82CC80CC;

// Tracker offsets.
constexpr uint32_t kPushes = 256, kTail = 260, kHead = 264, kLast = 268, kOpenRun = 272,
                   kOpenUnsupported = 276, kStop = 281, kActive = 282, kClass = 408,
                   kEpisodeSpeed = 472, kAnnounced = 552, kAnnouncement = 556, kEntity = 564,
                   kContacts = 572, kContactCount = 828, kPending = 832;

class TrackerTest : public GuestTest {
 protected:
  TrackerTest() {
    tracker = Alloc(1024);
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
  }
  void Push(uint32_t times = 1) {
    for (uint32_t i = 0; i < times; ++i) {
      ctx.r3.u64 = tracker;
      sub_820ADEA0(ctx, base());
    }
  }
  uint32_t Slot(uint32_t i) const { return tracker + 16 * i; }
  uint32_t tracker = 0;
};

TEST_F(TrackerTest, RingWrapsAndTheTailFollowsOnceFull) {
  struct Case {
    uint32_t pushes, last_slot;
    int32_t head, tail;
  } cases[] = {{1, 0, 1, 0}, {15, 14, 15, 0}, {16, 15, 0, 1}, {17, 0, 1, 2}, {33, 0, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushes);
    PlaceU32(tracker + kPushes, 0);
    PlaceU32(tracker + kHead, 0);
    PlaceU32(tracker + kTail, 0);
    Push(c.pushes);
    EXPECT_EQ(ctx.r3.u32, Slot(c.last_slot));
    EXPECT_EQ(U32(tracker + kLast), Slot(c.last_slot));
    EXPECT_EQ(static_cast<int32_t>(U32(tracker + kHead)), c.head);
    EXPECT_EQ(static_cast<int32_t>(U32(tracker + kTail)), c.tail);
    EXPECT_EQ(U32(tracker + kPushes), c.pushes);
    EXPECT_EQ(U8(tracker + 280), 1);
  }
}

TEST_F(TrackerTest, PushClosesTheOpenEventItOverwrites) {
  PlaceU32(tracker + kHead, 3);
  PlaceU32(tracker + kOpenRun, Slot(3));
  PlaceU32(tracker + kOpenUnsupported, Slot(4));
  Push();
  EXPECT_EQ(U32(tracker + kOpenRun), 0u);
  EXPECT_EQ(U32(tracker + kOpenUnsupported), Slot(4));
  Push();
  EXPECT_EQ(U32(tracker + kOpenUnsupported), 0u);
}

TEST_F(TrackerTest, LatestKindIsReadOnceAnnounced) {
  PlaceU32(tracker + kAnnounced, 26);
  PlaceU8(tracker + kAnnouncement, 1);
  ctx.r3.u64 = tracker;
  sub_820ADF30(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 26u);
  EXPECT_EQ(U8(tracker + kAnnouncement), 0);
}

TEST_F(TrackerTest, ContactsAreRecordedOnceWhileActiveAndRoomRemains) {
  auto record = [&](uint32_t entity) {
    ctx.r3.u64 = tracker;
    ctx.r4.u64 = entity;
    sub_820ADCA8(ctx, base());
  };
  record(0x1000);  // inactive: ignored
  EXPECT_EQ(U32(tracker + kContactCount), 0u);
  PlaceU8(tracker + kActive, 1);
  for (uint32_t e : {0x1000u, 0x2000u, 0x1000u, 0x2000u, 0x3000u}) record(e);
  EXPECT_EQ(U32(tracker + kContactCount), 3u);
  EXPECT_EQ(U32(tracker + kPending), 3u);
  EXPECT_EQ(U32(tracker + kContacts + 8), 0x3000u);
  for (uint32_t e = 4; e <= 70; ++e) record(e * 0x1000);
  EXPECT_EQ(U32(tracker + kContactCount), 64u);
  EXPECT_EQ(U32(tracker + kContacts + 4 * 63), 64u * 0x1000);
}

TEST_F(TrackerTest, GroupTallyCountsTheListByStateAndTheTableWithoutItself) {
  const uint32_t self = Alloc(20000);
  PlaceU8(tracker + kActive, 1);
  PlaceU32(tracker + kEntity, self);
  PlaceU8(self + 627, 3);
  // First list: states 1, 4, 5, 9 in group 3, one in group 2, a hole, and the entity itself.
  std::vector<uint32_t> list;
  for (uint32_t state : {1u, 4u, 5u, 9u}) {
    const uint32_t m = Alloc(20000);
    PlaceU8(m + 627, 3);
    PlaceU32(m + 19632, state);
    list.push_back(m);
  }
  const uint32_t stranger = Alloc(20000);
  PlaceU8(stranger + 627, 2);
  list.push_back(stranger);
  list.push_back(0);
  PlaceU32(self + 19632, 5);
  list.push_back(self);
  for (size_t k = 0; k < list.size(); ++k) PlaceU32(kTallyList + 4 * k, list[k]);
  PlaceU32(kTallyCount, static_cast<uint32_t>(list.size()));
  // Entity table: the entity itself, one of its group, one of another group, an empty slot.
  const uint32_t table[] = {self, list[0], stranger, 0};
  PlaceU32(kEntityCount, 4);
  GuestDouble entities(0x8223D0B0, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.s32 >= 0 && c.r4.s32 < 4 ? table[c.r4.s32] : 0);
  });
  ctx.r3.u64 = tracker;
  sub_820ADD18(ctx, base());
  EXPECT_EQ(U32(tracker + 836), 6u);  // 5 of the list, 1 of the table
  EXPECT_EQ(U32(tracker + 840), 2u);  // state 5, the entity itself included
  EXPECT_EQ(U32(tracker + 844), 2u);  // state 1, plus the table member
  EXPECT_EQ(U32(tracker + 848), 1u);
  EXPECT_EQ(U32(tracker + 852), 1u);
  ASSERT_EQ(entities.count(), 4u);
  EXPECT_EQ(entities.calls()[0].u32(3), 0x82AFE6E0u);
}

// The per-frame steps on one entity, run in the order the per-frame update runs them.
class TrackerStepsTest : public TrackerTest {
 protected:
  static constexpr float kDt = 0.5f;
  TrackerStepsTest()
      : dt_(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, kDt); }),
        support_(0x822457E0, [this](PPCContext& c, uint8_t*) { SetResult(c, supported ? 1 : 0); }),
        body_rates_(0x820A5C20, [this](PPCContext& c, uint8_t*) {
          for (int k = 0; k < 3; ++k) PlaceF32(c.r5.u32 + 4 * k, rates[k]);
        }) {
    entity = Alloc(4096);
    frame = Alloc(64);
    state = Alloc(13000);
    PlaceU32(entity + 516, frame);
    PlaceU32(entity + 2664, state);
    PlaceU32(tracker + kEntity, entity);
    PlaceU8(tracker + kActive, 1);
    PlaceVec3(kUpAxis, 0, 1, 0);
    PlaceF32(0x8200D098, -1.0f);      // lowest dot product
    PlaceF32(0x8200D55C, 57.29578f);  // radians to degrees
    PlaceF64(0x8200ED18, 1.0);        // normalising constants
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200F998, 30.0f);    // near the axis
    PlaceF32(0x8200FD00, 150.0f);   // far from it
    PlaceF32(0x8200F9A0, 0.7f);     // support angle
    PlaceF32(0x8202C4F0, 5.0f);     // episode end
    PlaceF32(0x8200F9B8, 1.5f);     // run speed
    PlaceF32(0x8200F990, 5.0f);     // run distance
    PlaceF32(0x8200D8B4, 0.8f);     // long unsupported time
    PlaceF32(0x82009594, 1000.0f);  // episode start speed
    PlaceF32(0x8200F9D8, 0.25f);    // sign timer
    PlaceF32(0x8200D560, 1.0f);     // a turn
    PlaceF32(0x8200FD0C, -1.0f);    // a turn the other way
    PlaceF32(0x8200FD08, 0.3f);     // turn margin
    PlaceF32(0x8200F984, 100.0f);   // roll tilts
    PlaceF32(0x8200FD04, 120.0f);
    PlaceF32(kRaceClock, 10.0f);
    LieInClass(1);
    MoveTo(0, 0, 0);
    PlaceVec3(entity + 176, 2.0f, 0, 0);  // fast enough for a run
  }
  // Frame rows that give an orientation class: 1 (Y up), 3 (Z up), 0 (no row decides).
  void LieInClass(int c) {
    const float y_up[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float z_up[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const float none[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const float* rows = c == 1 ? y_up : (c == 3 ? z_up : none);
    for (int i = 0; i < 12; ++i) PlaceF32(frame + 4 * i, rows[i]);
  }
  void MoveTo(float x, float y, float z) { PlaceVec3(frame + 48, x, y, z); }
  void Run(void (*step)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = tracker;
    step(ctx, base());
  }
  // One update in the caller's order.
  void Update() {
    ctx.r3.u64 = frame;
    sub_820ADF48(ctx, base());
    PlaceU32(tracker + kClass, ctx.r3.u32);
    Run(sub_820AEE20);
    Run(sub_820AEF78);
    Run(sub_820AE3F8);
    Run(sub_820AEB00);
    Run(sub_820AE2D8);
    Run(sub_820AED40);
    Run(sub_820AF060);
    if (U8(tracker + 445) != 0) Run(sub_820AF120);
    if (U8(tracker + kStop) != 0) {
      PlaceU8(tracker + kActive, 0);
      PlaceF32(tracker + 288, F32(kRaceClock));
    }
    for (uint32_t i = 0; i < 16; i += 4) PlaceU32(tracker + 320 + i, U32(frame + 48 + i));
  }
  uint32_t Kind(uint32_t slot) const { return U32(Slot(slot) + 4); }

  bool supported = true;
  float rates[3] = {0, 0, 0};
  uint32_t entity = 0, frame = 0, state = 0;

 private:
  GuestDouble dt_, support_, body_rates_;
};

TEST_F(TrackerStepsTest, OrientationClassComesFromTheFirstDecidingRow) {
  struct Case {
    float row16[3], row32[3], row0[3];
    uint32_t expected;
  } cases[] = {
      {{0, 2, 0}, {0, 0, 1}, {1, 0, 0}, 1},   // Y along the axis
      {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, 2},  // Y against it
      {{1, 0, 0}, {0, 3, 0}, {0, 0, 1}, 3},  {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 4},
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 5}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 6},
      {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0},  // no row decides
      {{0, 1, 1}, {0, 1, 0}, {0, 1, 0}, 3},  // 45 degrees does not decide; the next row does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PlaceVec3(frame + 16, c.row16[0], c.row16[1], c.row16[2]);
    PlaceVec3(frame + 32, c.row32[0], c.row32[1], c.row32[2]);
    PlaceVec3(frame + 0, c.row0[0], c.row0[1], c.row0[2]);
    ctx.r3.u64 = frame;
    sub_820ADF48(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.expected);
  }
}

TEST_F(TrackerStepsTest, RunInOneClassPostsThenExtendsAndAClassChangeRestartsIt) {
  // 3 units per update: the first update starts the episode, the run becomes active in the
  // second, passes 5 units in the third and posts, then grows in the fourth.
  for (int i = 0; i < 4; ++i) {
    MoveTo(3.0f * i, 0, 0);
    Update();
  }
  EXPECT_EQ(U32(tracker + kPushes), 1u);
  EXPECT_EQ(Kind(0), 15u);  // class 1
  EXPECT_FLOAT_EQ(F32(Slot(0) + 12), 9.0f);
  EXPECT_EQ(U32(tracker + kOpenRun), Slot(0));
  EXPECT_EQ(U32(tracker + kAnnounced), 15u);
  EXPECT_FLOAT_EQ(F32(tracker + 516 + 4), 9.0f);  // distance in class 1
  // Class 3 from here: the run restarts with this update's step and posts nothing.
  LieInClass(3);
  MoveTo(12, 0, 0);
  Update();
  EXPECT_EQ(U32(tracker + kPushes), 1u);
  EXPECT_FLOAT_EQ(F32(tracker + 504), 3.0f);
  EXPECT_FLOAT_EQ(F32(tracker + 516 + 12), 3.0f);
  EXPECT_FLOAT_EQ(F32(tracker + 512), 12.0f);
  EXPECT_EQ(U32(tracker + 544), 3u);
  // Moving on in class 3 posts its own kind.
  MoveTo(15, 0, 0);
  Update();
  EXPECT_EQ(U32(tracker + kPushes), 2u);
  EXPECT_EQ(Kind(1), 18u);
  EXPECT_FLOAT_EQ(F32(Slot(1) + 12), 6.0f);
}

TEST_F(TrackerStepsTest, RunsInClassZeroAccumulateWithoutEvents) {
  LieInClass(0);
  for (int i = 0; i < 5; ++i) {
    MoveTo(3.0f * i, 0, 0);
    Update();
  }
  EXPECT_EQ(U32(tracker + kPushes), 0u);
  EXPECT_FLOAT_EQ(F32(tracker + 516), 12.0f);
}

TEST_F(TrackerStepsTest, LongUnsupportedTimeIsPostedOnceAndThenRaised) {
  supported = false;
  PlaceVec3(entity + 176, 0, 0, 0);
  for (int i = 0; i < 4; ++i) Update();
  EXPECT_EQ(U32(tracker + kPushes), 1u);
  EXPECT_EQ(Kind(0), 25u);
  EXPECT_FLOAT_EQ(F32(Slot(0) + 12), 2.0f);
  EXPECT_EQ(U32(tracker + kOpenUnsupported), Slot(0));
  EXPECT_FLOAT_EQ(F32(tracker + 456), 2.0f);
  // Closed by another event, the next update finds it as the latest push and reopens it.
  PlaceU32(tracker + kOpenUnsupported, 0);
  Update();
  EXPECT_EQ(U32(tracker + kPushes), 1u);
  EXPECT_FLOAT_EQ(F32(Slot(0) + 12), 2.5f);
  // Once another event took the latest slot, a new one is posted.
  Push();
  PlaceU32(Slot(1) + 4, 14);
  PlaceU32(tracker + kOpenUnsupported, 0);
  Update();
  EXPECT_EQ(Kind(2), 25u);
  EXPECT_FLOAT_EQ(F32(Slot(2) + 12), 3.0f);
}

TEST_F(TrackerStepsTest, PendingContactsArePostedInTheOrderRecorded) {
  PlaceVec3(entity + 176, 0, 0, 0);
  Update();
  const uint32_t a = Alloc(4096), b = Alloc(4096), c = Alloc(4096);
  const uint32_t hard = Alloc(13000);
  PlaceU32(hard + 12928, 1);
  for (uint32_t e : {a, b, c}) PlaceU32(e + 2664, e == b ? hard : state);
  for (uint32_t e : {a, b, c}) {
    ctx.r3.u64 = tracker;
    ctx.r4.u64 = e;
    sub_820ADCA8(ctx, base());
  }
  PlaceF32(Slot(0) + 12, 7.5f);  // a contact event leaves the value word as it was
  Update();
  EXPECT_EQ(U32(tracker + kPending), 0u);
  const uint32_t subjects[] = {a, b, 0, c};
  const uint32_t kinds[] = {1, 1, 24, 1};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U32(Slot(i)), subjects[i]);
    EXPECT_EQ(Kind(i), kinds[i]);
    EXPECT_EQ(U32(Slot(i) + 8), 0u);
  }
  EXPECT_FLOAT_EQ(F32(Slot(0) + 12), 7.5f);
  EXPECT_EQ(U32(tracker + kAnnounced), 24u);
}

TEST_F(TrackerStepsTest, EpisodeStartPostsTheClassKindWhenFastAndAlwaysClearsItsSpeed) {
  PlaceF32(0x82009594, 2.0f);
  PlaceU32(0x8200FD10 + 4, 21);
  PlaceVec3(entity + 176, 0, -4.0f, 0);  // falling at 4
  struct Case {
    int orientation;
    uint32_t pushes;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    PlaceU8(tracker + 444, 0);
    PlaceF32(tracker + kEpisodeSpeed, 0);
    PlaceF32(tracker + 468, 0);
    PlaceU32(tracker + kPushes, 0);
    LieInClass(c.orientation);
    Update();
    EXPECT_EQ(U8(tracker + 445), 1);
    EXPECT_FLOAT_EQ(F32(tracker + 468), 4.0f);
    EXPECT_EQ(U32(tracker + 464), static_cast<uint32_t>(c.orientation));
    EXPECT_EQ(F32(tracker + kEpisodeSpeed), 0.0f);
    EXPECT_EQ(U32(tracker + kPushes), c.pushes);
    if (c.pushes == 1) {
      EXPECT_EQ(Kind(0), 21u);
      EXPECT_EQ(U32(tracker + kOpenUnsupported), 0u);
    }
  }
}

TEST_F(TrackerStepsTest, OneShotFlagsArePostedOnce) {
  PlaceVec3(entity + 176, 0, 0, 0);
  PlaceU8(state + 12893, 0x10);
  PlaceU8(state + 12894, 0x20);
  Update();
  Update();
  EXPECT_EQ(U32(tracker + kPushes), 2u);
  EXPECT_EQ(Kind(0), 27u);
  EXPECT_EQ(Kind(1), 26u);
}

// Turns about body axis 0: 2.5 turns in one direction, then the end of the rotation.
TEST_F(TrackerStepsTest, RotationCountsTurnsAndPostsWhenItEnds) {
  struct Case {
    const char* name;
    float direction, margin;
    bool contact_reset;
    uint32_t kind, count;
  } cases[] = {
      {"reversal", 1, 0.3f, false, 6, 2},
      {"reversal within the margin", 1, 0.6f, false, 6, 3},
      {"backwards", -1, 0.3f, false, 7, 2},
      {"pending contact", 1, 0.3f, true, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t fresh = Alloc(1024);
    tracker = fresh;
    PlaceU32(tracker + kEntity, entity);
    PlaceU8(tracker + kActive, 1);
    PlaceU32(0x8281E524, 0);  // the margin is taken from the game data on first use
    PlaceF32(0x8200FD08, c.margin);
    rates[0] = 5.0f * c.direction;  // 2.5 turns in one update
    Run(sub_820AE3F8);
    rates[0] = 1e-3f * c.direction;
    Run(sub_820AE3F8);  // 1.5 left
    Run(sub_820AE3F8);  // 0.5 left
    EXPECT_EQ(U32(tracker + 356), 2u);
    EXPECT_NEAR(std::fabs(F32(tracker + 396)), 0.501f, 1e-5f);
    EXPECT_EQ(U32(tracker + kPushes), 0u);
    if (c.contact_reset) {
      PlaceU32(tracker + kPending, 1);
    } else {
      rates[0] = -c.direction;
    }
    Run(sub_820AE3F8);
    ASSERT_EQ(U32(tracker + kPushes), 1u);
    EXPECT_EQ(Kind(0), c.kind);
    EXPECT_EQ(U32(Slot(0) + 8), c.count);
    EXPECT_EQ(U32(tracker + 368), c.count);
    EXPECT_EQ(U32(tracker + 380), c.count);
    EXPECT_EQ(U32(tracker + 440), c.direction < 0 ? c.count : 0u);
    EXPECT_EQ(U32(tracker + 356), 0u);
    EXPECT_EQ(U32(0x8281E524) & 1, 1u);
  }
}

TEST_F(TrackerStepsTest, TurnsAboutTheVerticalAxisPostByCount) {
  struct Case {
    float angle;  // turns in one update
    int orientation;
    uint32_t pushes, kind, count;
  } cases[] = {{3.2f, 0, 1, 5, 1}, {1.2f, 1, 1, 4, 0}, {1.2f, 2, 1, 3, 0}, {1.2f, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle + c.orientation);
    tracker = Alloc(1024);
    PlaceU32(tracker + kEntity, entity);
    PlaceU32(tracker + kClass, static_cast<uint32_t>(c.orientation));
    rates[2] = c.angle / kDt;
    Run(sub_820AE3F8);
    rates[2] = 1e-3f;
    for (int i = 0; i < 3; ++i) Run(sub_820AE3F8);
    rates[2] = -1.0f;
    Run(sub_820AE3F8);
    ASSERT_EQ(U32(tracker + kPushes), c.pushes);
    if (c.pushes == 1) {
      EXPECT_EQ(Kind(0), c.kind);
      EXPECT_EQ(U32(Slot(0) + 8), c.count);
    }
    EXPECT_EQ(U32(tracker + 356 + 8), 0u);
    EXPECT_EQ(F32(tracker + 396 + 8), -0.5f);  // the reversing step, from zero
  }
}

}  // namespace
