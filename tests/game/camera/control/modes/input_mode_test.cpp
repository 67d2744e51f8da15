// The input-driven camera mode.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kController = kRecord + 304;
constexpr uint32_t kMode = kController + 128;
constexpr uint32_t kSteered = kRecord + 7104 + 132;
constexpr uint32_t kCar = 0x82B552D0;

class InputModeTest : public GuestTest {
 protected:
  InputModeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8204449C, 0.25f);
    PlaceF32(0x8200ED80, 0.2f);
    PlaceF32(0x8200F984, 3.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceU32(0x82AB6F9C, 2);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController + 532, 0);
    PlaceU32(0x82CC80C0, 1);
    PlaceU8(kCar + 604, 0);
    PlaceU8(0x82846FF9, 1);
    PlaceU8(0x82AB6FB1, 0);
    PlaceU8(0x82AB6FB0, 1);
    PlaceU8(0x82D12F7B, 0);
    const uint32_t table = Alloc(16);
    PlaceU32(kMode, table);
    PlaceU32(kController + 176, table);
    PlaceU32(table, 0x82400000);
    PlaceU32(table + 4, 0x82400010);
  }
  void Update(uint32_t state, float timer, uint8_t entered = 0, double dt = 0.5) {
    PlaceU32(kMode + 20, state);
    PlaceF32(kMode + 4, timer);
    PlaceU8(kMode + 28, entered);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kMode;
    ctx.f1.f64 = dt;
    sub_82314DF0(ctx, base());
  }
  GuestDouble choose{0x82302B98};
  GuestDouble request{0x82363CE0};
  GuestDouble turn{0x822DBD28};
  GuestDouble axis1{0x8210B7A8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); }};
  GuestDouble axis2{0x8210B840, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
  GuestDouble activate{0x82400000};
  GuestDouble leave{0x82400010};
};

TEST_F(InputModeTest, StateZeroOnlyAdvancesTheTimer) {
  Update(0, 1.0f);
  EXPECT_EQ(F32(kMode + 4), 1.5f);
  EXPECT_EQ(request.count() + turn.count() + leave.count(), 0u);
  EXPECT_EQ(static_cast<int8_t>(choose.calls()[0].u32(4)), 0);
}

TEST_F(InputModeTest, TheCarAsksForTheHandBackInAnyState) {
  PlaceU8(kCar + 604, 1);
  Update(3, 9.0f, 1);
  ASSERT_EQ(leave.count(), 1u);
  EXPECT_EQ(U32(kController + 540), kController + 176);
  EXPECT_EQ(activate.calls()[0].u32(4), 0u);
  EXPECT_EQ(F32(kMode + 4), 0.0f) << "the reset timer is not advanced";
}

TEST_F(InputModeTest, IdleRelaxesTowardsTheRestValueThenHandsBack) {
  // The idle hand-back time is also the rest value: 2 here.
  PlaceF32(0x820063D4, 2.0f);
  PlaceF64(0x8200ED20, 2.0);
  struct Case {
    float timer;
    float v, v_after;
    bool hands_back;
  } cases[] = {{1.0f, 2.4f, 2.4f, false},    // exactly the delay: not yet relaxing
               {1.2f, 2.4f, 2.275f, false},  // 0.25 * 0.5 down
               {1.2f, 2.1f, 2.0f, false},    // lands on the rest value
               {1.2f, 1.0f, 1.125f, false}, {1.2f, 1.95f, 2.0f, false}, {2.5f, 2.4f, 2.4f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    PlaceF32(kSteered, c.v);
    const size_t before = leave.count(), requests = request.count();
    Update(1, c.timer);
    EXPECT_EQ(leave.count() - before, c.hands_back ? 1u : 0u);
    EXPECT_EQ(F32(kSteered), c.v_after);
    EXPECT_EQ(request.count() - requests, c.hands_back ? 0u : 1u);
  }
}

TEST_F(InputModeTest, TriggerAsksForTheStateImageWhenAllowed) {
  Update(2, 0.0f);
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.calls()[0].u32(4), 3u);
  PlaceU8(0x82AB6FB0, 0);
  Update(2, 0.0f);
  EXPECT_EQ(request.count(), 1u);
}

TEST_F(InputModeTest, AxisInputSteersWithinTheBounds) {
  struct Case {
    uint8_t stopped;
    float v, v_after;
    double turn;
  } cases[] = {
      {0, 0.5f, 0.25f, 0.5 * 1.0 * 3.0},  // g = 2 * 0.5; move -(0.25 * 1)
      {0, 0.1f, 0.0f, 1.5},               // below zero
      {1, 1.2f, 1.0f, 0.0},               // stopped: only clamped
      {1, 0.75f, 0.75f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    PlaceU8(0x82D12F7B, c.stopped);
    PlaceF32(kSteered, c.v);
    Update(3, 0.3f);
    EXPECT_EQ(turn.calls().back().u32(3), kRecord + 7104);
    EXPECT_EQ(turn.calls().back().f[1], c.turn);
    EXPECT_EQ(F32(kSteered), c.v_after);
    EXPECT_EQ(request.calls().back().u32(4), 1u);
  }
  EXPECT_EQ(axis1.calls()[0].u32(3), 0x82846A58u + 360);
  const size_t turns = turn.count();
  Update(3, 0.2f);  // exactly the delay: no steering, still the request
  EXPECT_EQ(turn.count(), turns);
}

}  // namespace
