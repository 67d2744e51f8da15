// Racer reset handlers over a doubled preparation step: the race block reset, the reset that
// follows the data block once the record is ready in a start state, the tail reset with the
// start place's published value; and the simulation object's timed toggle.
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

constexpr uint32_t kC0 = 0x82000B30, kC2 = 0x8200D098;
constexpr uint32_t kGameModeWord = 0x828BA538;
constexpr uint32_t kXMethod = 0x82401158;

class RacerResetsTest : public GuestTest {
 protected:
  RacerResetsTest() {
    r = Alloc(19200);
    for (uint32_t i = 0; i < 19200; i += 4) PlaceU32(r + i, 0xE1E1E1E1);
    PlaceF32(kC0, 0.25f);
    PlaceF32(kC2, 6.5f);
    PlaceU32(0x8200F984, 0x11);
    PlaceU32(0x8200F9D0, 0x22);
    PlaceU32(0x8200F9A8, 0x33);
    rex::StoreU64(base(), 0x82CDFFD8, 1);
    const uint32_t data = Alloc(0x1D50);
    PlaceU32(r + 144, data);
    PlaceF32(data + 0x1D30, 5.0f);
    PlaceF32(data + 0x1D40, 1.5f);
    PlaceF32(data + 0x1D38, 2.0f);
    PlaceF32(data + 0x1D48, 0.5f);
    const uint32_t mode = Alloc(16), x = Alloc(16), table = Alloc(512);
    PlaceU32(kGameModeWord, mode);
    PlaceU32(mode + 4, x);
    PlaceU32(x, table);
    PlaceU32(table + 4 * 86, kXMethod);
    for (uint32_t i = 0; i < 16; ++i) PlaceU32(0x825E2410 + 4 * i, 0xA0A00000 + i);
    PlaceU32(0x827A7D90, 0xB0B00000);
  }
  uint32_t r = 0;
  uint8_t ready = 1, restart_ok = 1;
  GuestDouble prepare{0x820F4620, [this](PPCContext& c, uint8_t*) { SetResult(c, ready); }};
  GuestDouble restart{0x820F0CF8, [this](PPCContext& c, uint8_t*) { SetResult(c, restart_ok); }};
  GuestDouble drive_mode{kXMethod, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
  GuestDouble tail{0x820ADAF8};
  GuestDouble view{0x82143420};
};

TEST_F(RacerResetsTest, RaceBlockResetBeforeEachStep) {
  PlaceU8(r + 15586, 0xFF);
  ready = 0;
  EXPECT_EQ(Call(ctx, base(), sub_820F6C68, r).u32(), 0u);
  ready = 1;
  EXPECT_EQ(Call(ctx, base(), sub_820F6C68, r).u32(), 1u);
  EXPECT_EQ(prepare.calls()[1].u32(3), r);
  EXPECT_EQ(U32(r + 15488), 0xA0A00000u);
  EXPECT_EQ(U32(r + 15536), 0xB0B00000u);
  EXPECT_EQ(U32(r + 15696), 0xB0B00000u);
  EXPECT_EQ(U32(r + 15652), 0xA0A00001u);
  EXPECT_EQ(F32(r + 15576), 0.25f);
  EXPECT_EQ(U32(r + 15564), 0xE1E1E1E1u) << "not a field of the reset";
  EXPECT_EQ(U8(r + 15586), 0xE0);
  EXPECT_EQ(U32(r + 15592), 3u);
  EXPECT_EQ(U8(r + 15732), 1);
}

TEST_F(RacerResetsTest, ResetOnceReadyInAStartState) {
  struct Case {
    const char* what;
    uint8_t ready;
    uint64_t key;
    int32_t sub_state;
    uint8_t restart_ok;
    uint32_t result;
    int32_t sub_state_after;
    bool reset, restarted;
  } cases[] = {
      {"waiting", 0, 1, 1, 1, 0, 1, false, false},
      {"no track", 1, 0, 1, 1, 1, 1, false, false},
      {"start 1", 1, 1, 1, 1, 1, 28, true, true},
      {"start 56", 1, 1, 56, 1, 1, 28, true, true},
      {"again at 28", 1, 1, 28, 1, 1, 28, true, true},
      {"moved on", 1, 1, 2, 1, 1, 2, false, false},
      {"restart refused", 1, 1, 1, 0, 0, 28, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ready = c.ready;
    restart_ok = c.restart_ok;
    rex::StoreU64(base(), 0x82CDFFD8, c.key);
    PlaceU32(r + 18276, uint32_t(c.sub_state));
    PlaceU32(r + 18248, 0xE1E1E1E1);
    PlaceU32(r + 16036, 0xE1E1E1E1);
    PlaceU32(r + 15532, 0xE1E1E1E1);
    const size_t restarts = restart.count();
    EXPECT_EQ(Call(ctx, base(), sub_820F6168, r).u32(), c.result);
    EXPECT_EQ(int32_t(U32(r + 18276)), c.sub_state_after);
    EXPECT_EQ(restart.count() - restarts, c.reset ? 1u : 0u);
    if (c.reset) {
      EXPECT_EQ(F32(r + 18248), 1.5f);
    } else {
      EXPECT_EQ(U32(r + 18248), 0xE1E1E1E1u);
    }
    EXPECT_EQ(U32(r + 15532), c.reset ? 0u : 0xE1E1E1E1u);
    EXPECT_EQ(U32(r + 16036), c.restarted ? 0x11u : 0xE1E1E1E1u);
    if (c.reset) {
      EXPECT_EQ(F32(r + 18244), 3.5f);
      EXPECT_EQ(U32(r + 18256), 4u);
      EXPECT_EQ(U16(r + 18264), 0xFFFF);
      EXPECT_EQ(U8(r + 18268), 0xFF);
      EXPECT_EQ(int32_t(U32(r + 18280)), -1);
      EXPECT_EQ(restart.calls().back().u32(3), r + 15552);
    }
    if (c.restarted) {
      EXPECT_EQ(U32(r + 16044), 0x22u);
      EXPECT_EQ(U32(r + 17468), 0x33u);
      EXPECT_EQ(U8(r + 16050), 1);
      EXPECT_EQ(F32(r + 16040), 0.25f);
    }
  }
  // Without a game mode object the drive mode is 0.
  PlaceU32(kGameModeWord, 0);
  PlaceU32(r + 18276, 1);
  ready = 1;
  rex::StoreU64(base(), 0x82CDFFD8, 1);
  Call(ctx, base(), sub_820F6168, r);
  EXPECT_EQ(U32(r + 18256), 0u);
}

TEST_F(RacerResetsTest, TailResetWhateverTheStep) {
  const uint32_t place = Alloc(80), entry = Alloc(4);
  PlaceU32(entry, place);
  PlaceU32(place + 64, 0x7E57);
  PlaceU32(r + 14800, entry);
  PlaceU32(r + 19168, 1);
  PlaceU32(0x82CDF3A4, 0);
  PlaceU8(r + 18294, 0xFF);
  PlaceU32(r + 18276, 2);
  ready = 0;
  EXPECT_EQ(Call(ctx, base(), sub_820F6DE0, r).u32(), 0u);
  EXPECT_EQ(U8(r + 18292), 0);
  EXPECT_EQ(U8(r + 18294), 0xE0);
  EXPECT_EQ(U32(0x82CDF3A4), 0u) << "nothing published while waiting";
  EXPECT_EQ(F32(r + 19172), 6.5f);
  EXPECT_EQ(U32(r + 19176), 0u);
  EXPECT_EQ(U32(r + 18304 + 560), r);
  EXPECT_EQ(U32(r + 18304 + 564), 0u);
  EXPECT_EQ(U8(r + 18304 + 282), 0);
  EXPECT_EQ(tail.calls()[0].u32(3), r + 18304);
  EXPECT_EQ(view.calls()[0].u32(3), r + 19180);

  ready = 1;
  EXPECT_EQ(Call(ctx, base(), sub_820F6DE0, r).u32(), 1u);
  EXPECT_EQ(U32(0x82CDF3A4), 0x7E57u);
  PlaceU32(entry, 0);
  PlaceU32(0x82CDF3A4, 5);
  EXPECT_EQ(Call(ctx, base(), sub_820F6DE0, r).u32(), 1u);
  EXPECT_EQ(U32(0x82CDF3A4), 5u) << "an empty start place publishes nothing";
}

class TimedToggleTest : public GuestTest {
 protected:
  TimedToggleTest() {
    a = Alloc(64);
    s = Alloc(7080);
    e = Alloc(32);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200DAFC, 2.0f);
  }
  uint32_t a = 0, s = 0, e = 0;
  GuestDouble place{0x820DD0B0};
  GuestDouble follow{0x820DCE40};
};

TEST_F(TimedToggleTest, ClocksToggleAndMarks) {
  struct Case {
    float clock, period_clock, d;
    uint8_t toggle, flags;
    float period_after;
    uint8_t toggle_after, flags_after;
  } cases[] = {
      {1.0f, 0.5f, 1.0f, 0, 0x01, 1.5f, 0, 0x13},
      {1.0f, 1.5f, 0.5f, 0, 0x00, 0.125f, 1, 0x60},
      {1.0f, 1.0f, 7.0f, 1, 0x60, 0.125f, 0, 0x72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period_clock);
    PlaceF32(a + 4, c.clock);
    PlaceF32(a + 8, c.period_clock);
    PlaceU8(a + 52, c.toggle);
    PlaceU8(s + 7064, c.flags);
    PlaceU8(e, 0x80);
    Call(ctx, base(), sub_820E9938, a, 0u, s, e, double(c.d));
    EXPECT_EQ(F32(a + 4), c.clock + c.d);
    EXPECT_EQ(F32(a + 8), c.period_after);
    EXPECT_EQ(U8(a + 52), c.toggle_after);
    EXPECT_EQ(U8(s + 7064), c.flags_after);
    EXPECT_EQ(U8(e), 0x82);
    EXPECT_EQ(F32(e + 8), 1.0f);
    EXPECT_EQ(F32(e + 28), 1.0f);
  }
  EXPECT_EQ(place.calls()[0].u32(4), s);
  EXPECT_EQ(follow.calls()[0].u32(5), e);
}

}  // namespace
