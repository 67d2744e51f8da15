// Clock synchronisation on the client: replies over a table of clock readings (round-trip
// ring, average of the samples so far, estimate and correction), and pings over a table of
// sequence steps across the wrap.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

class ClockSyncTest : public GuestTest {
 protected:
  ClockSyncTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 0.5f);  // half the round trip
    r_ = Alloc(96);
    clock_ = Alloc(4);
    for (uint32_t i = 0; i < 96; ++i) PlaceU8(r_ + i, 0);
    PlaceU16(r_ + 86, 0xFFFF);
    PlaceU8(r_ + 0, 1);  // a ping waits: only replies in the first test
  }
  void Step(uint16_t seq) {
    Call(ctx, base(), sub_82373080, r_, static_cast<uint32_t>(seq), clock_);
  }
  uint32_t r_ = 0, clock_ = 0;
};

TEST_F(ClockSyncTest, RepliesSetTheClockFromTheAverageRoundTrip) {
  struct Reading {
    float clock, sent, host;
    float estimate;  // host + average round trip / 2
  };
  // Round trips 2, 4, 6, 8 and 10: averages 2, 3, 4, 5, then 7 once 10 replaces 2 in the ring.
  const Reading readings[] = {
      {12.0f, 10.0f, 20.0f, 21.0f}, {25.0f, 21.0f, 30.0f, 31.5f}, {40.0f, 34.0f, 50.0f, 52.0f},
      {60.0f, 52.0f, 70.0f, 72.5f}, {80.0f, 70.0f, 90.0f, 93.5f},
  };
  uint32_t n = 0;
  for (const Reading& r : readings) {
    SCOPED_TRACE(n);
    PlaceF32(clock_, r.clock);
    PlaceF32(r_ + 24, r.sent);
    PlaceF32(r_ + 28, r.host);
    PlaceU8(r_ + 16, 0x81);
    Step(static_cast<uint16_t>(n));
    ++n;
    EXPECT_EQ(F32(clock_), r.estimate);
    EXPECT_EQ(U8(r_ + 16), 0x80);
    EXPECT_EQ(U32(r_ + 80), n);
    EXPECT_EQ(U8(r_ + 84), n < 4 ? n : 4u);
    EXPECT_EQ(U8(r_ + 88), n % 4);
    EXPECT_EQ(F32(r_ + 64 + 4 * ((n - 1) % 4)), r.clock - r.estimate);
  }
  EXPECT_EQ(F32(r_ + 48), 10.0f) << "the fifth sample took slot 0";

  // Without a reply the clock stays.
  PlaceF32(clock_, 99.0f);
  Step(5);
  EXPECT_EQ(F32(clock_), 99.0f);
  EXPECT_EQ(U32(r_ + 80), 5u);
}

TEST_F(ClockSyncTest, PingsEverySixthStepAcrossTheWrap) {
  struct Case {
    uint16_t last, seq;
    bool ping;
  };
  const Case cases[] = {
      {0xFFFF, 3, true}, {10, 15, false},        {10, 16, true},  {0xFFFE, 4, false},
      {0xFFFE, 5, true}, {0xAAAB, 0x5554, true}, {100, 50, true},  // backwards wraps far
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    PlaceU16(r_ + 86, c.last);
    PlaceU8(r_ + 0, 2);
    PlaceU16(r_ + 4, 0x1234);
    PlaceF32(clock_, 7.25f);
    Step(c.seq);
    EXPECT_EQ(U16(r_ + 86), c.ping ? c.seq : c.last);
    EXPECT_EQ(U8(r_ + 0), c.ping ? 1 : 2);
    EXPECT_EQ(U16(r_ + 4), c.ping ? c.seq : 0x1234);
    if (c.ping) {
      EXPECT_EQ(U8(r_ + 3), 1);
      EXPECT_EQ(F32(r_ + 8), 7.25f);
      EXPECT_EQ(F32(r_ + 12), 0.0f);
    }
  }
  // A ping still waiting for the sender is not replaced, but the sequence moves on.
  PlaceU16(r_ + 86, 0xFFFF);
  PlaceU8(r_ + 0, 1);
  PlaceU16(r_ + 4, 0x1234);
  Step(40);
  EXPECT_EQ(U16(r_ + 86), 40);
  EXPECT_EQ(U16(r_ + 4), 0x1234);
  PlaceU8(r_ + 0, 0);
  Step(46);
  EXPECT_EQ(U8(r_ + 3), 0);
  EXPECT_EQ(U16(r_ + 4), 46);
}

}  // namespace
