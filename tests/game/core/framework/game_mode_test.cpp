// Game modes: component forwarding, updates, draws and starts of the mode classes, the start-up
// steps, the staged class, the frame-step routines and the race start countdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;
using Names = std::vector<std::string>;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t R = 0x82923170;
constexpr uint32_t NS = 0x82A66880;
// Class-table targets of the test's components.
constexpr uint32_t kSlotA = 0x82410AA8;
constexpr uint32_t kSlotB = 0x82410C10;
constexpr uint32_t kSlotC = 0x82410C38;
constexpr uint32_t kSlotD = 0x82410C98;
constexpr uint32_t kSlotE = 0x82410CF8;
constexpr uint32_t kSlotF = 0x82410D60;

class GameModeTest : public GuestTest {
 protected:
  GameModeTest() {
    mode = Alloc(0x60);
    primary = Alloc(0x60);
    secondary = Alloc(0x60);
    const uint32_t pt = Alloc(0x200);
    const uint32_t st = Alloc(0x40);
    PlaceU32(primary, pt);
    PlaceU32(secondary, st);
    PlaceU32(pt + 0x8, kSlotA);    // work
    PlaceU32(pt + 0x10, kSlotB);   // update
    PlaceU32(pt + 0x14, kSlotC);   // start
    PlaceU32(pt + 0x188, kSlotD);  // two views
    PlaceU32(pt + 0x1C4, kSlotE);  // busy
    PlaceU32(pt + 0x1B0, kSlotF);  // race status
    PlaceU32(st + 0x10, kSlotA);
    PlaceU32(st + 0x14, kSlotB);
    PlaceU32(mode + 4, primary);
    PlaceU32(mode + 8, secondary);
    PlaceU8(primary + 0x44, 0);
    PlaceU32(G + 0x73F58, mode);
    status = Alloc(0x40);
    PlaceU32(status + 0x10, 1);
    PlaceU8(status + 0x2D, 0);
  }
  std::string Who(const PPCContext& c) const {
    return c.r3.u32 == primary ? "primary" : c.r3.u32 == secondary ? "secondary" : "?";
  }

  uint32_t mode = 0, primary = 0, secondary = 0, status = 0;
  CallOrder order;
  bool two_views = false, busy = false;
  GuestDouble work{kSlotA,
                   [this](PPCContext& c, uint8_t*) { order.names.push_back(Who(c) + " work"); }};
  GuestDouble update{
      kSlotB, [this](PPCContext& c, uint8_t*) { order.names.push_back(Who(c) + " update"); }};
  GuestDouble start{kSlotC, [this](PPCContext& c, uint8_t*) { order.names.push_back("start"); }};
  GuestDouble views{kSlotD, [this](PPCContext& c, uint8_t*) { SetResult(c, two_views); }};
  GuestDouble busy_test{kSlotE, [this](PPCContext& c, uint8_t*) { SetResult(c, busy); }};
  GuestDouble race_status{kSlotF, [this](PPCContext& c, uint8_t*) { SetResult(c, status); }};
  GuestDouble step{0x8210B3C8, order.Recorder("step", [](PPCContext& c, uint8_t*) {
                     SetFloatResult(c, 0.03125);
                   })};
  GuestDouble hud_update{0x821A92B8, order.Recorder("hud update")};
  GuestDouble one_view{0x8215C4C8, order.Recorder("one view")};
  GuestDouble two_view{0x82173A08, order.Recorder("two views")};
};

TEST_F(GameModeTest, ForwardersCallOnlyThePresentComponents) {
  Call(ctx, base(), sub_82104550, mode);
  EXPECT_EQ(order.names, (Names{"primary work", "secondary work"}));
  order.names.clear();
  PlaceU32(mode + 4, 0);
  Call(ctx, base(), sub_82104550, mode);
  EXPECT_EQ(order.names, (Names{"secondary work"}));
  order.names.clear();
  PlaceU32(mode + 8, 0);
  Call(ctx, base(), sub_82104550, mode);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(Call(ctx, base(), sub_821045E0).u32(), 3u);
  // The forwarding operation: the component's slot 0x1A0, or the default routine.
  GuestDouble fallback(0x820B75F0);
  const uint32_t holder = Alloc(16);
  PlaceU32(holder + 4, 0);
  ctx.r4.u64 = 0x1234;
  ctx.r3.u64 = holder;
  sub_8210B548(ctx, base());
  ASSERT_EQ(fallback.count(), 1u);
  EXPECT_EQ(fallback.calls()[0].u32(3), 0x82CC8940u);
  EXPECT_EQ(fallback.calls()[0].u32(4), 0x1234u) << "other registers pass through";
  // Slot 3 of the component at +4 (none: nothing called); slot 19 of an object with r4 = r5.
  order.names.clear();
  PlaceU32(holder + 4, primary);
  PlaceU32(U32(primary) + 12, kSlotB);
  Call(ctx, base(), sub_821045B8, holder);
  EXPECT_EQ(order.names, (Names{"primary update"}));
  PlaceU32(holder + 4, 0);
  Call(ctx, base(), sub_821045B8, holder);
  EXPECT_EQ(order.names.size(), 1u);
  PlaceU32(U32(primary) + 76, kSlotC);
  Call(ctx, base(), sub_82104B68, primary, 0u, 0x55u);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.calls()[0].u32(3), primary);
  EXPECT_EQ(start.calls()[0].u32(4), 0x55u);
  // The camera forwarder passes r3 on with r4 = 0.
  GuestDouble behaviour(0x822E6A78);
  Call(ctx, base(), sub_8210EA18, 0x82500000u, 0x99u);
  EXPECT_EQ(behaviour.calls()[0].u32(3), 0x82500000u);
  EXPECT_EQ(behaviour.calls()[0].u32(4), 0u);
}

TEST_F(GameModeTest, UpdatesAndTheViewChoice) {
  PlaceU8(0x825E80D0, 1);
  PlaceU8(0x825E80D1, 1);
  PlaceU8(0x82D12F7B, 1);
  Call(ctx, base(), sub_82111940, mode);
  EXPECT_EQ(order.names, (Names{"primary work", "secondary work", "primary update"}))
      << "vibration-off byte: no frame step and no HUD update";
  order.names.clear();
  PlaceU8(primary + 0x44, 1);
  Call(ctx, base(), sub_82112130, mode);
  EXPECT_EQ(order.names, (Names{"primary work", "secondary work", "secondary update", "step",
                                "hud update", "primary update"}));
  EXPECT_EQ(hud_update.calls().back().u32(3), 0x82A51300u);
  EXPECT_EQ(hud_update.calls().back().f[1], 0.03125);
  // The view choice is made afresh every frame.
  PlaceU8(primary + 0x44, 0);
  for (bool two : {false, true}) {
    order.names.clear();
    two_views = two;
    Call(ctx, base(), sub_8210B468, mode);
    EXPECT_EQ(order.names, (Names{"primary work", "secondary work", two ? "two views" : "one view",
                                  "step", "hud update", "primary update"}));
  }
  order.names.clear();
  PlaceU8(0x825E80D0, 0);
  PlaceU8(0x825E80D1, 0);
  Call(ctx, base(), sub_8210B468, mode);
  EXPECT_EQ(order.names, (Names{"step", "hud update"}));
}

TEST_F(GameModeTest, OverlayByteFollowsTheRaceStatus) {
  struct Case {
    uint32_t status_word;
    uint8_t overlay, reported, before, after;
  };
  const Case cases[] = {{0, 0, 1, 1, 0}, {0, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 1, 1, 1}};
  for (const Case& c : cases) {
    PlaceU32(status + 0x10, c.status_word);
    PlaceU8(0x82CE3BA3, c.overlay);
    PlaceU8(G + 0x73F78, c.reported);
    PlaceU8(G + 0x73F77, c.before);
    Call(ctx, base(), sub_82112130, mode);
    EXPECT_EQ(U8(G + 0x73F77), c.after);
  }
}

class DrawTest : public GameModeTest {
 protected:
  DrawTest() {
    state = Alloc(16);
    PlaceU32(G + 0x2D364, state);
    rex::StoreU64(base(), state + 8, 0x1111);
    PlaceU8(0x82A5903D, 0);
    PlaceU8(0x82CE3BA3, 0);
  }
  uint32_t state = 0;
  GuestDouble set_view{0x82173950, order.Recorder("set view")};
  GuestDouble view{0x82142C30, [](PPCContext& c, uint8_t*) { SetResult(c, 0x9000 + c.r4.u32); }};
  GuestDouble world{0x820AC2B0, order.Recorder("world")};
  GuestDouble draw_step{0x820F2D50, order.Recorder("draw step")};
  GuestDouble draw_step2{0x820F2DC8, order.Recorder("draw step 2")};
  GuestDouble pass{0x8217EA50, order.Recorder("pass")};
  GuestDouble interface { 0x82182438, order.Recorder("interface") };
  GuestDouble reset{0x82150858, order.Recorder("reset")};
  GuestDouble a38{0x82150A38, order.Recorder("a38")};
  GuestDouble hud{0x82187F48, order.Recorder("hud")};
  GuestDouble prepare{0x82356350, order.Recorder("2d")};
  GuestDouble state2d{0x82356420, order.Recorder("2d state")};
  GuestDouble countdown{0x82111A08, order.Recorder("countdown")};
  GuestDouble preset{0x82356408, order.Recorder("preset")};
  GuestDouble hand_over{0x82223A58, order.Recorder("hand over")};
};

TEST_F(DrawTest, OneViewDrawDecidesHudAndCountdown) {
  const Names head = {"set view",  "world", "draw step", "pass",
                      "interface", "reset", "a38",       "pass"};
  auto run = [&]() {
    order.names.clear();
    Call(ctx, base(), sub_82111E98, mode);
    return Names(order.names.begin() + static_cast<long>(head.size()), order.names.end());
  };
  EXPECT_EQ(run(), (Names{"hud", "2d", "2d state", "countdown", "preset", "reset", "hand over"}));
  EXPECT_EQ(Names(order.names.begin(), order.names.begin() + 8), head);
  EXPECT_EQ(world.calls()[0].u32(3), R + 0x310);
  EXPECT_EQ(world.calls()[0].u32(4), 0x9002u);
  EXPECT_EQ(world.calls()[0].u32(5), 0x82CE0030u);
  EXPECT_EQ(busy_test.calls()[0].u32(4), 0u);
  rex::StoreU64(base(), state + 8, 0xBA38E862A8C6963Bull);
  EXPECT_EQ(run(), (Names{"2d", "2d state", "preset", "reset", "hand over"}));
  busy = true;
  EXPECT_EQ(run(), (Names{"hud", "reset", "hand over"}));
  PlaceU8(0x82A5903D, 1);
  EXPECT_EQ(run(), (Names{"reset", "hand over"}));
  // Without a primary component the mode is not busy.
  PlaceU8(0x82A5903D, 0);
  PlaceU32(mode + 4, 0);
  PlaceU32(G + 0x2D364, 0);
  EXPECT_EQ(run(), (Names{"hud", "2d", "2d state", "countdown", "preset", "reset", "hand over"}));
}

TEST_F(DrawTest, OnlineDrawOnlyAtStepTwentyEightAndTwoViews) {
  PlaceU32(mode + 0x2C, 27);
  Call(ctx, base(), sub_82112268, mode);
  EXPECT_TRUE(order.names.empty());
  PlaceU32(mode + 0x2C, 28);
  Call(ctx, base(), sub_82112268, mode);
  EXPECT_EQ(order.names,
            (Names{"set view", "world", "draw step", "pass", "interface", "reset", "a38", "pass",
                   "hud", "2d", "2d state", "countdown", "preset", "reset", "hand over"}));
  order.names.clear();
  PlaceU8(G + 0x73F8F, 1);
  two_views = true;
  Call(ctx, base(), sub_82113FD0, mode);
  EXPECT_EQ(order.names[4], "draw step");
  EXPECT_EQ(world.calls().back().u32(3), R + 0x600);
  EXPECT_EQ(world.calls().back().u32(5), 0x82CE4B30u);
  order.names.clear();
  two_views = false;
  Call(ctx, base(), sub_82113FD0, mode);
  EXPECT_EQ(order.names[4], "draw step 2");
}

TEST_F(GameModeTest, StartsArmTheLayoutCountdownAndRunTheStepsAgain) {
  GuestDouble fe1(0x821F6898, order.Recorder("fe pick"));
  GuestDouble fe2(0x821F6A00, order.Recorder("fe flow"));
  GuestDouble fe3(0x821F5A90, order.Recorder("fe data"));
  GuestDouble sound(0x822ACFF8, order.Recorder("sound"));
  PlaceU32(G + 0x80, 0x41460000);
  PlaceU32(mode + 4, 0);
  PlaceU8(0x82D12F7A, 1);
  Call(ctx, base(), sub_82114130, mode);
  EXPECT_EQ(order.names, (Names{"fe pick", "fe flow", "fe data", "sound"}));
  EXPECT_EQ(U8(0x82D12F7A), 0);
  EXPECT_EQ(U8(mode + 0xC), 1);
  EXPECT_EQ(U32(0x825EBC20), 2u);
  EXPECT_EQ(U32(mode + 0x10), 56u);
  EXPECT_EQ(U32(G + 0x2D32C), 0x41460000u);
  EXPECT_EQ(U32(G + 0x2D350), 0x41460000u);
  EXPECT_EQ(U8(G + 0x2D330), 1);
  EXPECT_EQ(U8(G + 0x2D354), 1);

  // Online: components first, the front end in reverse order, then the session.
  order.names.clear();
  PlaceU32(mode + 4, primary);
  GuestDouble session(0x82223FB0, order.Recorder("session"));
  const uint32_t entry = Alloc(0x680);
  PlaceU8(entry + 0x671, 1);
  GuestDouble player(0x82365758,
                     [&](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 1 ? entry : 0); });
  for (uint32_t players : {0u, 2u}) {
    PlaceU32(NS + 0x38, players);
    PlaceU8(0x82825C4F, 1);
    Call(ctx, base(), sub_82112360, mode);
    EXPECT_EQ(player.count(), players);
  }
  EXPECT_EQ(Names(order.names.begin(), order.names.begin() + 6),
            (Names{"start", "sound", "fe data", "fe flow", "fe pick", "session"}));
  EXPECT_EQ(player.calls()[0].u32(3), NS + 0x18);
  EXPECT_EQ(U8(entry + 0x671), 0);
  EXPECT_EQ(U8(NS + 0x3CB01), 0);
  EXPECT_EQ(U8(NS + 0x3CB02), 1);
  EXPECT_EQ(U32(NS + 0x3CB04), 0xFFFFFFFFu);
  EXPECT_EQ(U32(mode + 0x2C), 56u);
  EXPECT_EQ(U8(0x82825C4F), 0);

  Call(ctx, base(), sub_82113B80, mode);
  EXPECT_EQ(U32(mode + 4), 0u);
  EXPECT_EQ(U32(mode + 0x10), 1u);
}

class StartupStepTest : public GameModeTest {
 protected:
  StartupStepTest() {
    PlaceU32(0x825EBC20, 0);
    PlaceU32(0x825EBC1C, 0xFFFFFFFF);
    PlaceU32(0x82A52E94, 3);
    PlaceU32(0x826798F0, Alloc(16));
    PlaceU32(U32(0x826798F0), 0x82410E90);
  }
  uint32_t Step() { return Call(ctx, base(), sub_82113BA8, mode).u32(); }
  bool ready = true;
  GuestDouble fe_ready{0x821F5820, [this](PPCContext& c, uint8_t*) { SetResult(c, ready); }};
  GuestDouble fe_step{0x82201110};
  GuestDouble fe_start{0x82200BE0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble fe_flow{0x82200F80, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble audio_done{0x821042B0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble two{0x82104148, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble hud_word{0x82410E10, [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); }};
  GuestDouble hud{0x82188018};
  uint32_t audio_request = 0;
  GuestDouble audio{
      0x82410E90, [this](PPCContext& c, uint8_t* b) { audio_request = rex::LoadU32(b, c.r4.u32); }};
};

TEST_F(StartupStepTest, RunsFromStartToSetUpWithWaits) {
  for (uint32_t idle : {0u, 57u, 20u}) {
    PlaceU32(mode + 0x10, idle);
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(U32(mode + 0x10), idle);
  }
  PlaceU32(U32(primary) + 0x148, 0x82410E10);
  PlaceU32(mode + 0x10, 56);
  PlaceU32(0x825EBC20, 1);
  EXPECT_EQ(Step(), 0u) << "the old layout is still counting down";
  EXPECT_EQ(U32(0x825EBC1C), 0xFFFFFFFFu);
  EXPECT_EQ(U32(mode + 0x10), 3u);
  PlaceU32(0x825EBC20, 0);
  ready = false;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(mode + 0x10), 4u) << "waits in its own step";
  EXPECT_EQ(U32(0x825EBC1C), 3u);
  ready = true;
  // Player 1 names slot 1, bound to controller 2.
  PlaceU32(G + 0x2D328, 0);
  PlaceU32(G + 0x2D34C, 1);
  PlaceU8(G + 0xA19, 0);
  PlaceU8(G + 0xA1A, 2);
  PlaceU8(G + 0x73F8F, 1);
  PlaceU32(G + 0x80, 0x40490FDB);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(mode + 0x10), 28u);
  EXPECT_EQ(U32(G + 0x2D310), G + 0x478);
  EXPECT_EQ(U32(G + 0x2D334), G + 0x478 + 2 * 360);
  EXPECT_EQ(U32(G + 0x2D32C), 0x40490FDBu);
  EXPECT_EQ(order.names.back(), "two views");
  EXPECT_EQ(U32(0x82A51BA8), 0x77u);
  EXPECT_EQ(hud.calls()[0].u32(4), 2u);
  EXPECT_EQ(rex::LoadU64(base(), G + 0x360F0), 0x402FB75BD33F4194ull);
  EXPECT_EQ(U8(G + 0x73F77), 1);
  EXPECT_EQ(audio_request, 2u) << "the audio object's request word";
  EXPECT_EQ(audio.calls()[0].u32(3), 0x826798F0u);
}

TEST_F(GameModeTest, FrameStepRoutines) {
  // Controller check over bound slots.
  const uint32_t m = G + 144;
  struct Case {
    uint8_t bound0, bound1;
    int32_t user0, user1;
    uint32_t result;
    uint8_t byte;
  };
  const Case cases[] = {
      {0, 0, -1, -1, 1, 0xFF}, {0, 1, 0, -1, 0, 1}, {1, 1, 5, 6, 1, 0xFF}, {1, 1, -1, -1, 0, 0}};
  GuestDouble user(0x823608F8, [](PPCContext& c, uint8_t* b) {
    SetResult(c, static_cast<int64_t>(static_cast<int32_t>(rex::LoadU32(b, c.r3.u32 + 212))));
  });
  for (uint32_t c = 0; c < 4; ++c) PlaceU32(m + 1004 + 360 * c, m + 120 + 220 * c);
  for (const Case& c : cases) {
    PlaceU8(m + 2443, c.bound0);
    PlaceU8(m + 2444, c.bound1);
    PlaceU8(m + 2441, 0);
    PlaceU8(m + 2442, 3);
    PlaceU32(m + 120 + 212, static_cast<uint32_t>(c.user0));
    PlaceU32(m + 120 + 220 * 3 + 212, static_cast<uint32_t>(c.user1));
    const uint32_t out = Alloc(4);
    EXPECT_EQ(Call(ctx, base(), sub_8210EFE8, m, out).u32(), c.result);
    EXPECT_EQ(U8(out), c.byte);
  }
  // Clock read-out into twelve outputs.
  const uint32_t t = Alloc(64);
  for (uint32_t i = 0; i < 12; ++i) PlaceU32(t + 4 * i, 0x100 * (i + 1));
  PlaceU8(t + 44, 0x5C);
  PlaceU32(0x82D2AE48, 0x10000);
  GuestDouble rate(0x82363BC0, [](PPCContext& c, uint8_t*) { SetResult(c, 60); });
  const uint32_t o = Alloc(64);
  Call(ctx, base(), sub_8210DC70, t, o, o + 4, o + 8, o + 12, o + 16, o + 20, o + 24, o + 28,
       o + 32, o + 36, o + 40, o + 44);
  EXPECT_EQ(U32(o), 0x10000u - 0x200);
  EXPECT_EQ(U32(o + 4), 0x300u);
  EXPECT_EQ(U32(o + 16), 0x600u);
  EXPECT_EQ(U32(o + 20), 0x10000u - 0x700);
  EXPECT_EQ(U32(o + 24), 0x800u);
  EXPECT_EQ(F32(o + 28), 0.03125f);
  EXPECT_EQ(U32(o + 32), 0xA00u);
  EXPECT_EQ(U32(o + 36), 0xB00u);
  EXPECT_EQ(U32(o + 40), 60u);
  EXPECT_EQ(U8(o + 44), 0x5C);
  EXPECT_EQ(step.calls()[0].u32(3), t);
}

TEST_F(GameModeTest, RaceStepWithoutComponentsOnlyStoresTheStepAndMovesTheCameras) {
  PlaceU8(0x825E80D0, 0);
  PlaceU8(0x825E80D1, 1);
  PlaceU32(G + 0x73F64, 0xFFFFFFFF);
  const uint32_t w = 0x82AB6F80;
  PlaceU8(w + 0x476E6, 0);
  PlaceU8(w + 0x476F0, 0);
  PlaceU32(w + 0x476F4, 0);
  GuestDouble cameras(0x822EF4A8, order.Recorder("camera"));
  GuestDouble held(0x8232DD18, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  GuestDouble session(0x82231138, order.Recorder("session"));
  Call(ctx, base(), sub_8210ECF0, G);
  EXPECT_EQ(order.names, (Names{"step", "camera", "camera"}));
  EXPECT_EQ(F32(G + 0x73F98), 0.03125f);
  EXPECT_EQ(step.calls()[0].u32(3), w);
  EXPECT_EQ(cameras.calls()[0].u32(3), G + 0x2D360);
  EXPECT_EQ(cameras.calls()[1].u32(3), G + 0x301F0);
  EXPECT_EQ(cameras.calls()[1].f[1], 0.03125);
}

TEST_F(GameModeTest, RaceStepWithARunningModeStepsWorldModeAndSnapshot) {
  const uint32_t w = 0x82AB6F80;
  PlaceU8(0x825E80D0, 1);
  PlaceU8(0x825E80D1, 0);
  PlaceU8(G + 0x73FA4, 1);
  PlaceU8(w + 0x25BFF8, 0);
  PlaceU8(w + 0x25BFF9, 0);
  const uint32_t table = Alloc(16);
  PlaceU32(mode, table);
  PlaceU32(table + 0x8, 0x82410E10);
  PlaceU32(table + 0xC, 0x82410E90);
  uint8_t running_in_step = 0;
  GuestDouble session(0x82231138, order.Recorder("session"));
  GuestDouble clock_on(0x82370C88, order.Recorder("clock on"));
  GuestDouble clock_off(0x82370CC0, order.Recorder("clock off"));
  GuestDouble world(0x82346810, order.Recorder("world"));
  GuestDouble timed(0x82410E90, order.Recorder("timed", [&](PPCContext&, uint8_t* b) {
    running_in_step = rex::LoadU8(b, G + 0x54EC);
  }));
  GuestDouble frame(0x82410E10, order.Recorder("frame"));
  GuestDouble held(0x8232DD18, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble session_step(0x8222FD48, order.Recorder("session step"));
  GuestDouble snapshot(0x82346C68, order.Recorder("snapshot"));
  Call(ctx, base(), sub_8210ECF0, G);
  EXPECT_EQ(order.names, (Names{"session", "clock on", "world", "step", "timed", "frame", "step",
                                "session step", "snapshot"}));
  EXPECT_EQ(world.calls()[0].u32(3), w);
  EXPECT_EQ(world.calls()[0].u32(5), 1u);
  EXPECT_EQ(timed.calls()[0].u32(3), mode);
  EXPECT_EQ(timed.calls()[0].f[1], 0.03125);
  EXPECT_EQ(running_in_step, 1);
  EXPECT_EQ(U8(G + 0x54EC), 0);
  EXPECT_EQ(snapshot.calls()[0].u32(3), w + 0x474C0);
  // Mode not active: the race clock is switched off instead, unless the world holds it.
  order.names.clear();
  PlaceU8(G + 0x73FA4, 0);
  Call(ctx, base(), sub_8210ECF0, G);
  EXPECT_EQ(order.names, (Names{"session", "frame", "step", "clock off", "session step"}));
  order.names.clear();
  PlaceU8(w + 0x25BFF9, 1);
  Call(ctx, base(), sub_8210ECF0, G);
  EXPECT_EQ(order.names, (Names{"session", "frame", "step", "session step"}));
}

TEST_F(GameModeTest, StateEightStepAdvancesTheClocksAndReportsTheCheck) {
  for (bool reported : {false, true}) {
    order.names.clear();
    PlaceU32(0x82A667E0, 41);
    GuestDouble counter(0x82363C10, order.Recorder("counter"));
    GuestDouble timer(0x8236BE50, order.Recorder("timer"));
    GuestDouble session(0x82231138, order.Recorder("session"));
    GuestDouble check(0x82103F10, order.Recorder("check", [reported](PPCContext& c, uint8_t*) {
      SetResult(c, reported ? 0x100 | 1 : 0x100);
    }));
    GuestDouble listener(0x82362AA0, order.Recorder("listener"));
    GuestDouble session_step(0x8222FD48, order.Recorder("session step"));
    EXPECT_EQ(Call(ctx, base(), sub_8210EF60, G).u32(), reported ? 1u : 0u);
    EXPECT_EQ(order.names,
              (Names{"counter", "timer", "timer", "session", "check", "listener", "session step"}));
    EXPECT_EQ(U32(0x82A667E0), 42u);
    EXPECT_EQ(timer.calls()[0].u32(3), G + 92);
    EXPECT_EQ(timer.calls()[1].u32(3), 0x82AB6F80u);
    EXPECT_EQ(listener.calls()[0].u32(3), 0x82A59E98u);
  }
}

TEST_F(GameModeTest, CountdownDrawsTheSecondsLeft) {
  const uint32_t player = 0x82CE0030;
  PlaceU8(NS + 0x3CB01, 0);
  PlaceU8(G + 0x73F8F, 0);
  for (auto [a, v] : {std::pair{0x82000B30u, 0.0f},
                      {0x82000B34u, 1.0f},
                      {0x82000B38u, 2.0f},
                      {0x8200D098u, -1.0f},
                      {0x82011808u, 1.5f},
                      {0x8201317Cu, 0.25f},
                      {0x820063D4u, 0.5f},
                      {0x820145ACu, 0.25f},
                      {0x820145A8u, 640.0f},
                      {0x82010DFCu, 0.125f},
                      {0x820145A4u, 2.0f},
                      {0x820145B0u, 0.75f}}) {
    PlaceF32(a, v);
  }
  PlaceU32(R, 1280);
  PlaceU32(R + 4, 720);
  const uint32_t first = Alloc(8);
  PlaceU16(first, 'G');
  PlaceU32(0x825F349C, first);
  PlaceU32(0x825F34A0, 0);
  std::vector<int32_t> numbers;
  GuestDouble format(0x82362158, [&](PPCContext& c, uint8_t* b) {
    numbers.push_back(c.r4.s32);
    rex::StoreU16(b, c.r3.u32, '0' + c.r4.u32);
  });
  GuestDouble voice(0x822A3C90);
  GuestDouble tick(0x822B3068);
  GuestDouble closing(0x822B3330);
  GuestDouble phase(0x822B2F78);
  float position[2] = {};
  GuestDouble construct(0x82194ED8, [&](PPCContext& c, uint8_t* b) {
    position[0] = rex::LoadF32(b, c.r4.u32);
    position[1] = rex::LoadF32(b, c.r4.u32 + 4);
    rex::StoreU32(b, c.r3.u32 + 60, kSlotE);
  });
  PlaceF32(player + 0x34D4, 10.0f);
  struct Case {
    float race;
    uint8_t views;
    int32_t number;  // -1: no number
    bool first_text;
  };
  const Case cases[] = {
      {7.5f, 0, 3, false}, {10.0f, 0, 0, false}, {9.0f, 1, -1, true}, {10.5f, 0, -1, false}};
  for (const Case& c : cases) {
    numbers.clear();
    const size_t drawn = busy_test.count();
    PlaceF32(0x82AB6FA4, c.race);
    PlaceU8(G + 0x73F8F, c.views);
    Call(ctx, base(), sub_82111A08, player);
    if (c.number >= 0) {
      EXPECT_EQ(numbers, (std::vector<int32_t>{c.number}));
      EXPECT_EQ(tick.calls().back().f[1], c.number);
    } else {
      EXPECT_TRUE(numbers.empty());
    }
    const bool draws = c.number >= 0 || c.first_text;
    EXPECT_EQ(busy_test.count(), drawn + (draws ? 1 : 0)) << c.race;
  }
  // Position and size from the screen size.
  const auto& made = construct.calls()[0];
  EXPECT_EQ(position[0], 640.0f);
  EXPECT_EQ(position[1], 180.0f);
  EXPECT_EQ(made.f[1], (1.0f + 0.5f * (1280.0f - 640.0f) * 0.125f) * 2.0f);
  EXPECT_EQ(made.u32(5), 0x825F4E38u);
  EXPECT_EQ(made.u32(7), 8u);
  // The element's draw callback gets the copied block and the element's +32.
  EXPECT_EQ(busy_test.calls()[0].u32(4), made.u32(3) + 32);
  EXPECT_EQ(closing.count(), 2u) << "at the start, and just after it even without a text";
}

}  // namespace
