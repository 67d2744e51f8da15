// Methods of the camera modes: tour activation, the hold mode and mode 1's events.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;
constexpr uint32_t kController = kRecord + 304;
constexpr uint32_t kMode1 = kController + 176;
constexpr uint32_t kMode2 = kController + 368;
constexpr uint32_t kMode3 = kController + 408;
constexpr uint32_t kHoldMode = kController + 128;  // the hold mode's methods on mode 0 here
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kLeaveSlot = 0x82400010;
constexpr uint32_t kActivateSlot = 0x82400000;

class ModeMethodsTest : public GuestTest {
 protected:
  ModeMethodsTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceU32(kController, 0x82CDC280 + 5440);
    PlaceU32(kController + 532, 1);
    const uint32_t table = Alloc(16);
    for (uint32_t m : {128u, 176u, 368u, 408u}) {
      PlaceU32(kController + m, table);
      PlaceU32(kController + m + 8, kController);
    }
    PlaceU32(table, kActivateSlot);
    PlaceU32(table + 4, kLeaveSlot);
  }
  GuestDouble leave{kLeaveSlot};
  GuestDouble activate{kActivateSlot};
};

TEST_F(ModeMethodsTest, TourActivationMarksTheQueryRecordAndChoosesItsPoint) {
  PlaceF32(0x82AB6FA4, 12.5f);
  PlaceU32(0x82CDEFD0 + 704, 0x33);
  PlaceU8(0x82AFE00D, 9);
  GuestDouble best(0x822EB738, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CDD900); });
  ctx.r3.u64 = kMode3;
  sub_82315118(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(F32(kMode3 + 12), 12.5f);
  EXPECT_EQ(U32(kMode3 + 56), 0x33u);
  EXPECT_EQ(U32(0x82CDEFD0 + 704), 1u);
  EXPECT_EQ(U8(0x82AFE00D), 0);
  EXPECT_EQ(best.calls()[0].u32(3), 0x82CDC280u + 5440);
  EXPECT_EQ(best.calls()[0].u32(4), kController);
  EXPECT_EQ(U32(kMode3 + 40), 0x82CDD900u);
  EXPECT_EQ(U32(kMode3 + 20), 0u);
  EXPECT_EQ(U8(kMode3 + 28), 1);
}

TEST_F(ModeMethodsTest, HoldModeTimerAndHandBack) {
  GuestDouble request(0x822EBF40);
  PlaceU32(0x82AB6F9C, 7);  // 7 - 5 = 2: raised to 5
  PlaceU32(kHoldMode + 20, 2);
  PlaceU8(kHoldMode + 28, 1);
  PlaceF32(kHoldMode + 4, 9.0f);
  auto frame = [&](double dt) {
    ctx.r3.u64 = kHoldMode;
    ctx.f1.f64 = dt;
    sub_82315480(ctx, base());
  };
  frame(0.75);  // entry: the timer restarts, and still grows this frame
  EXPECT_EQ(F32(kHoldMode + 4), 0.75f);
  EXPECT_EQ(request.calls()[0].u32(4), 5u);
  frame(0.25);  // 0.75 is not above 1
  EXPECT_EQ(F32(kHoldMode + 4), 1.0f);
  frame(0.25);  // exactly 1: not yet
  EXPECT_EQ(leave.count(), 0u);
  frame(0.25);
  ASSERT_EQ(leave.count(), 1u);
  EXPECT_EQ(U32(kController + 540), kController + 128);
  EXPECT_EQ(activate.calls().back().u32(3), kController + 128);
  EXPECT_EQ(F32(kHoldMode + 4), 1.5f);
  PlaceU32(0x82AB6F9C, 20);
  frame(0.25);
  EXPECT_EQ(request.calls().back().u32(4), 15u);
  PlaceU32(kHoldMode + 20, 3);
  frame(0.25);
  EXPECT_EQ(F32(kHoldMode + 4), 2.0f) << "any state: the timer grows";
}

TEST_F(ModeMethodsTest, HoldModeStateOneAsksForTheHoldWhenAllowed) {
  const uint32_t holder = Alloc(16), session = Alloc(16), table = Alloc(512), y = Alloc(64);
  PlaceU32(0x828BA538, holder);
  PlaceU32(holder + 4, session);
  PlaceU32(session, table);
  PlaceU32(table + 432, 0x82400020);
  GuestDouble slot108(0x82400020, [y](PPCContext& c, uint8_t*) { SetResult(c, y); });
  GuestDouble set_word(0x82363CE0);
  struct Case {
    uint8_t y56, locked, wanted;
    bool asks;
  } cases[] = {{0, 0, 1, true}, {1, 0, 1, false}, {0, 1, 1, false}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    PlaceU32(kHoldMode + 20, 1);
    PlaceU8(y + 56, c.y56);
    PlaceU8(0x82AB6FB1, c.locked);
    PlaceU8(0x82AB6FB0, c.wanted);
    const size_t before = set_word.count();
    ctx.r3.u64 = kHoldMode;
    ctx.f1.f64 = 0.5;
    sub_82315480(ctx, base());
    ASSERT_EQ(set_word.count() - before, c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(set_word.calls().back().u32(4), 95u);
    }
  }
}

TEST_F(ModeMethodsTest, HoldModeEventTogglesItsStatesOnlyForEvent1) {
  GuestDouble feed(0x82308620);
  const uint32_t value = Alloc(16);
  PlaceF32(value, 0.375f);
  for (uint32_t code : {0u, 2u, 8u}) {
    ctx.r3.u64 = kHoldMode;
    ctx.r4.u64 = code;
    ctx.r5.u64 = value;
    sub_823155E8(ctx, base());
  }
  EXPECT_EQ(feed.count(), 0u);
  PlaceU32(kHoldMode + 20, 1);
  for (uint32_t expected : {2u, 1u, 2u}) {
    ctx.r3.u64 = kHoldMode;
    ctx.r4.u64 = 1;
    ctx.r5.u64 = value;
    sub_823155E8(ctx, base());
    EXPECT_EQ(U32(kHoldMode + 20), expected);
    EXPECT_EQ(U8(kHoldMode + 28), 1);
  }
  EXPECT_EQ(feed.calls()[0].u32(3), kRecord + 6944);
  EXPECT_EQ(feed.calls()[0].f[1], 0.375);
}

TEST_F(ModeMethodsTest, Mode1EventsHandOverAndRememberAddress) {
  ctx.r3.u64 = kMode1;
  ctx.r4.u64 = 13;
  ctx.r5.u64 = 0x82555550;
  sub_82315CC8(ctx, base());
  EXPECT_EQ(U32(kMode1 + 152), 0x82555550u);
  EXPECT_EQ(U8(kMode1 + 177), 1);
  ctx.r3.u64 = kMode1;
  ctx.r4.u64 = 5;
  sub_82315CC8(ctx, base());
  EXPECT_EQ(leave.calls()[0].u32(3), kMode1);
  EXPECT_EQ(U32(kController + 540), kMode2);
  EXPECT_EQ(activate.calls()[0].u32(3), kMode2);
  EXPECT_EQ(activate.calls()[0].u32(4), 0u);
}

TEST_F(ModeMethodsTest, Mode1RaceObjectPassingTheLookAtPoint) {
  PlaceF32(0x82045360, 400.0f);  // near B: within 20
  PlaceF32(0x82044D98, 100.0f);  // near A: within 10
  PlaceF32(0x8200FD34, 0.5f);
  PlaceF32(0x82009594, 2.0f);
  PlaceF32(0x820443B8, 16.0f);
  PlaceF32(0x8200ED28, 4.0f);
  PlaceF32(0x8204436C, 8.0f);
  const uint32_t object = Alloc(1024), body = Alloc(64), b = Alloc(16);
  PlaceU32(object + 516, body);
  PlaceVec3(kMode1 + 64, 0, 0, 0);  // A
  PlaceU32(kMode1 + 156, b);
  PlaceVec3(b, 0, 0, 0);
  struct Case {
    const char* what;
    uint32_t state;
    float px;
    float scale;  // behaviour 7's +188 before
    float scale_after;
    float pull_after;  // behaviour 7's +248, from 1
    uint64_t result;
  } cases[] = {
      {"not state 7", 6, 3, 3, 3, 1, 0xDB},
      {"far from B", 7, 25, 3, 3, 1, 0},
      {"far from A", 7, 12, 3, 3, 1, 0},
      {"within the window", 7, 3, 3, 6, 1, 1},
      {"too near: pulled", 7, 1, -3, -1.5f, 1 + 8.0f / 1, 0},
      {"between window and A's limit", 7, 8, 3, 6, 1 + 8.0f / 64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kRecord + 11904, c.state);
    PlaceVec3(body + 48, c.px, 0, 0);
    PlaceF32(kRecord + 4956, c.scale);
    PlaceF32(kRecord + 5016, 1);
    ctx.r3.u64 = kMode1;
    ctx.r4.u64 = 8;
    ctx.r5.u64 = object;
    sub_82315CC8(ctx, base());
    if (c.result != 0xDB) {
      EXPECT_EQ(ctx.r3.u64, c.result);
    }
    EXPECT_EQ(F32(kRecord + 4956), c.scale_after);
    EXPECT_EQ(F32(kRecord + 5016), c.pull_after);
  }
}

}  // namespace
