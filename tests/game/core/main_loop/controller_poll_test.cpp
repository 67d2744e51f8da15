// Pad polling, the controller steps, pause handling and the relaunch request.
#include <gtest/gtest.h>

#include "game/core/main_game_object.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t M = G + 0x90;

class ControllerTest : public GuestTest {};

TEST_F(ControllerTest, PollingAttachesToConnectedPortsAndDetachesFromLostOnes) {
  // Pad i attached to (port) attached[i]; port i in state[i].
  const int32_t attached[4] = {-1, 1, -1, 3};
  const uint32_t state[4] = {2, 0, 1, 2};
  GuestDouble read(0x8236AAD8);
  GuestDouble port_of(0x823608F8, [&](PPCContext& c, uint8_t*) {
    const uint32_t i = (c.r3.u32 - (M + 120)) / 220;
    c.r3.s64 = attached[i];
  });
  GuestDouble state_of(0x82360BF8, [&](PPCContext& c, uint8_t*) { c.r3.u64 = state[c.r4.u32]; });
  GuestDouble attach(0x82360C78);
  GuestDouble detach(0x82360D08);
  GuestDouble vibration(0x821145B8);
  GuestDouble activity(
      0x8210B630, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == M + 1000 + 360 ? 1 : 0; });
  PlaceF32(G + 128, 42.5f);
  ctx.r3.u64 = M;
  sub_8211A280(ctx, base());
  EXPECT_EQ(read.count(), 1u);
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(attach.calls()[0].u32(3), M);
  EXPECT_EQ(attach.calls()[0].u32(4), M + 120);
  EXPECT_EQ(attach.calls()[0].u32(5), 0u);
  ASSERT_EQ(detach.count(), 1u);
  EXPECT_EQ(detach.calls()[0].u32(4), M + 120 + 220);
  EXPECT_EQ(detach.calls()[0].u32(5), 1u) << "detached from the port it was attached to";
  EXPECT_EQ(vibration.count(), 1u);
  EXPECT_EQ(activity.count(), 4u);
  EXPECT_EQ(F32(M + 1000 + 360 + 356), 42.5f);
  EXPECT_EQ(F32(M + 1000 + 356), 0.0f);
}

TEST_F(ControllerTest, InputStepGivesEachControllerItsOwnFrameStep) {
  double step = 0;
  GuestDouble time(0x8210B3C8, [&](PPCContext& c, uint8_t*) { c.f1.f64 = step += 0.25; });
  GuestDouble advance(0x821117C8);
  ctx.r3.u64 = M;
  sub_8211A318(ctx, base());
  ASSERT_EQ(advance.count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(time.calls()[i].u32(3), G + 0x5C);
    EXPECT_EQ(advance.calls()[i].u32(3), M + 1000 + 360 * i + 12);
    EXPECT_EQ(advance.calls()[i].u32(5), M + 1000 + 360 * i);
    EXPECT_EQ(advance.calls()[i].f[1], 0.25 * (i + 1));
  }
}

TEST_F(ControllerTest, ResetStepEndsASuspensionAndRearmsVibration) {
  for (uint8_t suspended : {0, 1}) {
    GuestDouble suspend(0x82114700);
    GuestDouble vibration(0x821145B8);
    PlaceU8(M + 2508, suspended);
    PlaceU8(M + 2509, 0);
    PlaceU8(M + 2510, 0);
    ctx.r3.u64 = M;
    sub_82115650(ctx, base());
    EXPECT_EQ(suspend.count(), suspended ? 1u : 0u);
    if (suspended) {
      EXPECT_EQ(suspend.calls()[0].u32(4), 0u);
    }
    EXPECT_EQ(U8(M + 2509), 1);
    EXPECT_EQ(U8(M + 2510), 1);
    EXPECT_EQ(vibration.count(), 1u);
  }
}

class PauseTest : public GuestTest {
 protected:
  PauseTest() {
    PlaceU8(main_game::kModeFlagRecord, 1);
    device = Alloc(0x200);
    PlaceU32(0x826971C4, device);
    PlaceU32(device + 0x1DC, 0x82500100);
    for (uint32_t off : {0x73F64u, 0x73F68u, 0x73F6Cu}) PlaceU32(G + off, 0xFFFFFFFF);
    record = Alloc(16);
    music = Alloc(0xB4D0);
    PlaceU32(G + 0x7A538, record);
    PlaceU32(record + 8, music);
  }
  void Run() {
    order.names.clear();
    ctx.r3.u64 = G;
    sub_821152D0(ctx, base());
  }
  int32_t S(uint32_t off) const { return static_cast<int32_t>(U32(G + off)); }

  CallOrder order;
  GuestDouble overlay{0x82500100, order.Recorder("overlay")};
  GuestDouble clock_stop{0x82370CC0, order.Recorder("clock stop")};
  GuestDouble clock_go{0x82370C88, order.Recorder("clock go")};
  GuestDouble music_pause{0x822AE9B8, order.Recorder("music pause")};
  GuestDouble music_resume{0x822AE9F0, order.Recorder("music resume")};
  GuestDouble vibration{0x82114700, order.Recorder("vibration")};
  uint32_t device = 0, record = 0, music = 0;
};

TEST_F(PauseTest, PauseThenResumeByTheSamePlayer) {
  PlaceU32(G + 0x73F68, 1);
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"clock stop", "music pause", "vibration"}));
  EXPECT_EQ(S(0x73F64), 1);
  EXPECT_EQ(S(0x73F68), -1);
  EXPECT_EQ(clock_stop.calls()[0].u32(3), main_game::kRaceWorldBlock);
  EXPECT_EQ(vibration.calls()[0].u32(4), 1u);

  PlaceU32(G + 0x73F6C, 0);  // another player: dropped
  Run();
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(S(0x73F64), 1);
  EXPECT_EQ(S(0x73F6C), -1);

  PlaceU32(G + 0x73F6C, 1);
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"music resume", "vibration", "clock go"}));
  EXPECT_EQ(S(0x73F64), -1);
}

TEST_F(PauseTest, ResumeKeepsTheMusicPausedWhenItsRecordSaysSo) {
  for (int variant = 0; variant < 2; ++variant) {
    PlaceU32(G + 0x73F64, 0);
    PlaceU32(G + 0x73F6C, 0);
    PlaceU32(record + 8, variant == 0 ? 0 : music);
    PlaceU8(music + 0xB4C0, 1);
    Run();
    EXPECT_EQ(order.names, (std::vector<std::string>{"vibration", "clock go"}));
  }
}

TEST_F(PauseTest, RequestsWaitWhileTheFirstModeFlagIsClear) {
  PlaceU8(main_game::kModeFlagRecord, 0);
  PlaceU32(G + 0x73F68, 1);
  PlaceU8(G + 0x73F77, 1);
  Run();
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(S(0x73F68), 1);
  EXPECT_EQ(U8(G + 0x73F78), 0);
}

TEST_F(PauseTest, OverlayChangeIsReportedToTheGraphicsDeviceOnce) {
  struct Case {
    uint8_t wanted, reported;
    bool first_mode_current;
    int reports;
    uint32_t arg;
  } cases[] = {{1, 0, false, 1, 2}, {0, 1, false, 1, 1}, {1, 1, false, 0, 0}, {1, 1, true, 1, 1}};
  for (const Case& c : cases) {
    PlaceU8(G + 0x73F77, c.wanted);
    PlaceU8(G + 0x73F78, c.reported);
    PlaceU32(G + 0x73F58, c.first_mode_current ? G + 0x360B8 : 0);
    const size_t before = overlay.count();
    Run();
    ASSERT_EQ(overlay.count() - before, static_cast<size_t>(c.reports));
    if (c.reports) {
      EXPECT_EQ(overlay.calls().back().u32(3), device);
      EXPECT_EQ(overlay.calls().back().u32(4), c.arg);
    }
  }
}

TEST_F(ControllerTest, RelaunchShowsThePopupOnceAndQuitsWhenConfirmed) {
  const uint32_t n = G + 0x738A0;
  GuestDouble popup(0x821149C0);
  GuestDouble launch_data(0x82114230);
  struct Step {
    uint8_t ui_shown, confirmed;
    uint64_t result;
  } steps[] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 1}};
  for (const Step& s : steps) {
    PlaceU8(n + 0xDE, s.ui_shown);
    PlaceU8(n + 0xE1, s.confirmed);
    ctx.r3.u64 = n;
    sub_8211A6B8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, s.result);
  }
  EXPECT_EQ(popup.count(), 1u);
  EXPECT_EQ(popup.calls()[0].u32(3), n);
  ASSERT_EQ(launch_data.count(), 1u);
  EXPECT_EQ(launch_data.calls()[0].u32(3), G);
  EXPECT_EQ(U8(G + 0x73F60), 1);
}

}  // namespace
