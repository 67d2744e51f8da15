// Quillnet interface watchdogs and small methods: the cable watchdog's quiet calls, unplugged
// score and reset, the presence watchdog's 200th call, the user-set poll, the lookup-then-act
// method and the status-text forwarding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lobby_request_fixture.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::FourCC;
using morvane::test::GuestDouble;
using morvane::test::LobbyRequestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class InterfaceAccessorsTest : public LobbyRequestTest {};

TEST_F(InterfaceAccessorsTest, CableWatchdogGivesUpAfterFourUnpluggedAnswersInARow) {
  // The cable's answer per call (0 = unplugged), from call 11 on; what each call returns.
  struct Case {
    const char* name;
    std::vector<uint32_t> answers;
    std::vector<uint32_t> results;
  };
  const std::vector<Case> cases = {
      {"unplugged", {0, 0, 0, 0}, {1, 1, 1, 0}},
      {"plugged in between", {0, 0, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t asked = 0;
    GuestDouble plug(0x8240A8F0,
                     [&](PPCContext& x, uint8_t*) { SetResult(x, c.answers.at(asked++)); });
    GuestDouble& pending = Slot(12);
    PlaceU32(m_ + 24, 0);
    PlaceU32(m_ + 28, 0);
    PlaceU8(m_ + 3341, 1);
    for (int call = 1; call <= 10; ++call) EXPECT_EQ(Call(ctx, base(), sub_8236D108, m_).u32(), 1u);
    EXPECT_EQ(plug.count(), 0u) << "the first ten calls ask nothing";
    for (size_t i = 0; i < c.results.size(); ++i) {
      PlaceU8(m_ + 4673, 0xDB);
      EXPECT_EQ(Call(ctx, base(), sub_8236D108, m_).u32(), c.results[i]) << "call " << 11 + i;
      if (c.answers[i] != 0) {
        EXPECT_EQ(U32(m_ + 24), 0u);
        EXPECT_EQ(U8(m_ + 4673), 1);
      }
    }
    EXPECT_EQ(plug.calls()[0].u32(3), FourCC("plug"));
    EXPECT_EQ(plug.calls()[0].u32(4), 0u);
    EXPECT_EQ(U32(m_ + 24), 40u);
    EXPECT_EQ(U8(m_ + 4673), 0);
    EXPECT_EQ(pending.count(), 1u) << "a pending lobby action is told once";
    slots_.clear();
  }
}

TEST_F(InterfaceAccessorsTest, CableWatchdogTellsOnlyAPendingAction) {
  GuestDouble plug(0x8240A8F0, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
  GuestDouble& pending = Slot(12);
  PlaceU32(m_ + 24, 30);
  PlaceU32(m_ + 28, 10);
  PlaceU8(m_ + 3341, 0);
  PlaceU8(m_ + 16, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8236D108, m_).u32(), 0u);
  EXPECT_EQ(pending.count(), 0u);
  PlaceU8(m_ + 16, 1);  // a request is busy
  EXPECT_EQ(Call(ctx, base(), sub_8236D108, m_).u32(), 0u);
  EXPECT_EQ(pending.count(), 1u);
}

TEST_F(InterfaceAccessorsTest, PresenceWatchdogDropsOnThe200thCallWithoutPresence) {
  const uint32_t self = Alloc(512);
  GuestDouble block(0x8240E778, [self](PPCContext& c, uint8_t*) { SetResult(c, self); });
  GuestDouble notify(0x82500700);
  PlaceU32(m_ + 4424, 0x82500700);
  PlaceU32(m_ + 4428, 0x44);
  PlaceU8(m_ + 3340, 1);
  PlaceU32(m_ + 3348, 0);
  PlaceU32(self + 304, 0);
  for (int call = 1; call <= 150; ++call) ASSERT_EQ(Call(ctx, base(), sub_8236D2D8, m_).u32(), 1u);
  PlaceU32(self + 304, 1);  // present: the count starts again
  EXPECT_EQ(Call(ctx, base(), sub_8236D2D8, m_).u32(), 1u);
  EXPECT_EQ(U32(m_ + 3348), 0u);
  PlaceU32(self + 304, 0);
  for (int call = 1; call <= 199; ++call) ASSERT_EQ(Call(ctx, base(), sub_8236D2D8, m_).u32(), 1u);
  EXPECT_EQ(notify.count(), 0u);
  PlaceU8(m_ + 4152, 'G');
  EXPECT_EQ(Call(ctx, base(), sub_8236D2D8, m_).u32(), 0u);
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.calls()[0].u32(3), 1u);
  EXPECT_EQ(notify.calls()[0].u32(4), 0x44u);
  for (uint32_t b : {3336u, 3337u, 3338u, 3343u, 4152u}) EXPECT_EQ(U8(m_ + b), 0) << b;
  for (uint32_t w : {3348u, 3360u}) EXPECT_EQ(U32(m_ + w), 0u) << w;
  EXPECT_EQ(U32(m_ + 3356), 0xFFFFFFFFu);

  // Logged out there is no presence to see, and no own record is asked for.
  const size_t asked = block.count();
  PlaceU8(m_ + 3340, 0);
  PlaceU32(m_ + 3348, 198);
  EXPECT_EQ(Call(ctx, base(), sub_8236D2D8, m_).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8236D2D8, m_).u32(), 0u);
  EXPECT_EQ(block.count(), asked);
}

TEST_F(InterfaceAccessorsTest, UserSetPoll) {
  constexpr uint32_t kSet = 0x82B50000;
  PlaceU32(m_ + 4640, kSet);
  uint32_t answer = 0;
  GuestDouble complete(0x82410838, [&answer](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  Call(ctx, base(), sub_82369448, m_);
  EXPECT_EQ(complete.calls()[0].u32(3), kSet);
  EXPECT_EQ(complete.calls()[0].u32(4), 0u);
  EXPECT_EQ(complete.calls()[0].u32(5), m_ + 4604);
  EXPECT_EQ(U8(m_ + 4602), 1);
  ExpectStatusUntouched();

  answer = 5;
  Call(ctx, base(), sub_82369448, m_);
  EXPECT_EQ(U8(m_ + 4602), 0);
  EXPECT_EQ(U8(m_ + 16), 0);
  EXPECT_EQ(U8(m_ + 18), 1);
  EXPECT_EQ(static_cast<int32_t>(U32(m_ + 20)), -1);
}

TEST_F(InterfaceAccessorsTest, LookupThenAct) {
  const uint32_t object = Alloc(8);
  PlaceU32(object, table_);
  int32_t index = -1;
  GuestDouble& lookup =
      Slot(77, [&index](PPCContext& c, uint8_t*) { SetResult(c, static_cast<uint32_t>(index)); });
  GuestDouble& act = Slot(75, [](PPCContext& c, uint8_t*) { SetResult(c, 0x21); });
  EXPECT_EQ(Call(ctx, base(), sub_823692B0, object, 0xA, 0xB, 0xC).u32(), 1u);
  EXPECT_EQ(lookup.calls()[0].u32(4), 0xAu);
  EXPECT_EQ(act.count(), 0u);
  index = 4;
  EXPECT_EQ(Call(ctx, base(), sub_823692B0, object, 0xA, 0xB, 0xC).u32(), 0x21u);
  ASSERT_EQ(act.count(), 1u);
  const auto& a = act.calls()[0];
  EXPECT_EQ(a.u32(3), object);
  EXPECT_EQ(a.u32(4), 4u);
  EXPECT_EQ(a.u32(5), 0xAu);
  EXPECT_EQ(a.u32(6), 0xBu);
  EXPECT_EQ(a.u32(7), 0xCu);
}

TEST_F(InterfaceAccessorsTest, StatusTextCallbackIsHandedToTheHeldObject) {
  const uint32_t x = Alloc(16);
  const uint32_t held = Alloc(8);
  PlaceU32(held, table_);
  PlaceU32(x + 4, held);
  GuestDouble& register_ = Slot(53, [](PPCContext& c, uint8_t*) { SetResult(c, 0x13); });
  EXPECT_EQ(Call(ctx, base(), sub_8236A228, x, 0x99, 0x82500800, 0x55).u32(), 0x13u);
  EXPECT_EQ(U32(x + 8), 0x82500800u);
  EXPECT_EQ(U32(x + 12), 0x55u);
  const auto& r = register_.calls()[0];
  EXPECT_EQ(r.u32(3), held);
  EXPECT_EQ(r.u32(4), 0x99u);
  EXPECT_EQ(r.u32(5), 0x8236A118u);
  EXPECT_EQ(r.u32(6), x);
}

}  // namespace
