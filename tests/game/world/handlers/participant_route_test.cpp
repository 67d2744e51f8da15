// A participant's route flag and route reset, and the lane map block's per-frame refresh with its
// recent-contact window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

class ParticipantRouteTest : public GuestTest {
 protected:
  ParticipantRouteTest() {
    p = Alloc(19200);
    body = Alloc(7000);
    PlaceU32(p + 18240, body);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x82000B34, 0.875f);
  }
  uint32_t p = 0, body = 0;
  GuestDouble tracker{0x820E80E0};
};

TEST_F(ParticipantRouteTest, FlagSetter) {
  struct Case {
    const char* what;
    uint32_t tracking;
    uint8_t before, value;
    uint32_t body_state;
    uint8_t after;
    size_t tracker_calls;
    bool body_touched;
    uint32_t body_state_after;
  } cases[] = {
      {"same value", 1, 1, 1, 4, 1, 0, false, 4},
      {"no tracking: stays 0", 0, 0, 1, 4, 0, 0, false, 4},
      {"no tracking: cleared, body untouched", 0, 1, 0, 4, 0, 0, false, 4},
      {"set", 1, 0, 1, 4, 1, 1, false, 4},
      {"cleared, held body released", 1, 1, 0, 4, 0, 0, true, 0},
      {"cleared, other state kept", 1, 1, 0, 5, 0, 0, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82CDFF78, c.tracking);
    PlaceU8(p + 19176, c.before);
    PlaceU32(body + 6820, c.body_state);
    PlaceU32(body + 6888, 0xE1E1E1E1);
    PlaceU32(p + 15504, 0xE1E1E1E1);
    const size_t before = tracker.count();
    Call(ctx, base(), sub_820ED7A0, p, 0x100u | c.value);
    EXPECT_EQ(U8(p + 19176), c.after);
    EXPECT_EQ(tracker.count() - before, c.tracker_calls);
    if (c.tracker_calls != 0) {
      EXPECT_EQ(F32(p + 15504), 0.125f);
      EXPECT_EQ(F32(p + 15512), 0.125f);
    } else {
      EXPECT_EQ(U32(p + 15504), 0xE1E1E1E1u);
    }
    EXPECT_EQ(U32(body + 6888) != 0xE1E1E1E1u, c.body_touched);
    EXPECT_EQ(U32(body + 6820), c.body_state_after);
  }
  EXPECT_EQ(tracker.calls()[0].u32(3), p + 15552);
  EXPECT_EQ(F32(body + 6888), 0.875f);
}

TEST_F(ParticipantRouteTest, RouteReset) {
  GuestDouble own{0x820D3760};
  PlaceU8(p + 16020 + 6, 0x07);
  PlaceU32(p + 18276, 3);
  PlaceU8(p + 19179, 9);
  Call(ctx, base(), sub_820ED740, p, 0x44u);
  EXPECT_EQ(U8(p + 16026), 0x06);
  EXPECT_EQ(U8(p + 18188), 0xFF);
  ASSERT_EQ(own.count(), 1u);
  EXPECT_EQ(own.calls()[0].u32(3), p);
  EXPECT_EQ(own.calls()[0].u32(4), 0x44u) << "the other registers as received";
  EXPECT_EQ(U32(p + 18276), 56u);
  EXPECT_EQ(U8(p + 19179), 0);
}

class LaneMapRefreshTest : public GuestTest {
 protected:
  LaneMapRefreshTest() {
    block = Alloc(1200);
    racer = Alloc(19200);
    reference = Alloc(19200);
    PlaceU32(block + 80, racer);
    PlaceU32(racer + 13696, reference);
    rex::StoreF64(base(), 0x8200ED58, 3.0);
    rex::StoreF64(base(), 0x8200ED50, 0.5);
    PlaceF32(0x8200ED4C, 2.0f);
    PlaceF32(0x8200ED48, 100.0f);
    PlaceF32(0x8200ED44, 2.5f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82009594, 1.0f);
    PlaceF32(0x8276FA08, 2.0f);
    for (uint32_t i = 0; i < 1200; ++i) PlaceU8(block + i, 0x5A);
    PlaceU32(block + 80, racer);
  }
  uint32_t block = 0, racer = 0, reference = 0;
  CallOrder order;
  GuestDouble first{0x820C1EA8, order.Recorder("first")};
  GuestDouble slots{0x820D73A8, order.Recorder("slots")};
  GuestDouble obstacles{0x820E6118, order.Recorder("obstacles")};
  GuestDouble flagged_a{0x820E62C0, order.Recorder("flagged a")};
  GuestDouble flagged_b{0x820E64B8, order.Recorder("flagged b")};
  GuestDouble last{0x820A77E0, order.Recorder("last")};
};

TEST_F(LaneMapRefreshTest, MapResetAndUpdatesByWindow) {
  struct Case {
    const char* what;
    float contact, reference_clock, recent, own;
    uint8_t flag;
    std::vector<std::string> calls;
  } cases[] = {
      {"outside, flag",
       -1.0f,
       10.0f,
       0.0f,
       10.0f,
       1,
       {"first", "slots", "obstacles", "flagged a", "flagged b", "last"}},
      {"outside, no flag", -1.0f, 10.0f, 0.0f, 10.0f, 0, {"first", "slots", "obstacles", "last"}},
      {"recent contact", 9.5f, 10.0f, 0.0f, 10.0f, 1, {"first", "last"}},
      {"contact too old", 8.5f, 10.0f, 0.0f, 10.0f, 0, {"first", "slots", "obstacles", "last"}},
      {"recent event", -1.0f, 10.0f, 8.5f, 10.0f, 1, {"first", "last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    PlaceF32(racer + 14356, c.contact);
    PlaceF32(reference + 13500, c.reference_clock);
    PlaceF32(racer + 14556, c.recent);
    PlaceF32(racer + 13500, c.own);
    Call(ctx, base(), sub_820EEFE0, block, uint32_t(c.flag));
    EXPECT_EQ(order.names, c.calls);
    for (uint32_t i : {0u, 255u}) {
      EXPECT_EQ(U8(block + 84 + i), 0);
      EXPECT_EQ(U8(block + 340 + i), 0xFF);
      EXPECT_EQ(U16(block + 596 + 2 * i), 750) << "3 x 100 x 2.5";
    }
    EXPECT_EQ(first.calls().back().u32(4), c.flag);
  }
  // The near scale when the far one is below the limit.
  rex::StoreF64(base(), 0x8200ED58, 1.0);
  Call(ctx, base(), sub_820EEFE0, block, 0u);
  EXPECT_EQ(U16(block + 596), 125);
}

}  // namespace
