// Rankings client requests: the thin queries' answers, list requests refused at selection or at
// sending and started otherwise, and the release with and without a client.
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

constexpr uint32_t kInterfaceSize = 4700;
constexpr uint32_t kStatus = 0x82501000;
constexpr uint32_t kClient = 0x82BC0000;

class RankingsTest : public GuestTest {
 protected:
  RankingsTest()
      : status_(kStatus, [this](PPCContext& c, uint8_t*) { SetResult(c, status_answer_); }),
        prepare_(0x82407C70),
        select_(0x82407B20, [this](PPCContext& c, uint8_t*) { SetResult(c, select_answer_); }),
        send_(0x82407CF8, [this](PPCContext& c, uint8_t*) { SetResult(c, send_answer_); }) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    const uint32_t table = Alloc(16);
    PlaceU32(m_, table);
    PlaceU32(table + 12, kStatus);
    PlaceU32(m_ + 4576, kClient);
  }
  GuestDouble status_, prepare_, select_, send_;
  uint32_t status_answer_ = 0x51, select_answer_ = 0, send_answer_ = 0;
  uint32_t m_ = 0;
};

TEST_F(RankingsTest, ThinQueries) {
  int32_t answer = 0;
  auto answering = [&](PPCContext& c, uint8_t*) { SetResult(c, static_cast<uint32_t>(answer)); };
  GuestDouble count(0x824080A8, answering), value(0x82407870, answering),
      list(0x82408058, answering), progress(0x82408278, answering), other(0x82408468, answering);
  struct Case {
    uint32_t function;
    int32_t answer, result;
  };
  const Case cases[] = {
      {0x823676A8, 7, 7}, {0x823676A8, -2, 0},  {0x823691B0, 4, 4},   {0x823691B0, -5, -1},
      {0x82369210, 9, 9}, {0x82369210, -1, -1}, {0x823693C0, -3, -3}, {0x823693C8, -7, -7},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    EXPECT_EQ(rex::ppc::CallAddress(ctx, base(), c.function, m_, 11, 12).s32(), c.result)
        << std::hex << c.function;
  }
  EXPECT_EQ(value.calls()[0].u32(3), kClient);
  EXPECT_EQ(value.calls()[0].u32(4), 11u);
  EXPECT_EQ(count.calls()[0].u32(5), 12u);
  EXPECT_EQ(other.calls()[0].u32(4), 0u);
  EXPECT_EQ(static_cast<int32_t>(other.calls()[0].u32(5)), -91);
}

TEST_F(RankingsTest, ListRequests) {
  struct Case {
    uint32_t select, send, result;
    uint8_t busy;
  };
  for (const Case c : {Case{0, 0, 0x51, 1}, Case{1, 0, 1, 0xDB}, Case{0, 1, 1, 1}}) {
    select_answer_ = c.select;
    send_answer_ = c.send;
    PlaceU8(m_ + 16, 0xDB);
    EXPECT_EQ(Call(ctx, base(), sub_8236EBD0, m_, 1, 2, 3, 4, 5, 6, 7).u32(), c.result);
    EXPECT_EQ(U8(m_ + 16), c.busy);
    EXPECT_EQ(prepare_.calls().back().u32(4), 1u);
    EXPECT_EQ(select_.calls().back().u32(4), 1u);
    EXPECT_EQ(select_.calls().back().u32(6), 3u);
  }
  EXPECT_EQ(U32(m_ + 3664), 0x82010E58u);
  EXPECT_EQ(U8(m_ + 17), 0);
  ASSERT_EQ(send_.count(), 2u);
  const auto& s = send_.calls()[0];
  EXPECT_EQ(s.u32(3), kClient);
  EXPECT_EQ(s.u32(4), 0u);
  EXPECT_EQ(s.u32(5), 4u);
  EXPECT_EQ(s.u32(6), 7u);
  EXPECT_EQ(s.u32(7), 5u);
  EXPECT_EQ(s.u32(8), 6u);
  EXPECT_EQ(s.u32(9), 0x8236E188u);
  EXPECT_EQ(s.u32(10), m_);
  select_answer_ = send_answer_ = 0;
  Call(ctx, base(), sub_8236EA38, m_, 1, 2, 3, 4, 5);
  EXPECT_EQ(send_.calls().back().u32(5), 4u);
  EXPECT_EQ(send_.calls().back().u32(6), 5u);
  Call(ctx, base(), sub_8236EB08, m_, 1, 2, 3, 4);
  EXPECT_EQ(static_cast<int32_t>(send_.calls().back().u32(5)), -93);
  EXPECT_EQ(send_.calls().back().u32(6), 4u);
  GuestDouble check(0x82407CF8, [](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r5.u32, 0u);
    EXPECT_EQ(c.r6.u32, 1u);
    EXPECT_EQ(rex::LoadU8(b, rex::LoadU32(b, c.r7.u32)), 0) << "one entry: an empty text";
    EXPECT_EQ(c.r8.u32, 1u);
    SetResult(c, 0);
  });
  Call(ctx, base(), sub_8236ECA8, m_, 1, 2, 3);
  EXPECT_EQ(check.count(), 1u);
}

TEST_F(RankingsTest, Release) {
  std::vector<uint32_t> asked;
  uint32_t cate = 1, list = 0;
  GuestDouble state(0x82407698, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r4.u32);
    SetResult(c, c.r4.u32 == 0x63617465 ? cate : list);
  });
  GuestDouble destroy(0x824084F8);
  PlaceU8(m_ + 3660, 1);
  PlaceU8(m_ + 17, 0);
  EXPECT_EQ(Call(ctx, base(), sub_823690B0, m_).u32(), 0x51u);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0x63617465, 0x6C697374}));
  EXPECT_EQ(U8(m_ + 17), 1);
  EXPECT_EQ(destroy.calls()[0].u32(3), kClient);
  EXPECT_EQ(U32(m_ + 4576), 0u);
  EXPECT_EQ(U8(m_ + 3660), 0);
  PlaceU8(m_ + 3660, 1);
  EXPECT_EQ(Call(ctx, base(), sub_823690B0, m_).u32(), 0x51u);
  EXPECT_EQ(U8(m_ + 3660), 1) << "no client: only the status";
  EXPECT_EQ(destroy.count(), 1u);
  PlaceU32(m_ + 4576, kClient);
  status_answer_ = 2;
  PlaceU8(m_ + 17, 0);
  asked.clear();
  Call(ctx, base(), sub_823690B0, m_);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(U8(m_ + 17), 0);
}

}  // namespace
