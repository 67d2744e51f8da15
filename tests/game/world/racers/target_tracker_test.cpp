// The target tracker's set-up, refresh and forced state changes.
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

constexpr float kMarker = -1.0f;

class TargetTrackerTest : public GuestTest {
 protected:
  TargetTrackerTest() {
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x82000B34, 1.5f);
    PlaceF32(0x8200D098, kMarker);
    PlaceF32(0x82AB6FA4, 100.0f);
    PlaceF32(0x8276F9D0, 4.0f);
    PlaceF32(0x8276F9F8, 6.0f);
    PlaceF32(0x8276F9B4, 2.0f);   // k1
    PlaceF32(0x8276F9B0, 10.0f);  // k2
    PlaceF32(0x8200ED80, 5.0f);
    tracker = Alloc(96);
    owner = Alloc(19200);
    target = Alloc(19200);
  }
  uint32_t tracker = 0, owner = 0, target = 0;
};

TEST_F(TargetTrackerTest, SetUpStartsWaitingWithoutATarget) {
  for (uint32_t i = 0; i < 96; i += 4) PlaceU32(tracker + i, 0xA5A5A5A5);
  const uint32_t answer = Call(ctx, base(), sub_820E40E8, tracker, owner).u32();
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(U32(tracker + 68), owner);
  EXPECT_EQ(U32(tracker + 72), 0u);
  EXPECT_EQ(U32(tracker), 5u);
  EXPECT_EQ(F32(tracker + 48), 100.0f);
  EXPECT_EQ(F32(tracker + 44), 104.0f);
  EXPECT_EQ(F32(tracker + 40), kMarker);
  EXPECT_EQ(F32(tracker + 16), 0.125f);
  EXPECT_EQ(F32(tracker + 56), 0.125f);
  EXPECT_EQ(U8(tracker + 64), 0);
  EXPECT_EQ(U8(tracker + 66), 0);
  EXPECT_EQ(U8(tracker + 35), 1);
  EXPECT_EQ(U8(tracker + 33), 0);
  EXPECT_EQ(U32(0x8276F8D8), 0xFD462907u);
  EXPECT_EQ(U32(0x8276F8DC), 0x02B9D6F8u);
  // A duration equal to the marker never expires.
  PlaceF32(0x8276F9D0, kMarker);
  Call(ctx, base(), sub_820E40E8, tracker, owner);
  EXPECT_EQ(F32(tracker + 44), kMarker);
}

TEST_F(TargetTrackerTest, RefreshMeasuresTheTarget) {
  PlaceU32(tracker + 68, owner);
  PlaceU32(tracker + 72, target);
  GuestDouble lateral(0x820C2428, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, owner);
    EXPECT_EQ(c.r4.u32, target);
    SetFloatResult(c, 3.5);
  });
  GuestDouble measure(0x820C2530, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 7.25); });
  GuestDouble test(0x820A6000, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, tracker);
    SetResult(c, 0x201);
  });
  GuestDouble side(0x820D6DE0, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadF32(b, tracker + 56), 3.5f);  // measured before the side-by-side test
    SetResult(c, 1);
  });
  Call(ctx, base(), sub_820D6F70, tracker);
  EXPECT_EQ(F32(tracker + 56), 3.5f);
  EXPECT_EQ(F32(tracker + 60), 7.25f);
  EXPECT_EQ(U8(tracker + 64), 1);
  EXPECT_EQ(U8(tracker + 66), 1);
}

TEST_F(TargetTrackerTest, ForcedChangesTurnAwayWaitOrKeepTheTarget) {
  struct Case {
    const char* name;
    uint32_t a, b;
    float weight;
    uint32_t mode;
    bool has_target;
    uint8_t target_out;
    uint32_t state;
    float expiry;
    bool keeps_target;
  };
  // d = 2 + 8 w: 4 at w = 0.25 (below 5), 6 at w = 0.5.
  const Case cases[] = {
      {"turn away", 1, 0, 0.25f, 0, true, 0, 6, 106.0f, false},
      {"keep: short wait", 0, 0, 0.25f, 0, true, 0, 2, 101.5f, true},
      {"keep: mode word", 0, 0, 0.5f, 1, true, 0, 2, 101.5f, true},
      {"wait: long wait", 0, 0, 0.5f, 0, true, 0, 5, 106.0f, false},
      {"wait: b set", 0, 1, 0.25f, 0, true, 0, 5, 104.0f, false},
      {"wait: no target", 0, 0, 0.25f, 0, false, 0, 5, 104.0f, false},
      {"wait: target out of play", 0, 0, 0.25f, 0, true, 1, 5, 104.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(tracker + 68, owner);
    PlaceU32(tracker + 72, c.has_target ? target : 0);
    PlaceU32(tracker, 3);
    PlaceF32(tracker + 52, 1.0f);
    PlaceU8(tracker + 32, 1);
    PlaceU8(tracker + 33, 1);
    PlaceU8(owner + 16049, 1);
    PlaceF32(owner + 18144, c.weight);
    PlaceU32(owner + 18256, c.mode);
    PlaceU8(target + 15219, c.target_out);
    int refreshes = 0;
    GuestDouble refresh(0x820D6F70, [&](PPCContext&, uint8_t*) { ++refreshes; });
    Call(ctx, base(), sub_820E46E0, tracker, c.a, c.b);
    EXPECT_EQ(U32(tracker), c.state);
    EXPECT_EQ(F32(tracker + 44), c.expiry);
    EXPECT_EQ(U32(tracker + 72), c.keeps_target ? target : 0u);
    EXPECT_EQ(refreshes, c.keeps_target ? 0 : 1);
    EXPECT_EQ(F32(tracker + 52), c.a ? -1.0f : 1.0f);
    EXPECT_EQ(U8(tracker + 33), c.keeps_target ? 1 : 0);
    EXPECT_EQ(U8(owner + 16049), c.state == 5 ? 0 : 1);
    EXPECT_EQ(U8(tracker + 32), c.state == 5 ? 0 : 1);
  }
}

}  // namespace

namespace {

constexpr uint32_t kPlayers = 0x82CE0030;
constexpr uint32_t kOpponents = 0x82CE9630;

// The owner is opponent record 0; the two player records are the candidates.
class TargetChoiceTest : public TargetTrackerTest {
 protected:
  TargetChoiceTest() {
    PlaceF32(0x8276F9AC, 0.5f);
    PlaceF32(0x8200F9F4, 100.0f);
    PlaceF32(0x82010DDC, 50.0f);
    PlaceF32(0x8276F9BC, 30.0f);
    PlaceF32(0x8276F9B8, 30.0f);
    PlaceF32(0x8276F9C0, 10.0f);
    PlaceF32(0x8200D550, 1.0f);
    owner_record = kOpponents;
    PlaceU32(tracker + 68, owner_record);
    PlaceF32(owner_record + 18144, 1.0f);
    PlaceU32(0x82CE000C, 2);
    PlaceU8(kPlayers + 15480, 0);
    PlaceU8(kPlayers + 19200 + 15480, 1);
    PlaceF32(owner_record + 15068, 7.0f);
    PlaceF32(owner_record + 15068 + 4, -7.0f);  // a tie: the later record wins
    speeds = Alloc(512);
  }
  uint32_t Choose(float crowd_measure = 99.0f) {
    GuestDouble lateral(0x820C2530, [](PPCContext& c, uint8_t*) { SetFloatResult(c, -4.0); });
    GuestDouble measure(0x820D0018, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 5.0); });
    GuestDouble speed(0x8223D0B0, [this](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, speeds + 188, 20.0f);
      SetResult(c, speeds);
    });
    GuestDouble refresh(0x820D6F70, [](PPCContext&, uint8_t*) {});
    for (uint32_t j = 1; j < 3; ++j) {
      PlaceU32(kOpponents + 18288 * j + 15992, kPlayers + 19200);
      PlaceF32(kOpponents + 18288 * j + 15980, crowd_measure);
    }
    PlaceU32(0x82CE0010, 3);
    return Call(ctx, base(), sub_820E41E8, tracker).u32();
  }
  uint32_t owner_record = 0, speeds = 0;
};

TEST_F(TargetChoiceTest, TheNearestFreePlayerIsChosenUnlessCrowded) {
  EXPECT_EQ(Choose(), 1u);
  EXPECT_EQ(U32(tracker + 72), kPlayers + 19200);
  // Two opponents already chase it more closely (measure 3 below the owner's 4).
  EXPECT_EQ(Choose(3.0f), 0u);
  EXPECT_EQ(U32(tracker + 72), 0u);
  // One player only: player 0, refused when the owner is that player.
  PlaceU32(0x82CE000C, 1);
  EXPECT_EQ(Choose(), 1u);
  EXPECT_EQ(U32(tracker + 72), kPlayers);
  PlaceU32(tracker + 68, kPlayers);
  EXPECT_EQ(Choose(), 0u);
}

}  // namespace
