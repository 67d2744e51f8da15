// The staged game-mode class: its numbered start-up steps with their waits, the file of region
// 23, the finish, the periodic presence call of its update, its set-up, start and stop; and the
// unreadable-disc screen.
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
using morvane::test::SetResult;
using rex::ppc::Call;
using Names = std::vector<std::string>;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t kPool = 0x825EACE8;
constexpr uint32_t kComponentSlot = 0x82410AA8;

GuestDouble::Action Answer(const bool& value) {
  return [&value](PPCContext& c, uint8_t*) { SetResult(c, value); };
}

class StagedModeTest : public GuestTest {
 protected:
  StagedModeTest() {
    mode = Alloc(0x60);
    const uint32_t table = Alloc(0x20);
    PlaceU32(mode + 24, table);
    PlaceU32(table + 0x10, kComponentSlot);
    PlaceU32(mode + 48, 1);
    PlaceU8(mode + 74, 1);
    PlaceU32(0x825EBC20, 0);
    PlaceU32(0x825EBC1C, 2);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82012F00, 2.5f);
    rex::StoreU64(base(), mode + 56, 0x961E69AEA9654D29ull);
    PlaceU32(mode + 64, 7);
    // Region 23: owner layout 0.
    region = Alloc(0x100);
    PlaceU32(kPool + 3844, 0xFFFFFFFF);
    PlaceU32(kPool + 3848, 0);
    PlaceU32(kPool + 3852, 0x100);
    PlaceU32(kPool + 3856, region);
  }
  uint32_t Step() {
    order.names.clear();
    return Call(ctx, base(), sub_82114AD0, mode).u32();
  }

  uint32_t mode = 0, region = 0;
  CallOrder order;
  bool yes = true, fe_ready = true, carried = false;
  std::vector<float> loading;
  GuestDouble draw_loading{0x82181AB8, [this](PPCContext& c, uint8_t*) {
                             order.names.push_back("loading");
                             loading.push_back(static_cast<float>(c.f1.f64));
                           }};
  GuestDouble options1{0x821F8280, order.Recorder("options")};
  GuestDouble options2{0x821F82A0};
  GuestDouble component{kComponentSlot, order.Recorder("component")};
  GuestDouble audio{0x822A0118};
  GuestDouble modes_done{0x821042B0, Answer(yes)};
  GuestDouble fe_load{0x821F5650, Answer(yes)};
  GuestDouble service{0x821FBF68};
  GuestDouble hand1{0x821AA558};
  GuestDouble hand2{0x821A9A68};
  GuestDouble fe_step{0x82201110, order.Recorder("fe step")};
  GuestDouble ready{0x821FD810, Answer(fe_ready)};
  GuestDouble fe3{0x82200878, Answer(yes)};
  GuestDouble flow{0x82200F80, Answer(yes)};
  GuestDouble world5{0x820CD4B8, Answer(yes)};
  GuestDouble world6{0x8232FDC0, Answer(yes)};
  GuestDouble queue{0x8210E1F0, order.Recorder("queue")};
  GuestDouble movie{0x821F8CD8, Answer(yes)};
  GuestDouble effects{0x820DAF58};
  GuestDouble bloom{0x821439E8};
  GuestDouble carry_test{0x822224B8, Answer(carried)};
  GuestDouble carry{0x822224C0, order.Recorder("carry")};
  GuestDouble holder{0x820A38E8, order.Recorder("switch")};
  GuestDouble presence{0x8210E8E0, order.Recorder("presence")};
  GuestDouble views{0x82173A08, order.Recorder("two views")};
};

TEST_F(StagedModeTest, StepsWaitWhereTheyMustAndFinishInStepTwentyEight) {
  PlaceU32(0x825EBC20, 2);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(order.names, (Names{"loading"})) << "waits for the old layout";
  EXPECT_EQ(loading.back(), -1.0f);
  EXPECT_EQ(U32(0x825EBC1C), 2u);
  PlaceU32(0x825EBC20, 0);
  // Region 23 claimed elsewhere: the routine stays in step 10 and queues nothing.
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(mode + 48), 10u);
  EXPECT_EQ(U32(0x825EBC1C), 0u) << "layout 0 selected";
  EXPECT_EQ(component.calls()[0].u32(3), mode + 24);
  EXPECT_EQ(U32(0x82679900), mode + 24);
  EXPECT_EQ(U8(G + 0xA5D), 1);
  EXPECT_EQ(queue.count(), 0u);
  EXPECT_EQ(fe_step.count(), 0u) << "skipped while the loading screen is drawn";
  PlaceU32(kPool + 3844, 0);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(mode + 48), 11u);
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.calls()[0].u32(3), G + 2736);
  EXPECT_EQ(queue.calls()[0].u32(4), 0x82014628u);
  EXPECT_EQ(queue.calls()[0].u32(5), mode + 73);
  EXPECT_EQ(queue.calls()[0].u32(6), region);
  EXPECT_EQ(queue.calls()[0].u32(7), 0x100u);
  EXPECT_EQ(loading.back(), 0.5f);
  PlaceU8(mode + 73, 1);
  // Front end ready and the wait stamp fresh: step 15 waits.
  PlaceF32(G + 128, 1.0f);
  PlaceF32(mode + 44, 0.0f);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(mode + 48), 15u);
  PlaceF32(G + 128, 2.5f);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(order.names, (Names{"loading", "switch", "loading", "presence", "two views"}));
  EXPECT_EQ(holder.calls()[0].u32(3), 0x82A59E98u);
  EXPECT_EQ(holder.calls()[0].arg(4), 0x961E69AEA9654D29ull);
  EXPECT_EQ(holder.calls()[0].u32(5), 7u);
  EXPECT_EQ(loading.back(), 1.0f);
  EXPECT_EQ(U8(mode + 74), 0);
  EXPECT_EQ(U32(mode + 48), 28u);
  // Once done, every call finishes again at once; carried-over data is applied instead.
  carried = true;
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(order.names, (Names{"carry", "presence", "two views"}));
}

TEST_F(StagedModeTest, FrontEndNotReadyFinishesStepFifteenAtOnce) {
  PlaceU32(mode + 48, 15);
  PlaceU8(mode + 74, 0);
  fe_ready = false;
  PlaceF32(G + 128, 0.0f);
  PlaceF32(mode + 44, 0.0f);
  EXPECT_EQ(Step(), 1u);
  // The stop leaves 57, which finishes too.
  GuestDouble empty(0x8212BB98);
  Call(ctx, base(), sub_8210E8A0, mode);
  EXPECT_EQ(U32(mode + 48), 57u);
  EXPECT_EQ(empty.calls()[0].u32(3), 0x825E5600u);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(mode + 48), 28u);
}

TEST_F(StagedModeTest, UpdateCallsThePresenceSetterPeriodically) {
  PlaceU8(G + 0x73FA4, 0);
  PlaceF32(0x8200F990, 5.0f);
  PlaceF32(mode + 68, -1.0f);  // never stamped
  struct Frame {
    float clock;
    size_t calls;
  };
  const Frame frames[] = {{100.0f, 1}, {104.0f, 1}, {105.0f, 1}, {105.5f, 2}};
  for (const Frame& f : frames) {
    PlaceF32(0x82AB6FA4, f.clock);
    Call(ctx, base(), sub_82115028, mode);
    EXPECT_EQ(presence.count(), f.calls) << f.clock;
  }
  EXPECT_EQ(F32(mode + 68), 105.5f);
}

TEST_F(StagedModeTest, SetUpAndStart) {
  GuestDouble sound_setup(0x822AD430, order.Recorder("sound"));
  GuestDouble movie_reset(0x821F8C60, order.Recorder("movie reset"));
  GuestDouble options(0x821F7430, order.Recorder("options start"));
  GuestDouble fe_word(0x82203878, order.Recorder("fe word"));
  GuestDouble world(0x820DAE98, order.Recorder("world"));
  GuestDouble empty(0x8212BB98, order.Recorder("empty"));
  PlaceU32(mode + 48, 0);
  Call(ctx, base(), sub_8210E690, mode);
  EXPECT_EQ(order.names,
            (Names{"sound", "movie reset", "options start", "fe word", "world", "empty"}));
  EXPECT_EQ(sound_setup.calls()[0].u32(3), mode + 24);
  EXPECT_EQ(sound_setup.calls()[0].u32(4), 0x826798F0u);
  EXPECT_EQ(empty.calls()[0].u32(3), 0x82A49A30u);
  EXPECT_EQ(U32(mode + 48), 1u);
  EXPECT_EQ(U8(mode + 74), 1);
  EXPECT_EQ(U8(mode + 20), 1);
  EXPECT_EQ(F32(mode + 68), -1.0f);
  EXPECT_EQ(rex::LoadU64(base(), mode + 56), 0x961E69AEA9654D29ull);
  EXPECT_EQ(U32(mode + 4), 0u);

  // Start without a primary component; index 30 only is set; the movie stops on the third ask.
  GuestDouble w1(0x820B5FB0);
  GuestDouble w2(0x823259C8);
  GuestDouble w3(0x820DB018);
  GuestDouble sound(0x822ACFF8);
  GuestDouble index_set(0x821F6818, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 30); });
  GuestDouble index_release(0x821F6828);
  GuestDouble flow_release(0x821F69A0);
  GuestDouble data_release(0x821F59F8);
  int asks = 0;
  GuestDouble stopped(0x821FEAC0, [&](PPCContext& c, uint8_t*) { SetResult(c, ++asks == 3); });
  PlaceU32(kPool + 3844, 0xFFFFFFFF);
  PlaceU32(mode + 16, region);
  PlaceU8(mode + 73, 1);
  Call(ctx, base(), sub_8210E768, mode);
  EXPECT_EQ(static_cast<int32_t>(U32(kPool + 3844)), 2) << "region 23 released";
  EXPECT_EQ(U32(mode + 16), 0u);
  EXPECT_EQ(U8(mode + 73), 0);
  EXPECT_EQ(U32(0x825EBC20), 2u);
  ASSERT_EQ(index_release.count(), 1u);
  EXPECT_EQ(index_release.calls()[0].u32(4), 30u);
  EXPECT_EQ(index_release.calls()[0].u32(5), 20u);
  EXPECT_EQ(flow_release.count(), 1u);
  EXPECT_EQ(asks, 3);
  EXPECT_EQ(U32(mode + 48), 56u);
}

struct FrameEnd {};

class DiscTest : public GuestTest {
 protected:
  DiscTest() { PlaceU32(0x82825DB8, 0); }
  // Runs the screen for one frame.
  void RunOneFrame() {
    lines.clear();
    texts.clear();
    EXPECT_THROW(Call(ctx, base(), sub_8210BD40, 0x1234u, 0u), FrameEnd);
  }
  std::vector<uint32_t> texts;
  std::vector<float> lines;
  GuestDouble thread{0x825AF158, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40000010); }};
  GuestDouble format{0x825AF6C8, [this](PPCContext& c, uint8_t*) { texts.push_back(c.r5.u32); }};
  GuestDouble begin{0x821508C0};
  GuestDouble pass{0x8217EA50};
  GuestDouble prepare{0x82356350};
  GuestDouble state{0x82356420};
  GuestDouble line{0x8235D9D0, [this](PPCContext& c, uint8_t*) {
                     lines.push_back(static_cast<float>(c.f2.f64));
                   }};
  GuestDouble preset{0x82356408};
  GuestDouble reset{0x82150858};
  GuestDouble present{0x821508A0, [](PPCContext&, uint8_t*) { throw FrameEnd{}; }};
};

TEST_F(DiscTest, NoticeIsDrawnInTheLanguageAndItsThreadStartsOnce) {
  PlaceF32(0x8200F99C, 0.25f);
  PlaceF32(0x82013EEC, 0.75f);
  struct Case {
    uint32_t language, first, second;
  };
  const Case cases[] = {{3, 0x82013218, 0x8201324C},  {11, 0x820131D0, 0x820131F4},
                        {0, 0x82013184, 0x820131B4},  {12, 0x82013184, 0x820131B4},
                        {10, 0x8201336C, 0x820133A0}, {7, 0x82013184, 0x820131B4}};
  for (const Case& c : cases) {
    PlaceU32(0x82825BCC, c.language);
    RunOneFrame();
    EXPECT_EQ(texts, (std::vector<uint32_t>{c.first, c.second})) << c.language;
    EXPECT_EQ(lines, (std::vector<float>{0.25f, 0.75f}));
  }
  ASSERT_EQ(thread.count(), 1u) << "the handle word guards the thread";
  EXPECT_EQ(thread.calls()[0].u32(5), 0x8210BD20u);
  EXPECT_EQ(thread.calls()[0].u32(6), 0u);
  EXPECT_EQ(U32(0x82825DB8), 0x40000010u);
  // The thread asks the console for its message for the active user.
  GuestDouble message(0x825AF6A0);
  PlaceU8(0x828B9F5B, 2);
  Call(ctx, base(), sub_8210BD20);
  EXPECT_EQ(message.calls()[0].u32(3), 2u);
}

}  // namespace
