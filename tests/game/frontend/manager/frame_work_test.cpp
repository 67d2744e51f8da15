// Per-frame front-end work: the overlay entries' update and drawing, the front-end tail with its
// ticks, movie drawing and interface fill, and the movie clip watchdog.
#include <gtest/gtest.h>

#include <limits>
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

constexpr uint32_t kHost = 0x82A532B0;
constexpr uint32_t kData = 0x82A538C0;
constexpr uint32_t kPlayState = 0x82A53360;
constexpr uint32_t kEntries[4] = {0x825F7A40, 0x825F7A60, 0x825F7A4C, 0x825F7A74};
constexpr uint32_t kEntryClass = 0x82500000;  // every entry's class table
constexpr uint32_t kShown = 0x82510000, kShownClass = 0x82500100;

class OverlayTest : public GuestTest {
 protected:
  OverlayTest() {
    PlaceU32(0x82923E00, 1280);
    PlaceU32(0x82923E04, 720);
    for (uint32_t e : kEntries) {
      PlaceU32(e, kEntryClass);
      PlaceU8(e + 8, 1);
    }
    PlaceU32(kEntryClass, 0x82400000);
    PlaceU32(kEntryClass + 4, 0x82400010);
    PlaceU32(kShown, kShownClass);
    PlaceU32(kShownClass, 0x82400020);
    Call(ctx, base(), sub_82201ED0, kHost);
  }
  std::vector<uint32_t> updated, drawn;
  GuestDouble update{0x82400000, [this](PPCContext& c, uint8_t*) { updated.push_back(c.r3.u32); }};
  GuestDouble draw{0x82400010, [this](PPCContext& c, uint8_t*) { drawn.push_back(c.r3.u32); }};
  GuestDouble shown_update{0x82400020};
  CallOrder order;
  GuestDouble states{0x82356350, order.Recorder("2d states")};
  GuestDouble s1{0x82356420, order.Recorder("a")};
  GuestDouble s2{0x82356540, order.Recorder("b")};
  GuestDouble s3{0x823564C8, order.Recorder("c")};
  GuestDouble preset{0x82356408, order.Recorder("preset")};
};

TEST_F(OverlayTest, SetUpLinksTheFourEntriesInactive) {
  EXPECT_EQ(F32(kHost), 1280.0f);
  EXPECT_EQ(F32(kHost + 4), 720.0f);
  EXPECT_EQ(U32(kHost + 8), 0u);
  uint32_t e = U32(kHost + 12);
  for (uint32_t expected : kEntries) {
    EXPECT_EQ(e, expected);
    EXPECT_EQ(U8(e + 8), 0);
    e = U32(e + 4);
  }
  EXPECT_EQ(e, 0u);
}

TEST_F(OverlayTest, OnlyActiveEntriesOfAShownOverlayAreUpdatedAndDrawn) {
  for (uint32_t e : kEntries) PlaceU8(e + 8, 1);
  Call(ctx, base(), sub_821F92A0, kHost);
  Call(ctx, base(), sub_821F9320, kHost);
  EXPECT_TRUE(updated.empty());
  EXPECT_TRUE(drawn.empty());
  EXPECT_TRUE(order.names.empty());

  PlaceU32(kHost + 8, kShown);
  PlaceU8(kEntries[1] + 8, 0);
  Call(ctx, base(), sub_821F92A0, kHost);
  Call(ctx, base(), sub_821F9320, kHost);
  EXPECT_EQ(shown_update.calls()[0].u32(3), kShown);
  const std::vector<uint32_t> active = {kEntries[0], kEntries[2], kEntries[3]};
  EXPECT_EQ(updated, active);
  EXPECT_EQ(drawn, active);
  EXPECT_EQ(order.names, (std::vector<std::string>{"2d states", "a", "b", "c", "preset"}));
  EXPECT_EQ(s1.calls()[0].u32(3), 0u);
}

class TailTest : public GuestTest {
 protected:
  TailTest() {
    PlaceF32(0x82036DA8, 60.0f);
    PlaceU8(kData + 22397, 1);
    PlaceU8(kData + 22400, 1);
    PlaceU8(0x825E80DC, 1);
    PlaceU32(kData + 22348, 1);
    PlaceU32(kPlayState, 55);
  }
  bool area_asks = false;
  CallOrder order;
  GuestDouble controllers{0x8211A318, order.Recorder("controllers")};
  GuestDouble popups{0x821F5B10, order.Recorder("popups")};
  GuestDouble advance{0x82428A38, order.Recorder("advance", [this](PPCContext&, uint8_t* b) {
                        if (area_asks) rex::StoreU8(b, kData + 22399, 1);
                      })};
  GuestDouble states{0x82356350, order.Recorder("2d states")};
  GuestDouble place{0x82351DD0, order.Recorder("placement")};
  GuestDouble state{0x82356420, order.Recorder("state")};
  GuestDouble movies{0x82426FC0, order.Recorder("movies")};
  GuestDouble preset{0x82356408, order.Recorder("preset")};
  GuestDouble fill{0x82142CD8, order.Recorder("fill")};
};

TEST_F(TailTest, TicksAreTheStepTimesTheConstantSaturated) {
  const std::pair<float, uint32_t> cases[] = {
      {0.0f, 0},
      {0.5f, 30},
      {-0.25f, 0xFFFFFFF1},
      {1.0e9f, 0x7FFFFFFF},
      {-1.0e9f, 0x80000000},
      {std::numeric_limits<float>::quiet_NaN(), 0x80000000}};
  for (const auto& [step, ticks] : cases) {
    Call(ctx, base(), sub_821FF308, kData, step);
    EXPECT_EQ(advance.calls().back().u32(3), ticks) << step;
  }
}

TEST_F(TailTest, ActiveFrontEndRunsInputAdvancesDrawsAndWatchesTheClip) {
  PlaceU8(kData + 22402, 1);
  PlaceU32(kData + 22348, 3);  // playing, but no area asks this frame
  Call(ctx, base(), sub_821FF308, kData, 0.5f);
  EXPECT_EQ(order.names, (std::vector<std::string>{"controllers", "popups", "advance", "2d states",
                                                   "placement", "state", "movies", "preset"}));
  EXPECT_EQ(controllers.calls()[0].u32(3), 0x82846670u);
  EXPECT_EQ(place.calls()[0].u32(3), kData + 7552);
  EXPECT_EQ(U8(kData + 22402), 0);
  EXPECT_EQ(U32(kData + 22348), 0u);  // the watchdog ended the clip

  // An area that asks keeps the watchdog away; without the drawing byte nothing is drawn.
  order.names.clear();
  area_asks = true;
  PlaceU8(0x825E80DC, 0);
  PlaceU32(kData + 22348, 3);
  Call(ctx, base(), sub_821FF308, kData, 0.5f);
  EXPECT_EQ(order.names, (std::vector<std::string>{"controllers", "popups", "advance"}));
  EXPECT_EQ(U32(kData + 22348), 3u);
}

TEST_F(TailTest, InactiveFrontEndDrawsOnlyTheFillWhileAsked) {
  PlaceU8(kData + 22397, 0);
  Call(ctx, base(), sub_821FF308, kData, 0.5f);
  EXPECT_TRUE(order.names.empty());
  PlaceU8(kData + 22402, 1);
  Call(ctx, base(), sub_821FF308, kData, 0.5f);
  Call(ctx, base(), sub_821FF308, kData, 0.5f);
  EXPECT_EQ(order.names, (std::vector<std::string>{"fill", "fill"}));
  EXPECT_EQ(fill.calls()[0].u32(3), 0x82923170u);
  EXPECT_EQ(fill.calls()[0].u32(4), 0x825F4E90u);
  EXPECT_EQ(fill.calls()[0].u32(5), 0u);
}

TEST_F(TailTest, WatchdogEndsAClipStopsThePlayerAndWaitsForIdle) {
  struct Frame {
    uint32_t status, host, play;
    uint8_t updated;
    uint32_t status_after, play_after, host_after;
  };
  const Frame frames[] = {
      {3, 0x82700000, 28, 0, 0, 28, 0x82700000},  // playing -> ending
      {0, 0x82700000, 28, 0, 0, 29, 0},           // ending: stop asked
      {0, 0, 29, 0, 0, 29, 0},                    // still stopping
      {0, 0, 55, 0, 1, 55, 0},                    // idle: ready
      {2, 0x82700000, 28, 0, 3, 28, 0x82700000},  // requested and playing
      {2, 0x82700000, 29, 0, 2, 29, 0x82700000},  // requested, not yet playing
      {4, 0x82700000, 1, 0, 1, 1, 0},             // finished, player idle
      {3, 0x82700000, 28, 1, 3, 28, 0x82700000},  // an area asked this frame
      {5, 0x82700000, 28, 0, 5, 28, 0x82700000},  // unknown status
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.status * 100 + f.play);
    PlaceU32(kData + 22348, f.status);
    PlaceU32(kData + 22352, f.host);
    PlaceU32(kPlayState, f.play);
    PlaceU8(kData + 22399, f.updated);
    Call(ctx, base(), sub_821FCFC8, kData);
    EXPECT_EQ(U32(kData + 22348), f.status_after);
    EXPECT_EQ(U32(kPlayState), f.play_after);
    EXPECT_EQ(U32(kData + 22352), f.host_after);
  }
}

TEST_F(TailTest, ClipFinishedAsksTheDecoderOnlyWhilePlaying) {
  GuestDouble finished(0x82357CC0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  PlaceU32(kPlayState, 29);
  EXPECT_EQ(Call(ctx, base(), sub_821F9280, 0x82A532C8u).u32(), 0u);
  PlaceU32(kPlayState, 28);
  EXPECT_EQ(Call(ctx, base(), sub_821F9280, 0x82A532C8u).u32(), 1u);
  EXPECT_EQ(finished.calls()[0].u32(3), 0x82A532CCu);
}

}  // namespace
