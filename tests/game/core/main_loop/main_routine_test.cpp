// The game's main routine: float mode, initialisation, start-up under the loading screen, the
// frame loop until the quit byte, shutdown and relaunch.
#include <gtest/gtest.h>

#include "game/core/main_game_object.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t kQuit = G + 0x73F60;
constexpr uint32_t kLoadingLevel = 0x8200D098;

class MainRoutineTest : public GuestTest {
 protected:
  // The start-up step reports done on call `startup_done_at` (1-based); the frame body sets the
  // quit byte on frame `quit_at` (0 = the quit byte is set before the loop).
  void Run(int startup_done_at, int quit_at) {
    GuestDouble fp(0x8259BC88, order.Recorder("controlfp"));
    GuestDouble init(0x8211A9F0, order.Recorder("init", [&](PPCContext&, uint8_t*) {
      if (quit_at == 0) PlaceU8(kQuit, 1);
    }));
    int startups = 0;
    GuestDouble startup(0x8211B168, order.Recorder("startup", [&](PPCContext& c, uint8_t*) {
      c.r3.u64 = ++startups >= startup_done_at ? 0x100 | 1 : 0x100;  // only the low byte counts
    }));
    // A change of the loading-screen constant during the loop is not seen.
    GuestDouble draw(0x82181AB8, order.Recorder("draw", [&](PPCContext&, uint8_t*) {
      PlaceF32(kLoadingLevel, 99.0f);
    }));
    GuestDouble present(0x821508A0, order.Recorder("present"));
    int frames_run = 0;
    GuestDouble frame(0x8211FA28, order.Recorder("frame", [&](PPCContext&, uint8_t*) {
      if (++frames_run == quit_at) PlaceU8(kQuit, 1);
    }));
    GuestDouble down1(0x8210EA20, order.Recorder("shutdown1"));
    GuestDouble down2(0x8210EB58, order.Recorder("shutdown2"));
    GuestDouble launch(0x825AE3F8, order.Recorder("launch"));
    sub_820A3AF0(ctx, base());
    fp_calls = fp.calls();
    draw_calls = draw.calls();
    present_calls = present.calls();
    launch_calls = launch.calls();
    for (const auto* d : {&init, &startup, &frame, &down1, &down2})
      for (const auto& call : d->calls()) EXPECT_EQ(call.u32(3), G);
  }

  CallOrder order;
  std::vector<morvane::test::GuestCall> fp_calls, draw_calls, present_calls, launch_calls;
};

TEST_F(MainRoutineTest, StartupDoneAtOnceGoesStraightToTheFrameLoop) {
  PlaceF32(kLoadingLevel, 0.5f);
  Run(1, 2);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"controlfp", "controlfp", "init", "startup", "frame", "frame",
                                      "shutdown1", "shutdown2", "launch"}));
  ASSERT_EQ(fp_calls.size(), 2u);
  EXPECT_EQ(fp_calls[0].u32(3), 0x00020000u);
  EXPECT_EQ(fp_calls[0].u32(4), 0x00030000u);
  EXPECT_EQ(fp_calls[1].u32(3), 0x01000000u);
  EXPECT_EQ(fp_calls[1].u32(4), 0x03000000u);
  ASSERT_EQ(launch_calls.size(), 1u);
  EXPECT_EQ(launch_calls[0].u32(3), 0x8200D08Cu);
  EXPECT_EQ(launch_calls[0].u32(4), 0u);
}

TEST_F(MainRoutineTest, StartupRepeatsUnderTheLoadingScreenWithTheLevelReadOnce) {
  PlaceF32(kLoadingLevel, 0.75f);
  Run(3, 1);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"controlfp", "controlfp", "init", "startup", "draw",
                                      "present", "startup", "draw", "present", "startup", "frame",
                                      "shutdown1", "shutdown2", "launch"}));
  ASSERT_EQ(draw_calls.size(), 2u);
  for (const auto& c : draw_calls) {
    EXPECT_EQ(c.u32(3), main_game::kFrameRenderer);
    EXPECT_EQ(c.f[1], 0.75);
  }
  for (const auto& c : present_calls) EXPECT_EQ(c.u32(3), main_game::kFrameRenderer);
}

TEST_F(MainRoutineTest, QuitByteSetBeforeTheLoopRunsNoFrame) {
  Run(1, 0);
  EXPECT_EQ(order.names, (std::vector<std::string>{"controlfp", "controlfp", "init", "startup",
                                                   "shutdown1", "shutdown2", "launch"}));
}

}  // namespace
