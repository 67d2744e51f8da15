// The login flow's request record: queueing, posting one request per call, the pending request
// and the accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class LoginRequestTest : public GuestTest {
 protected:
  LoginRequestTest()
      : post_(0x820A38E8, [this](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, 0x82A59E98u);
          posted.push_back({c.r4.u64, c.r5.u32, c.r6.u32});
        }) {
    record = Alloc(0x1280);
  }
  void Queue(uint64_t key, uint32_t index) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = key;
    ctx.r5.u64 = index;
    sub_820ACD58(ctx, base());
  }
  uint64_t PostNext() {
    ctx.r3.u64 = record;
    sub_820ACDC8(ctx, base());
    return ctx.r3.u64;
  }
  struct Posted {
    uint64_t key;
    uint32_t index, flag;
    bool operator==(const Posted&) const = default;
  };
  uint32_t record = 0;
  std::vector<Posted> posted;

 private:
  GuestDouble post_;
};

TEST_F(LoginRequestTest, QueuePostsFromTheLastDownToTheStopIndexThenResets) {
  for (uint32_t k = 0; k < 3; ++k) Queue(0x1111000000000000ull + k, 10 + k);
  EXPECT_EQ(U32(record + 0x50), 3u);
  PlaceU8(record + 0x9A, 3);
  PlaceU8(record + 0x98, 1);
  PlaceU32(record + 0x68, 5);
  PlaceU32(record + 0x94, 5);
  EXPECT_EQ(PostNext(), 1u);
  EXPECT_EQ(PostNext(), 1u);
  EXPECT_EQ(U8(record + 0x9A), 1);
  EXPECT_EQ(PostNext(), 0u);  // the stop index: reset
  EXPECT_EQ(posted,
            (std::vector<Posted>{{0x1111000000000002ull, 12, 1}, {0x1111000000000001ull, 11, 1}}));
  EXPECT_EQ(U32(record + 0x50), 0u);
  EXPECT_EQ(U32(record + 0x00), 1u);
  EXPECT_EQ(U32(record + 0x68), 0u);
  EXPECT_EQ(U32(record + 0x94), 0u);
  EXPECT_EQ(rex::LoadU64(base(), record + 0x08 + 16), 0u);
  EXPECT_EQ(U8(record + 0x98), 0);
}

TEST_F(LoginRequestTest, IndexOnePostsSlotZeroAndIndexZeroPostsNothing) {
  Queue(0xAAull, 4);
  PlaceU8(record + 0x9A, 1);
  PlaceU8(record + 0x98, 7);
  EXPECT_EQ(PostNext(), 1u);
  EXPECT_EQ(U8(record + 0x9A), 0);
  EXPECT_EQ(PostNext(), 1u);  // index 0 names no slot
  EXPECT_EQ(U8(record + 0x9A), 0);
  EXPECT_EQ(posted, (std::vector<Posted>{{0xAAull, 4, 1}}));
  PlaceU8(record + 0x9A, 9);  // past the queue: nothing posted either
  PostNext();
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(U8(record + 0x9A), 8);
}

TEST_F(LoginRequestTest, FullQueueTakesNoMore) {
  for (uint32_t k = 0; k < 8; ++k) Queue(0x100 + k, k);
  EXPECT_EQ(U32(record + 0x50), 6u);
  EXPECT_EQ(U32(record + 0x38), 0u);  // the first index is not overwritten by a seventh key
  EXPECT_EQ(rex::LoadU64(base(), record + 0x08 + 40), 0x105u);
  ctx.r3.u64 = record;
  sub_820ACD88(ctx, base());
  EXPECT_EQ(U32(record + 0x50), 0u);
  EXPECT_EQ(U32(record + 0x38 + 20), 0u);
  EXPECT_EQ(U32(record), 1u);
}

TEST_F(LoginRequestTest, PendingRequestPostsTheFirstSlotAndKeepsAValidFlowState) {
  Queue(0x77, 3);
  for (const auto& [state, after] :
       {std::pair<uint32_t, uint32_t>{0, 0}, {1, 1}, {2, 2}, {3, 0}, {0xFFFFFFFF, 0}}) {
    PlaceU32(0x82A5900C, state);
    ctx.r3.u64 = record;
    ctx.r4.u64 = 0x123456789ull;
    ctx.r5.u64 = 5;
    ctx.r6.u64 = 6;
    ctx.r7.u64 = 0x101;
    sub_820AD830(ctx, base());
    EXPECT_EQ(U32(0x82A5900C), after);
  }
  EXPECT_EQ(rex::LoadU64(base(), record + 0x58), 0x123456789ull);
  EXPECT_EQ(U32(record + 0x60), 5u);
  EXPECT_EQ(U32(record + 0x64), 6u);
  EXPECT_EQ(U8(record + 0x1274), 1);
  EXPECT_EQ(posted.back(), (Posted{0x77, 3, 0}));
  ctx.r3.u64 = record;
  sub_820AD8B8(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x123456789ull);
}

TEST_F(LoginRequestTest, Accessors) {
  ctx.r3.u64 = record;
  ctx.r4.u64 = 4;
  ctx.r5.u64 = 99;
  sub_820ACD48(ctx, base());
  EXPECT_EQ(U32(record), 4u);
  EXPECT_EQ(U32(record + 0x1270), 99u);
  for (const auto& [a, b, expected] :
       {std::tuple<uint32_t, uint32_t, uint64_t>{2, 4, 0}, {2, 2, 0}, {2, 3, 99}, {1, 4, 99}}) {
    PlaceU32(0x82A52E8C, a);
    PlaceU32(0x82A52E94, b);
    ctx.r3.u64 = record;
    sub_820AD5E0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, expected);
  }
  ctx.r3.u64 = record;
  ctx.r4.u64 = 0x1FF;
  sub_820AD828(ctx, base());
  EXPECT_EQ(U8(record + 0x1D1), 0xFF);
  const uint32_t player = Alloc(0x100);
  ctx.r3.u64 = record;
  ctx.r4.u64 = player;
  ctx.r5.u64 = 6;
  sub_820AD8C0(ctx, base());
  EXPECT_EQ(U8(record + 0x270), 6);
  EXPECT_EQ(U8(player + 0xA9), 6);
}

TEST_F(LoginRequestTest, MovieCalls) {
  std::vector<std::vector<uint32_t>> calls;
  GuestDouble movie(0x82427C40, [&](PPCContext& c, uint8_t*) {
    calls.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32});
  });
  sub_820AD8D0(ctx, base());
  for (uint32_t flag : {1u, 0u}) {
    ctx.r4.u64 = flag;
    sub_820AD8F0(ctx, base());
  }
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ((std::vector<uint32_t>(calls[0].begin(), calls[0].begin() + 4)),
            (std::vector<uint32_t>{0x8200FC7C, 0, 0x8200FCAC, 0}));
  EXPECT_EQ(calls[1][0], 0x8200FCC8u);
  EXPECT_NE(calls[1][1], 0u);  // a result slot
  EXPECT_EQ(calls[1][2], 0x8200FCD4u);
  EXPECT_EQ(calls[1][3], 1u);
  EXPECT_EQ(calls[1][4], 0x8200FCF8u);
  EXPECT_EQ(calls[2][4], 0x8200FCF0u);
}

}  // namespace
