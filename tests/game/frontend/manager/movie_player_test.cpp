// Front-end movie player: open and close steps over the two borrowed memory blocks, and the play
// state from a clip request through opening, playing and stopping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kPlayer = 0x82A532C8;
constexpr uint32_t kOpen = kPlayer + 148, kPlay = kPlayer + 152;
constexpr uint32_t kBlockA = 0x82700000, kBlockB = 0x82780000;

class MoviePlayerTest : public GuestTest {
 protected:
  MoviePlayerTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82037C14, 29.97f);
    Call(ctx, base(), sub_821F8C60, kPlayer);
  }
  uint32_t Step(PPCFunc* f) { return Call(ctx, base(), f, kPlayer).u32(); }
  // Both blocks lent, the decoder opened and playing.
  void OpenAndPlay() {
    while (Step(sub_821F8CD8) == 0) {
    }
    PlaceU32(kPlay, 2);
    Call(ctx, base(), sub_821FE9C8, kPlayer, 0.016f);
  }

  bool a_free = true, b_free = true, opens = true, finished = false;
  GuestDouble reset{0x82357980};
  GuestDouble slot_test{0x8210CF48, [this](PPCContext& c, uint8_t*) {
                          const bool a = c.r4.u32 == 22;
                          c.r3.u64 = a ? (a_free ? kBlockA : 0) : (b_free ? kBlockB : 0);
                        }};
  GuestDouble slot_size{0x8210D3F0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1000; }};
  GuestDouble give_back{0x8210D230};
  GuestDouble heap_new{0x8234B6A8};
  GuestDouble heap_add{0x8234B6C0};
  GuestDouble heap_destroy{0x8234DCB0};
  GuestDouble spread{0x82347808};
  GuestDouble finish_heap{0x82347868};
  GuestDouble release_heap{0x82347860};
  GuestDouble thread{0x825AF9E8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1234567; }};
  GuestDouble open{0x8235B7A0, [this](PPCContext& c, uint8_t*) { c.r3.u64 = opens; }};
  GuestDouble time_step{0x8210B3C8, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.02; }};
  GuestDouble advance{0x823579A0};
  GuestDouble stop{0x82357CC8};
  GuestDouble done{0x82357CC0, [this](PPCContext& c, uint8_t*) { c.r3.u64 = finished; }};
  GuestDouble close{0x82357C00};
};

TEST_F(MoviePlayerTest, OpenStepWaitsForBothBlocks) {
  EXPECT_EQ(U32(kOpen), 55u);
  EXPECT_EQ(U32(kPlay), 55u);
  EXPECT_EQ(U32(kPlayer + 100), 0x821F50E8u);
  EXPECT_EQ(U32(kPlayer + 104), 0x8268748Cu);
  a_free = false;
  EXPECT_EQ(Step(sub_821F8CD8), 0u);
  EXPECT_EQ(U32(kOpen), 2u);
  a_free = true;
  b_free = false;
  EXPECT_EQ(Step(sub_821F8CD8), 0u);
  EXPECT_EQ(U32(kPlayer + 156), kBlockA);
  b_free = true;
  EXPECT_EQ(Step(sub_821F8CD8), 1u);
  EXPECT_EQ(U32(kOpen), 28u);
  EXPECT_EQ(U32(kPlayer + 1500), kBlockB);
  EXPECT_EQ(Step(sub_821F8CD8), 1u);
}

TEST_F(MoviePlayerTest, ARequestPreparesMemoryOpensTheDecoderAndPlays) {
  PlaceU32(kPlayer + 144, 0x01FFFFFF);  // loop byte 1
  PlaceU16(kPlayer + 140, 1280);
  PlaceU16(kPlayer + 142, 0xFFFF);  // read as signed: -1
  opens = false;
  OpenAndPlay();
  EXPECT_EQ(U32(kPlay), 3u);  // the decoder failed: retried next frame
  EXPECT_EQ(spread.calls()[0].u32(3), 0x82A5338Cu);
  EXPECT_EQ(spread.calls()[0].u32(4), kBlockB);
  EXPECT_EQ(heap_add.calls()[0].u32(4), kBlockA);
  const auto& call = open.calls()[0];
  EXPECT_EQ(call.u32(3), kPlayer + 4);
  EXPECT_EQ(call.u32(4), kPlayer + 108);
  EXPECT_EQ(call.u32(5), 1280u);
  EXPECT_EQ(call.u32(6), 0xFFFFFFFFu);
  EXPECT_EQ(call.u32(7), kPlayer + 164);
  EXPECT_EQ(call.u32(8), 1u);
  EXPECT_EQ(call.u32(9), 1u);
  EXPECT_FLOAT_EQ(call.f[1], 29.97f);
  EXPECT_EQ(U32(kPlayer + 1504), 0u);
  EXPECT_EQ(rex::LoadU64(base(), kPlayer + 1512), 0x1234567u);

  opens = true;
  PlaceU32(kPlayer + 144, 0x02000001);  // only the first byte counts, and only 1 loops
  Call(ctx, base(), sub_821FE9C8, kPlayer, 0.016f);
  EXPECT_EQ(U32(kPlay), 28u);
  EXPECT_EQ(open.calls()[1].u32(8), 0u);
  EXPECT_FLOAT_EQ(F32(kPlayer + 76), 0.02f);
  Call(ctx, base(), sub_821FE9C8, kPlayer, 0.5f);
  EXPECT_FLOAT_EQ(F32(kPlayer + 160), 0.5f);
  EXPECT_FLOAT_EQ(advance.calls().back().f[1], 0.5f);
}

TEST_F(MoviePlayerTest, CloseStepOnAClosedPlayerChangesNothing) {
  EXPECT_EQ(Step(sub_821FEAC0), 1u);
  EXPECT_EQ(U32(kOpen), 55u);
  EXPECT_EQ(give_back.count(), 0u);
}

TEST_F(MoviePlayerTest, CloseWhilePlayingStopsWaitsAndGivesTheBlocksBack) {
  OpenAndPlay();
  ASSERT_EQ(U32(kPlay), 28u);
  EXPECT_EQ(Step(sub_821FEAC0), 0u);
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(U32(kPlay), 30u);
  EXPECT_EQ(Step(sub_821FEAC0), 0u);
  EXPECT_EQ(close.count(), 0u);
  finished = true;
  EXPECT_EQ(Step(sub_821FEAC0), 1u);
  EXPECT_EQ(close.count(), 1u);
  EXPECT_EQ(U32(kPlay), 55u);
  EXPECT_EQ(U32(kOpen), 55u);
  EXPECT_EQ(U32(kPlayer + 156), 0u);
  EXPECT_EQ(U32(kPlayer + 1500), 0u);
  ASSERT_EQ(give_back.count(), 2u);
  EXPECT_EQ(give_back.calls()[0].u32(4), 22u);
  EXPECT_EQ(give_back.calls()[1].u32(4), 44u);
  EXPECT_EQ(give_back.calls()[0].u32(5), 2u);
}

TEST_F(MoviePlayerTest, StoppingFromTheFrameUpdateDrawsFramesByHandWhenAsked) {
  OpenAndPlay();
  PlaceU32(kPlay, 29);
  PlaceU32(0x82825C54, 1);
  GuestDouble pass(0x8217EA50);
  GuestDouble picture(0x8235B9F8);
  GuestDouble frame_reset(0x82150858);
  PlaceU8(0x82923170 + 21, 6);
  Call(ctx, base(), sub_821FE9C8, kPlayer, 0.016f);
  EXPECT_EQ(U32(kPlay), 30u);
  EXPECT_EQ(U32(0x82825C58), 1u);
  EXPECT_EQ(pass.calls()[0].u32(4), 1u);
  EXPECT_EQ(picture.calls()[0].u32(4), 6u);
  EXPECT_EQ(frame_reset.calls()[0].u32(3), 0x82923170u);
  // With the word set a finished decoder is no longer stepped.
  finished = true;
  const size_t closes = close.count();
  Call(ctx, base(), sub_821FE9C8, kPlayer, 0.016f);
  EXPECT_EQ(close.count(), closes);
  PlaceU32(0x82825C54, 0);
  Call(ctx, base(), sub_821FE9C8, kPlayer, 0.016f);
  EXPECT_EQ(U32(kPlay), 55u);
}

}  // namespace
