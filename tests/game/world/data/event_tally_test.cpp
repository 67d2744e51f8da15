// Race events in the players' tally records, the staged reset of four world modules and the
// small race-world accessors.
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
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kArray = 0x82CDFB30;
constexpr uint32_t kPlayers = 0x82CE0030, kPlayerSize = 19200;

uint32_t Tally(uint32_t s) { return kArray + 512 * s; }
uint32_t Player(uint32_t s) { return kPlayers + kPlayerSize * s; }

class EventTallyTest : public GuestTest {
 protected:
  EventTallyTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceU32(0x82CE000C, 2);
    for (uint32_t w = 0; w < 1024; w += 4) PlaceU32(kArray + w, 0);
    for (uint32_t s = 0; s < 2; ++s) {
      PlaceU8(Tally(s) + 525, 1);
      PlaceU32(Player(s) + 13520, 0);
      PlaceU8(Player(s) + 15219, 0);
      PlaceF32(Player(s) + 13500, 4.5f);
    }
    PlaceU32(kArray + 1064, 1000);
    // The mode handler: slot at byte +432 answers a record whose byte +64 is `stages_off`.
    const uint32_t mode = Alloc(16), handler = Alloc(16), table = Alloc(512);
    answer = Alloc(128);
    PlaceU32(0x828BA538, mode);
    PlaceU32(mode + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 432, 0x82400100);
  }
  void Add(uint32_t s, int32_t value, int32_t multiplier) {
    const uint32_t p = Alloc(16);
    PlaceVec3(p, float(value), 1, 2);
    Call(ctx, base(), sub_82324D58, kArray, s, value, multiplier, p);
  }
  uint32_t answer = 0;
  GuestDouble mode_query{0x82400100, [this](PPCContext& c, uint8_t*) { SetResult(c, answer); }};
  GuestDouble message{0x8219C750};
};

TEST_F(EventTallyTest, EventsScoreAndQueue) {
  for (int k = 0; k < 11; ++k) Add(1, 10, 3);
  const uint32_t t = Tally(1);
  EXPECT_EQ(int32_t(U32(t + 468)), 330);
  EXPECT_EQ(int32_t(U32(t + 504)), 330);
  EXPECT_EQ(U32(t + 456), 10u) << "the eleventh is not queued";
  EXPECT_EQ(F32(t + 16 + 16 * 9), 10.0f);
  EXPECT_EQ(U32(t + 296 + 4 * 9), 3u);
  EXPECT_EQ(F32(t + 484), 4.5f);
  EXPECT_EQ(message.count(), 0u);
  // Stage 2: the message shows once the score passes the limit, not when it equals it.
  PlaceU32(t + 520, 2);
  PlaceU32(kArray + 1064, 340);
  Add(1, 10, 1);
  EXPECT_EQ(message.count(), 0u) << "340 is not above 340";
  Add(1, 1, 1);
  ASSERT_EQ(message.count(), 1u);
  EXPECT_EQ(message.calls()[0].u32(3), 0x82A51300u + 1104);
  EXPECT_EQ(message.calls()[0].u32(4), 110u);
  EXPECT_EQ(U32(kArray + 1064), 0x7FFFFFFFu);
  Add(1, 1000, 1);
  EXPECT_EQ(message.count(), 1u);
  PlaceU8(t + 525, 0);
  Add(1, 5, 5);
  EXPECT_EQ(int32_t(U32(t + 468)), 1341) << "not running: nothing added";
}

TEST_F(EventTallyTest, EventEntry) {
  const uint32_t source = Alloc(4096), event = Alloc(512), body = Alloc(64), holder = Alloc(256),
                 o = Alloc(8192);
  PlaceU32(source + 516, body);
  PlaceVec3(body + 48, 1, 2, 3);
  PlaceU32(source + 2660, holder);
  PlaceU32(holder + 128, o);
  PlaceF32(o + 7476, 4.0f);
  PlaceF32(0x82044E78, 0.5f);
  PlaceU8(event + 490, 2);
  PlaceU8(event + 487, 0xFE);
  PlaceU32(0x82AF8C90 + 8, 25);
  PlaceU32(Tally(0) + 472, 2);
  GuestDouble stage{0x82325028};
  GuestDouble markers{0x820B02A8};
  PlaceU8(answer + 64, 0);
  Call(ctx, base(), sub_8232ED30, kArray, 0u, source, event);
  EXPECT_EQ(U32(Tally(0) + 492), 1u);
  EXPECT_EQ(int32_t(U32(Tally(0) + 468)), 50);
  EXPECT_EQ(F32(Tally(0) + 16 + 4), 4.0f) << "2 + 4 x 0.5";
  ASSERT_EQ(stage.count(), 1u);
  EXPECT_EQ(stage.calls()[0].u32(5), 25u);
  ASSERT_EQ(markers.count(), 1u);
  EXPECT_EQ(markers.calls()[0].u32(3), 0x826B2160u);
  EXPECT_EQ(int32_t(markers.calls()[0].r[5]), -2);
  // Counted only, and not at all for a player that takes no events.
  Call(ctx, base(), sub_82324D28, kArray, 0u);
  Call(ctx, base(), sub_8232ED30, kArray, 0u, source, event);
  EXPECT_EQ(U32(Tally(0) + 492), 2u);
  EXPECT_EQ(int32_t(U32(Tally(0) + 468)), 50);
  PlaceU32(Player(0) + 13520, 3);
  Call(ctx, base(), sub_8232ED30, kArray, 0u, source, event);
  EXPECT_EQ(U32(Tally(0) + 492), 2u);
  Call(ctx, base(), sub_82324D40, kArray, 0u);
  EXPECT_EQ(U8(Tally(0) + 524), 0u);
}

TEST_F(EventTallyTest, FixedBonus) {
  struct Case {
    uint8_t feeds;
    uint32_t state;
    uint8_t no_bonus;
    int32_t score;
  } cases[] = {{1, 0, 0, 50000}, {0, 0, 0, 0}, {1, 3, 0, 0}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    PlaceU32(Tally(0) + 468, 0);
    PlaceU32(Tally(0) + 500, 0);
    PlaceU8(answer + 64, c.feeds);
    PlaceU32(Player(0) + 13520, c.state);
    PlaceU8(Player(0) + 15219, c.no_bonus);
    Call(ctx, base(), sub_82324F60, kArray, 0u);
    EXPECT_EQ(int32_t(U32(Tally(0) + 468)), c.score);
    EXPECT_EQ(int32_t(U32(Tally(0) + 500)), c.score);
  }
}

TEST_F(EventTallyTest, ShownItemsAppendAgeAndExpire) {
  PlaceF32(0x82044E74, 1.0f);
  float dt = 0.25f;
  GuestDouble step{0x8210B3C8, [&](PPCContext& c, uint8_t*) { SetFloatResult(c, dt); }};
  const uint32_t t = Tally(0), item = Alloc(8);
  for (uint32_t k = 0; k < 11; ++k) {
    PlaceF32(item, float(k));
    PlaceF32(item + 4, 0.5f);
    Call(ctx, base(), sub_82324E98, kArray, 0u, k, 2u * k, item);
  }
  EXPECT_EQ(U32(t + 460), 10u);
  EXPECT_EQ(F32(t + 176), 1.0f) << "the oldest item dropped";
  EXPECT_EQ(U32(t + 376 + 4 * 9), 10u);
  EXPECT_EQ(F32(t + 336 + 4 * 9), 0.0f) << "the new item's age";
  for (uint32_t j = 0; j < 10; ++j) PlaceF32(t + 336 + 4 * j, 0.1f * float(j));
  dt = 0.05f;
  Call(ctx, base(), sub_82324BF0, kArray);
  EXPECT_EQ(U32(t + 460), 10u);
  // Ages reach 0.55 + 0.1 j: items 5 to 9 expire in one pass, the rest keep their order.
  dt = 0.5f;
  Call(ctx, base(), sub_82324BF0, kArray);
  std::vector<uint32_t> left;
  for (uint32_t k = 0; k < U32(t + 460); ++k) left.push_back(U32(t + 376 + 4 * k));
  EXPECT_EQ(left, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  const uint32_t out = Alloc(32);
  Call(ctx, base(), sub_82325418, kArray, 0u, 2u, out, out + 8, out + 12, out + 16);
  EXPECT_EQ(F32(out), 3.0f);
  EXPECT_EQ(U32(out + 8), 3u);
  EXPECT_EQ(U32(out + 12), 6u);
  EXPECT_FLOAT_EQ(F32(out + 16), 0.75f);
}

TEST_F(EventTallyTest, StagedResetOfFourModules) {
  const uint32_t block = 0x82AB6F80, step = block + 0x229064;
  uint32_t b_answer = 0;
  CallOrder order;
  GuestDouble a{0x820BC028, order.Recorder("a", [](PPCContext& c, uint8_t*) { SetResult(c, 1); })};
  GuestDouble b{0x820BC8B0,
                order.Recorder("b", [&](PPCContext& c, uint8_t*) { SetResult(c, b_answer); })};
  GuestDouble c3{0x820D3488, order.Recorder("c", [](PPCContext& c, uint8_t*) { SetResult(c, 1); })};
  GuestDouble d{0x820E31F0, order.Recorder("d", [](PPCContext& c, uint8_t*) { SetResult(c, 0); })};
  PlaceU32(step, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8232CF58, block).u32(), 0u);
  EXPECT_EQ(U32(step), 1u);
  b_answer = 1;
  EXPECT_EQ(Call(ctx, base(), sub_8232CF58, block).u32(), 1u);
  EXPECT_EQ(U32(step), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"a", "b", "b", "c", "d"}));
  EXPECT_EQ(a.calls()[0].u32(3), block + 0x214230);
  EXPECT_EQ(d.calls()[0].u32(3), block + 0x214230);
  PlaceU32(step, 4);
  EXPECT_EQ(Call(ctx, base(), sub_8232CF58, block).u32(), 1u);
  EXPECT_EQ(order.names.size(), 5u);
  PlaceU32(step, 7);
  EXPECT_EQ(Call(ctx, base(), sub_8232CF58, block).u32(), 0u);
  EXPECT_EQ(U32(step), 7u);
}

TEST_F(EventTallyTest, SmallAccessors) {
  uint32_t state_answer = 0;
  GuestDouble state{0x82104148, [&](PPCContext& c, uint8_t*) { SetResult(c, state_answer); }};
  struct Case {
    int32_t players, online;
    uint32_t answer, result;
  } cases[] = {{0, 0, 0, 0}, {2, 0, 0, 0},     {1, 1, 0, 0},
               {1, 0, 0, 1}, {1, 0, 0x100, 1}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    PlaceU32(0x82CE000C, uint32_t(c.players));
    PlaceU32(0x82CE0014, uint32_t(c.online));
    state_answer = c.answer;
    EXPECT_EQ(Call(ctx, base(), sub_8232DC88).u32(), c.result) << c.players << c.online;
  }
  EXPECT_EQ(state.count(), 3u) << "only a single local player asks";

  const uint32_t block = 0x82AB6F80, entries = block + 0x25BF68;
  PlaceU32(block + 0x25BF60, 3);
  const uint64_t keys[] = {0x11, 0x22, 0x22};
  for (uint32_t k = 0; k < 3; ++k) rex::StoreU64(base(), entries + 24 * k, keys[k]);
  GuestDouble hand_out{0x8232CEE0, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 1); }};
  EXPECT_EQ(Call(ctx, base(), sub_8232DC00, block, 0x22ull, -1).u32(), entries + 24 + 1);
  EXPECT_EQ(Call(ctx, base(), sub_8232DC00, block, 0x99ull, -1).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8232DC00, block, 0x99ull, 2).u32(), entries + 48 + 1);

  const uint32_t sizes[] = {40, 0, 12};
  uint32_t offset = 0;
  std::vector<uint32_t> offsets;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t record = Alloc(76), object = Alloc(32);
    PlaceU32(record, object);
    PlaceU32(object + 16, sizes[k]);
    offsets.push_back(offset);
    offset = Call(ctx, base(), sub_82327F50, record, offset, k).u32();
    EXPECT_EQ(U16(record + 4), offsets.back());
    EXPECT_EQ(U8(record + 70), 0xFFu);
    EXPECT_EQ(U8(record + 71), k);
  }
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 40, 40}));
  EXPECT_EQ(offset, 52u);
  const uint32_t r = Alloc(512);
  PlaceU32(r + 496, 0xABCD);
  EXPECT_EQ(Call(ctx, base(), sub_8232CC00, r).u32(), 0xABCDu);
}

}  // namespace
