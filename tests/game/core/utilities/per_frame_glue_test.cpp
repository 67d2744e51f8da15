// Game-state tests, the switch block, the movie-finished query, the interface frame, the tick
// counter's low half and the formatting wrapper.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/online/online_flow_object_fields.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t G = 0x828465E0;

class PerFrameGlueTest : public GuestTest {
 protected:
  CallOrder order_;
  uint32_t front_after_ = 0;
};

TEST_F(PerFrameGlueTest, GameStateAndSeriesTests) {
  const uint32_t host = Alloc(16);
  const struct {
    const char* what;
    uint32_t state, host, series, word;
    uint64_t two_views, series_test, either;
  } cases[] = {
      {"two views, no host", 2, 0, 0, 0, 1, 0, 1},
      {"one view, first series", 1, host, G + 380560, 0, 0, 1, 1},
      {"second series with its word 1", 0, host, G + 426856, 1, 0, 1, 1},
      {"second series with its word 2", 0, host, G + 426856, 2, 0, 0, 0},
      {"another series", 3, host, G + 288000, 1, 0, 0, 0},
      {"two views, another series", 2, host, G + 288000, 1, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82CE000C, c.state);
    PlaceU32(G + 474968, c.host);
    PlaceU32(host + 8, c.series);
    PlaceU32(G + 473140, c.word);
    sub_821041A8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.two_views);
    ctx.r3.u64 = G;
    sub_82104148(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.series_test);
    ctx.r3.u64 = G;
    sub_821041D8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.either);
  }
}

TEST_F(PerFrameGlueTest, SwitchBlockAppliesTheRequestsInOrder) {
  const uint32_t block = Alloc(4);
  const struct {
    const char* what;
    uint8_t before[4];  // state 0, state 1, follow 0, follow 1
    uint8_t a, b, c, d, e, f;
    uint8_t after[4];
  } cases[] = {
      {"B with E clear", {1, 1, 0, 0}, 0, 1, 0, 0, 0, 0, {0, 1, 1, 0}},
      {"A then C", {0, 0, 1, 1}, 1, 0, 1, 0, 1, 1, {1, 1, 0, 0}},
      {"A with E set", {0, 0, 0, 0}, 1, 0, 0, 0, 7, 0, {1, 1, 1, 1}},
      {"follow 1 takes F when follow 0 is clear", {0, 0, 0, 1}, 0, 0, 0, 0, 0, 9, {0, 1, 0, 1}},
      {"D", {0, 0, 0, 1}, 0, 0, 0, 1, 0, 0, {0, 1, 0, 0}},
      {"nothing raised", {1, 0, 0, 0}, 0, 0, 0, 0, 5, 5, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 4; ++i) PlaceU8(block + i, c.before[i]);
    PlaceU8(0x82825C37, c.a);
    PlaceU8(0x82825C48, c.b);
    PlaceU8(0x82825C4B, c.c);
    PlaceU8(0x82825C4C, c.d);
    PlaceU8(0x82825C49, c.e);
    PlaceU8(0x82825C4A, c.f);
    ctx.r3.u64 = block;
    sub_82101D08(ctx, base());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U8(block + i), c.after[i]) << i;
    for (uint32_t r :
         {0x82825C37u, 0x82825C48u, 0x82825C49u, 0x82825C4Au, 0x82825C4Bu, 0x82825C4Cu}) {
      EXPECT_EQ(U8(r), 0) << std::hex << r;
    }
  }
}

TEST_F(PerFrameGlueTest, MovieFinishedAsksTheDecoderOnlyWhilePlaying) {
  uint32_t answer = 0;
  GuestDouble decoder(0x82357CC0, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  const uint32_t owner = Alloc(64);
  const struct {
    uint32_t state, answer;
    uint64_t finished;
    size_t asked;
  } cases[] = {{28, 0x100, 0, 1}, {28, 1, 1, 1}, {27, 0, 1, 0}, {0, 0, 1, 0}};
  for (const auto& c : cases) {
    const size_t before = decoder.count();
    PlaceU32(owner + 52, c.state);
    answer = c.answer;
    ctx.r3.u64 = owner;
    sub_82101848(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.finished);
    EXPECT_EQ(decoder.count() - before, c.asked);
  }
  EXPECT_EQ(decoder.calls()[0].u32(3), owner + 4);
}

TEST_F(PerFrameGlueTest, TickLowHalf) {
  const struct {
    uint32_t counter;
    uint64_t low;
  } cases[] = {{0x1234FFFE, 0xFFFE}, {0x0001FFFF, 0}, {0xFFFF, 0}, {0x10000, 0}, {7, 7}};
  for (const auto& c : cases) {
    PlaceU32(0x82A667E0, c.counter);
    sub_82101828(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.low);
  }
}

TEST_F(PerFrameGlueTest, InterfaceFrame) {
  const std::pair<uint32_t, const char*> names[] = {
      {0x821508C0, "begin"}, {0x82150A38, "end"},   {0x820C0C30, "world"},
      {0x82223A58, "pass"},  {0x821F91D8, "front"}, {0x820E3C28, "interface"},
      {0x8217EA50, "views"}, {0x82182438, "hud"},   {0x82150858, "reset"}};
  std::vector<std::unique_ptr<GuestDouble>> owned;
  for (const auto& [address, name] : names) {
    owned.push_back(std::make_unique<GuestDouble>(
        address, order_.Recorder(name, [this, name = std::string(name)](PPCContext&, uint8_t*) {
          if (name == "front") PlaceU32(0x82A53360, front_after_);
        })));
  }
  const uint32_t user = Alloc(16);
  rex::StoreU64(base(), user + 8, 0x0009000012345678ull);
  const struct {
    const char* what;
    uint32_t begun, user_record;
    uint64_t stored;
    uint8_t draw_byte;
    uint32_t wait, state, state_after;
    std::vector<std::string> calls;
    uint32_t wait_after;
  } cases[] = {
      {"other user", 0, user, 5, 1, 0, 0, 0, {"begin"}, 0},
      {"same user, draw byte clear",
       1,
       user,
       0x0009000012345678ull,
       0,
       0,
       0,
       0,
       {"end", "world", "pass"},
       0},
      {"draw",
       0,
       user,
       0x0009000012345678ull,
       1,
       0,
       0,
       0,
       {"begin", "interface", "views", "hud", "reset"},
       0},
      {"draw, front end reaches 55",
       1,
       user,
       0x0009000012345678ull,
       1,
       1,
       54,
       55,
       {"front", "interface", "views", "hud", "reset"},
       0},
      {"draw, front end stays",
       1,
       user,
       0x0009000012345678ull,
       1,
       1,
       54,
       54,
       {"front", "interface", "views", "hud", "reset"},
       1},
      {"draw, already 55",
       1,
       user,
       0x0009000012345678ull,
       1,
       1,
       55,
       55,
       {"interface", "views", "hud", "reset"},
       0},
      {"no user record: the fallback identity",
       1,
       0,
       online_flow::kFallbackIdentity,
       1,
       0,
       0,
       0,
       {"interface", "views", "hud", "reset"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    order_.names.clear();
    PlaceU32(0x82825C58, c.begun);
    PlaceU32(0x82A59E98 + 4, c.user_record);
    rex::StoreU64(base(), 0x82A5B1F8, c.stored);
    PlaceU8(0x82A5B1F8 + 28, c.draw_byte);
    PlaceU32(0x82825C54, c.wait);
    PlaceU32(0x82A53360, c.state);
    front_after_ = c.state_after;
    sub_82103D98(ctx, base());
    EXPECT_EQ(order_.names, c.calls);
    EXPECT_EQ(U32(0x82825C58), 0u);
    EXPECT_EQ(U32(0x82825C54), c.wait_after);
  }
  EXPECT_EQ(owned[0]->calls()[0].u32(3), 0x82923170u);
  EXPECT_EQ(owned[2]->calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(owned[4]->calls()[0].u32(3), 0x82A532C8u);
  EXPECT_EQ(owned[5]->calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(owned[5]->calls()[0].u32(4), 0u);
  EXPECT_EQ(owned[6]->calls()[0].u32(4), 0u);
  EXPECT_EQ(owned[7]->calls()[0].u32(3), 0x825EF480u);
}

TEST_F(PerFrameGlueTest, FormatterHandsTheArgumentsOnAsAList) {
  std::vector<uint64_t> seen;
  GuestDouble format(0x8259D9A8, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x82600000u);
    EXPECT_EQ(c.r4.u32, 0x82600100u);
    for (uint32_t k = 0; k < 8; ++k) seen.push_back(rex::LoadU64(base(), c.r5.u32 + 8 * k));
    SetResult(c, 42);
  });
  // The caller's outgoing area holds the ninth and tenth arguments.
  rex::StoreU64(base(), ctx.r1.u32 + 0x50, 909);
  rex::StoreU64(base(), ctx.r1.u32 + 0x58, 1010);
  ctx.r3.u64 = 0x82600000;
  ctx.r4.u64 = 0x82600100;
  for (int r = 5; r <= 10; ++r) ctx.gpr(r).u64 = 0x1000000000ull + 100 * r;
  sub_82101778(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 42u);
  EXPECT_EQ(seen,
            (std::vector<uint64_t>{0x1000000000ull + 500, 0x1000000000ull + 600,
                                   0x1000000000ull + 700, 0x1000000000ull + 800,
                                   0x1000000000ull + 900, 0x1000000000ull + 1000, 909, 1010}));
}

}  // namespace
