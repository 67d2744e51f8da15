// The car showcase controller's timed sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kC = kRecord + 1608;
constexpr uint32_t kCars = 0x82B67690;

class CarShowcaseTest : public GuestTest {
 protected:
  CarShowcaseTest() {
    PlaceF32(0x82000B30, 0.0f);
    const float timeouts[] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f};
    const uint32_t at[] = {0x820063D4, 0x82000B34, 0x82009594, 0x8202C4D4, 0x8200F9A4};
    for (int i = 0; i < 5; ++i) PlaceF32(at[i], timeouts[i]);
    PlaceF32(0x8200ED80, 0.75f);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(0x82CC80C0, 1);
    PlaceU32(0x82CE0010, 3);
    PlaceU32(0x82CC80C4, 3);
    PlaceU32(kRecord + 11900, 12);
    PlaceU32(kRecord + 11904, 2);
    SetBlending(false);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t route = Alloc(16384);
      PlaceU32(kCars + 14720 * k + 6912, route);
      showable[k] = route + 15456;
      PlaceU8(showable[k], 1);
    }
  }
  void SetBlending(bool on) { rex::StoreU64(base(), kRecord + 11856, on ? uint64_t{1} << 23 : 0); }
  void Send(uint32_t code, uint32_t event = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kC;
    ctx.r4.u64 = code;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = 0x4444;
    sub_8231B828(ctx, base());
  }
  uint32_t State() const { return U32(kC + 24); }

  uint32_t showable[3] = {};
  float step = 0.25f;
  CallOrder order;
  GuestDouble frame_step{0x8210B3C8, [this](PPCContext& c, uint8_t*) { SetFloatResult(c, step); }};
  GuestDouble shot{0x82312B58, order.Recorder("shot")};
  GuestDouble notify{0x822EE320, order.Recorder("notify")};
  GuestDouble blend{0x822F7448, order.Recorder("blend")};
  GuestDouble switch_controller{0x820A38E8, order.Recorder("switch")};
};

TEST_F(CarShowcaseTest, ShowsThreeCarsBlendsBackAndHandsOver) {
  Send(3);
  EXPECT_EQ(U32(kC + 48), 0x82B552D0u);
  std::vector<uint32_t> states;
  for (int frame = 0; frame < 40 && State() != 7; ++frame) {
    Send(4);
    states.push_back(State());
  }
  // Every time-out counts from the enter message, in steps of 0.25.
  EXPECT_EQ(order.names, (std::vector<std::string>{"shot", "notify", "shot", "notify", "shot",
                                                   "notify", "blend"}));
  EXPECT_EQ(shot.calls()[0].u32(4), kCars);
  EXPECT_EQ(shot.calls()[1].u32(4), kCars + 14720);
  EXPECT_EQ(shot.calls()[2].u32(4), kCars + 2 * 14720);
  EXPECT_EQ(U8(0x828BA585), 1);
  EXPECT_EQ(blend.calls()[0].u32(3), kRecord + 7920);
  EXPECT_EQ(blend.calls()[0].u32(4), 2u);
  EXPECT_EQ(blend.calls()[0].u32(5), 12u);
  EXPECT_EQ(blend.calls()[0].f[1], 0.75);
  EXPECT_EQ(frame_step.calls()[0].u32(3), 0x828465E0u + 92);
  Send(4);
  Send(4);
  EXPECT_EQ(switch_controller.count(), 2u) << "state 7 switches every frame";
  EXPECT_EQ(switch_controller.calls()[0].arg(4), 0xAC61A9EFC4C57F1Eull);
  EXPECT_EQ(switch_controller.calls()[0].u32(5), 0u);
}

TEST_F(CarShowcaseTest, NoCarsToShowSwitchesAtOnce) {
  PlaceU32(0x82CE0010, 0);
  Send(3);
  step = 1.0f;
  Send(4);  // the timer starts at 0
  Send(4);  // state 0 times out
  Send(4);  // state 1: count 0 goes to 7
  EXPECT_EQ(State(), 7u);
  Send(4);
  EXPECT_EQ(order.names, (std::vector<std::string>{"switch"}));
}

TEST_F(CarShowcaseTest, UnshowableCarsAdvanceOnEntry) {
  for (uint32_t a : showable) PlaceU8(a, 0);
  Send(3);
  step = 0.75f;
  Send(4);
  Send(4);
  ASSERT_EQ(State(), 1u);
  std::vector<uint32_t> states;
  for (int i = 0; i < 3; ++i) {
    Send(4);
    states.push_back(State());
  }
  EXPECT_EQ(states, (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_EQ(shot.count(), 0u);
}

TEST_F(CarShowcaseTest, TimeOutsWaitForTheBlendAndEvent10SkipsToTheEnd) {
  Send(3);
  step = 10.0f;
  Send(4);
  Send(4);
  ASSERT_EQ(State(), 1u);
  SetBlending(true);
  Send(4);  // entry shows car 0; the blend holds the time-out
  Send(4);
  EXPECT_EQ(State(), 1u);
  SetBlending(false);
  Send(4);
  EXPECT_EQ(State(), 2u);
  Send(5, 10);
  EXPECT_EQ(State(), 5u);
  Send(4);
  EXPECT_EQ(blend.count(), 1u);
  Send(5, 20);
  EXPECT_EQ(switch_controller.calls().back().arg(4), 0xBA38E63A96099FBFull);
  EXPECT_EQ(switch_controller.calls().back().u32(5), 0x4444u);
}

}  // namespace
