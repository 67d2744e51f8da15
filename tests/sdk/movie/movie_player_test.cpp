// The movie player: a movie offers one blank frame and then reports its end, so the game's
// playback opens, takes that frame and closes at its next update.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class MoviePlayerTest : public GuestTest {
 protected:
  template <typename... Args>
  uint32_t Call(PPCFunc* f, Args... args) {
    return rex::ppc::Call(ctx, base(), f, args...).u32();
  }
};

TEST_F(MoviePlayerTest, AMovieOffersOneFrameThenEnds) {
  const uint32_t player_word = Alloc(4), status = Alloc(4), time = Alloc(4), desc = Alloc(16);
  PlaceU32(time, 0xEEEEEEEE);
  EXPECT_EQ(Call(sub_82480CC8, 0x40000000u, 0x40001000u, player_word), 0u);
  const uint32_t player = U32(player_word);
  ASSERT_NE(player, 0u);
  Call(sub_824801B8, player, desc);
  EXPECT_NE(U32(desc), 0u);
  EXPECT_NE(U32(desc + 4), 0u);
  EXPECT_GT(F32(desc + 8), 0.0f) << "a frame rate to divide by";

  Call(sub_82480310, player, status);
  EXPECT_EQ(U32(status), 1u) << "a frame is ready";
  EXPECT_EQ(Call(sub_824801A8, player, 1u, time), 0u);
  EXPECT_EQ(U32(time), 0u);
  Call(sub_82480310, player, status);
  EXPECT_EQ(U32(status), 4u) << "then the movie has ended";
  Call(sub_82480198, player);
  EXPECT_EQ(memory().SystemHeapSize(player), 0u);
}

TEST_F(MoviePlayerTest, FrameRetirementLowersTheCountAndCallsBack) {
  const uint32_t player = Alloc(0x180);
  PlaceU32(player + 0x170, 3);
  PlaceU32(player + 0x110, 0x82500000);
  PlaceU32(player + 0x11C, 0xC0FFEE);
  GuestDouble done(0x82500000);
  Call(sub_824823F0, player);
  EXPECT_EQ(U32(player + 0x170), 2u);
  ASSERT_EQ(done.count(), 1u);
  EXPECT_EQ(done.calls()[0].u32(3), 0xC0FFEEu);
  PlaceU32(player + 0x110, 0);
  Call(sub_824823F0, player);
  EXPECT_EQ(U32(player + 0x170), 1u);
  EXPECT_EQ(done.count(), 1u) << "no callback, no call";
}

}  // namespace
