// The sequence controller entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;
constexpr uint32_t kC = kRecord + 1576;
constexpr uint32_t kPerView1 = 0x82CDC280 + 5440;

class SequenceControllerTest : public GuestTest {
 protected:
  SequenceControllerTest() {
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x828BA578, 0.03125f);
    PlaceF32(0x8200F9B8, 0.5f);
    PlaceU32(kRecord + 11892, 1);
    PlaceU32(kRecord + 11896, 4);
    PlaceU32(kRecord + 11904, 9);
    const uint32_t holder = Alloc(16), session = Alloc(16), table = Alloc(512);
    game_record = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, session);
    PlaceU32(session, table);
    PlaceU32(table + 432, 0x82400000);
  }
  void Send(uint32_t kind, uint32_t event = 0, uint32_t arg = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kC;
    ctx.r4.u64 = kind;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = arg;
    sub_82323A40(ctx, base());
  }
  uint32_t game_record = 0;
  CallOrder order;
  GuestDouble notify{0x822EE320, order.Recorder("notify")};
  GuestDouble leave_all{0x822EFB38, order.Recorder("leave all")};
  GuestDouble stop{0x822EBDB8, order.Recorder("stop")};
  GuestDouble release{0x82301E08, order.Recorder("release")};
  GuestDouble reset{0x823144E0, order.Recorder("reset")};
  GuestDouble start{0x82302148, order.Recorder("start")};
  GuestDouble step{0x82322F98, order.Recorder("step")};
  GuestDouble switch_controller{0x820A38E8, order.Recorder("switch")};
  GuestDouble self_activate{0x822F50B0, order.Recorder("self activate")};
  GuestDouble aim{0x822F4C08, order.Recorder("aim")};
  GuestDouble blend{0x822F7448, order.Recorder("blend")};
  GuestDouble set_word{0x82363CE0, order.Recorder("set word")};
  GuestDouble slot108{0x82400000, [this](PPCContext& c, uint8_t*) { SetResult(c, game_record); }};
};

TEST_F(SequenceControllerTest, InitialiseActivateUpdateAndDeactivate) {
  PlaceU32(kRecord + 240, 7);
  Send(0);
  EXPECT_EQ(U32(kC + 24), 53u);
  EXPECT_EQ(U32(kRecord + 240), 7u);
  Send(1);
  Send(6);
  EXPECT_TRUE(order.names.empty());

  PlaceU8(kRecord + 48, 0);
  Send(4);
  EXPECT_TRUE(order.names.empty()) << "not running: no step";

  Send(3, 0, 0x82B552D0);
  EXPECT_EQ(order.names, (std::vector<std::string>{"reset", "start"}));
  EXPECT_EQ(reset.calls()[0].u32(3), kPerView1);
  EXPECT_EQ(reset.calls()[0].u32(4), 0x82B552D0u);
  EXPECT_EQ(start.calls()[0].u32(3), kRecord + 32);
  EXPECT_EQ(F32(kC + 28), 0.125f);

  order.names.clear();
  PlaceU8(kRecord + 48, 1);
  Send(4);
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.calls()[0].u32(3), kRecord + 32);
  EXPECT_EQ(step.calls()[0].f[1], 0.03125);

  order.names.clear();
  PlaceU8(kC + 32, 1);
  Send(2);
  EXPECT_EQ(order.names, (std::vector<std::string>{"notify", "leave all", "stop", "release"}));
  EXPECT_EQ(release.calls()[0].u32(3), kPerView1);
  EXPECT_EQ(U8(kC + 32), 0);
  EXPECT_EQ(U8(0x828BA586), 1);
}

TEST_F(SequenceControllerTest, EventsAreStoredAndActedOn) {
  for (uint32_t event : {0u, 5u, 7u, 13u, 27u, 29u, 1000u}) {
    Send(5, event, 0x4444);
    EXPECT_EQ(U32(kC + 24), event);
  }
  EXPECT_TRUE(order.names.empty());

  struct Switch {
    uint32_t event;
    uint64_t key;
    uint32_t arg;
  } switches[] = {{9, 0xBA38E873F7DDDE52, 0x4444},
                  {14, 0xBA38E82BC05AEFD0, 0x4444},
                  {16, 0xBA38E6DC828A38A1, 0},
                  {17, 0xAC61A9EFC4C57F1E, 0},
                  {20, 0xBA38E63A96099FBF, 0x4444}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.event);
    Send(5, s.event, 0x4444);
    EXPECT_EQ(switch_controller.calls().back().arg(4), s.key);
    EXPECT_EQ(switch_controller.calls().back().u32(5), s.arg);
  }
  EXPECT_EQ(U32(kRecord + 240), 13u) << "event 14 restarts the sequence in state 13";
  EXPECT_EQ(U32(kRecord + 252), 0x4444u);
  EXPECT_EQ(U8(kRecord + 248), 1);

  Send(5, 6);
  EXPECT_EQ(self_activate.calls()[0].u32(3), kRecord + 9020);

  const uint32_t d = Alloc(16);
  PlaceF32(kRecord + 5016, 2.0f);
  for (float step : {0.0f, -0.5f, 1.25f}) {
    PlaceF32(d, step);
    Send(5, 26, d);
  }
  EXPECT_EQ(F32(kRecord + 5016), 2.75f);
}

TEST_F(SequenceControllerTest, Event28BlendsToState13AndRestartsInState12) {
  struct Case {
    uint8_t p52, p56, locked, wanted;
    bool request;
  } cases[] = {{1, 0, 0, 1, true},
               {0, 0, 0, 1, false},
               {1, 1, 0, 1, false},
               {1, 0, 1, 1, false},
               {1, 0, 0, 0, false}};
  const uint32_t value = Alloc(16);
  for (const Case& c : cases) {
    order.names.clear();
    PlaceU8(game_record + 52, c.p52);
    PlaceU8(game_record + 56, c.p56);
    PlaceU8(0x82AB6FB1, c.locked);
    PlaceU8(0x82AB6FB0, c.wanted);
    PlaceU32(kRecord + 240, 0);
    Send(5, 28, value);
    std::vector<std::string> expected;
    if (c.request) expected.push_back("set word");
    expected.push_back("aim");
    expected.push_back("blend");
    EXPECT_EQ(order.names, expected);
    EXPECT_EQ(U32(kRecord + 240), 12u);
    EXPECT_EQ(U32(kRecord + 252), value);
  }
  EXPECT_EQ(set_word.calls()[0].u32(4), 5u);
  EXPECT_EQ(aim.calls()[0].u32(3), kRecord + 6944);
  EXPECT_EQ(aim.calls()[0].u32(4), 4u);
  const auto& b = blend.calls()[0];
  EXPECT_EQ(b.u32(3), kRecord + 7920);
  EXPECT_EQ(b.u32(4), 9u);
  EXPECT_EQ(b.u32(5), 13u);
  EXPECT_EQ(b.u32(7), 1u);
  EXPECT_EQ(b.u32(8), 1u);
  EXPECT_EQ(b.f[1], 0.5);
}

}  // namespace
