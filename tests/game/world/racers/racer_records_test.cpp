// Racer record routines: the contact bookkeeping between two bodies, the marking with its
// cleared code, the object table's walk and allocation, and the manager copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kEvent = 13696;

// Racer A (index 1) and racer B (index 3) with bodies; clocks at 10.
class RacerRecordsTest : public GuestTest {
 protected:
  RacerRecordsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 2.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8200D5D0, 5.0f);
    PlaceF32(0x82AB6FA4, 100.0f);
    for (uint32_t* r : {&a, &b}) {
      *r = Alloc(19200);
      PlaceU32(*r + kEvent, *r);
      PlaceF32(*r + 13500, 10.0f);
      PlaceF32(*r + kEvent + 644, -1.0f);
      PlaceF32(*r + kEvent + 660, -1.0f);
    }
    PlaceU8(a + 15480, 1);
    PlaceU8(b + 15480, 3);
    body_a = Alloc(6920);
    body_b = Alloc(6920);
    PlaceU32(body_a + 6912, a);
    PlaceU32(body_b + 6912, b);
  }
  uint32_t Contact(uint8_t flag = 0) {
    booked = 0;
    events.clear();
    GuestDouble book(0x820D23F8, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, body_a);
      EXPECT_EQ(x.r4.u32, body_b);
      EXPECT_EQ(x.f1.f64, 0.5);
      ++booked;
    });
    GuestDouble event(0x820A5F88, [&](PPCContext& x, uint8_t*) {
      events.push_back({x.r4.u32, static_cast<uint32_t>(x.r5.s32)});
    });
    return Call(ctx, base(), sub_820E2AE8, body_a, body_b, 0u, flag, 0.5).u32();
  }
  uint32_t a = 0, b = 0, body_a = 0, body_b = 0;
  int booked = 0;
  std::vector<std::vector<uint32_t>> events;
};

TEST_F(RacerRecordsTest, ContactsAreBlockedBySpecialModesAndRecentStamps) {
  struct Case {
    const char* name;
    uint32_t mode_a;
    float stamp_b660, stamp_a644;
    uint32_t answer;
  };
  const Case cases[] = {
      {"recorded", 0, -1.0f, -1.0f, 1},
      {"a special mode", 3, -1.0f, -1.0f, 0},
      {"B stamped within the window", 0, 8.5f, -1.0f, 0},
      {"B stamped long ago", 0, 7.5f, -1.0f, 1},
      {"A stamped within the window", 0, -1.0f, 8.0f, 0},
      {"A stamped long ago", 0, -1.0f, 7.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(a + 13520, c.mode_a);
    PlaceF32(b + kEvent + 660, c.stamp_b660);
    PlaceF32(a + kEvent + 644, c.stamp_a644);
    EXPECT_EQ(Contact(), c.answer);
    EXPECT_EQ(booked, static_cast<int>(c.answer));
  }
}

TEST_F(RacerRecordsTest, ContactsSendEventsAndKeepThePairCountersWithinBounds) {
  struct Case {
    int32_t state_a, state_b;
    uint8_t flag;
    std::vector<std::vector<uint32_t>> events;
  };
  const Case cases[] = {{2, 0, 0, {{9, 1}}},
                        {2, 0, 1, {{11, 1}}},
                        {0, 2, 0, {{10, 3}}},
                        {0, 2, 1, {{12, 3}}},
                        {0, 0, 1, {}}};
  for (const Case& c : cases) {
    PlaceU32(a + 15328, static_cast<uint32_t>(c.state_a));
    PlaceU32(b + 15328, static_cast<uint32_t>(c.state_b));
    Contact(c.flag);
    EXPECT_EQ(events, c.events);
  }
  // A's counter for B rises to 2 and stays; B's counter for A falls to 0 and stays.
  PlaceU32(a + kEvent + 588 + 12, 0);
  PlaceU32(b + kEvent + 588 + 4, 2);
  PlaceF32(b + kEvent + 616 + 4, 0.0f);
  std::vector<uint32_t> up, down;
  for (int i = 0; i < 4; ++i) {
    PlaceF32(a + kEvent + 616 + 12, 0.0f);
    Contact();
    up.push_back(U32(a + kEvent + 588 + 12));
    down.push_back(U32(b + kEvent + 588 + 4));
  }
  EXPECT_EQ(up, (std::vector<uint32_t>{1, 2, 2, 2}));
  EXPECT_EQ(down, (std::vector<uint32_t>{1, 0, 0, 0}));
  EXPECT_EQ(F32(a + kEvent + 616 + 12), 0.0f);  // not refreshed once at 2
}

TEST_F(RacerRecordsTest, MarkingTurnsOnlyAClearedCodeBackIntoZero) {
  for (uint32_t code : {9u, 4u}) {
    PlaceU32(a + kEvent + 700 + 12, code);
    GuestDouble mark(0x820D26F8, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, a + kEvent);
      EXPECT_EQ(x.r4.u32, b);
      SetResult(x, 7);
    });
    EXPECT_EQ(Call(ctx, base(), sub_820E2A48, a + kEvent, b).u32(), 7u);
    EXPECT_EQ(U32(a + kEvent + 700 + 12), code == 9 ? 0u : code);
  }
}

TEST_F(RacerRecordsTest, TheObjectTableGivesAFreeEntryOrReleasesTheOldest) {
  PlaceF32(0x8200F9B8, 20.0f);
  std::vector<uint32_t> released;
  GuestDouble release(0x820BC6D0, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 0x82CCB1B0u);
    released.push_back(x.r4.u32);
  });
  PlaceU32(a + 15764, 0xFFFFFFFF);
  PlaceU32(a + 15768, 0xFFFFFFFB);  // entry 34 is free
  PlaceU32(a + 15772, 0xFFFFFFFF);
  EXPECT_EQ(Call(ctx, base(), sub_820E3498, a).s32(), 34);
  EXPECT_TRUE(released.empty());

  PlaceU32(a + 15768, 0xFFFFFFFF);
  for (uint32_t k = 0; k < 96; ++k) {
    PlaceF32(a + 13852 + 20 * k, 90.0f);
    PlaceU32(a + 13844 + 20 * k, 0x1000 + k);
  }
  EXPECT_EQ(Call(ctx, base(), sub_820E3498, a).s32(), -1);  // all younger than 20
  PlaceF32(a + 13852 + 20 * 40, 70.0f);
  PlaceF32(a + 13852 + 20 * 60, 70.0f);
  EXPECT_EQ(Call(ctx, base(), sub_820E3498, a).s32(), 40);  // the lower of the two oldest
  EXPECT_EQ(released, std::vector<uint32_t>{0x1000 + 40});
  EXPECT_EQ(U32(a + 15764 + 4), 0xFFFFFFFFu);
}

TEST_F(RacerRecordsTest, SetUpAndTheManagerCopy) {
  const uint32_t record = Alloc(15744);
  PlaceU32(record + 15724, 0x55);
  GuestDouble reset(0x820D36A0, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, record);
    EXPECT_EQ(x.r4.u32, 3u);
  });
  Call(ctx, base(), sub_820E2198, record, 3u);
  EXPECT_EQ(U32(record + 15728), 3u);
  EXPECT_EQ(U32(record + 15328), 2u);
  EXPECT_EQ(U32(record + 15724), 0u);

  const uint32_t manager = 0x82CCB1B0, handler = Alloc(16), source = Alloc(32);
  PlaceU32(manager + 612, handler);
  PlaceU32(source + 8, 11);
  PlaceU32(source + 12, 12);
  PlaceU16(source + 28, 0xFFFE);
  for (uint32_t src : {source, 0u}) {
    PlaceU32(manager + 44, src);
    Call(ctx, base(), sub_820E31F0, manager);
    EXPECT_EQ(U32(handler + 4), src ? 11u : 0u);
    EXPECT_EQ(U32(handler + 8), src ? 12u : 0u);
    EXPECT_EQ(U32(handler + 12), src ? 0xFFFEu : 0u);
  }
}

}  // namespace
