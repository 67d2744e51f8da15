// Lobby account requests: the fields each request writes, the lobby call with its completion and
// user word, the request status, and the event handler's conditions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class LobbyAccountsTest : public GuestTest {
 protected:
  LobbyAccountsTest() {
    q_ = Alloc(5600);
    for (uint32_t i = 0; i < 5600; i += 4) PlaceU32(q_ + i, 0xDBDBDBDB);
    const uint32_t table = Alloc(16);
    PlaceU32(q_, table);
    PlaceU32(table + 12, 0x82500000);
    PlaceU32(q_ + 4, 0x40004000);
    PlaceU32(q_ + 8, 0x40008000);
    tag_ = Alloc(4096);
    PlaceU32(0x82D2A9E0, tag_);
    PlaceU8(tag_, 'x');
  }
  void ExpectStarted() {
    EXPECT_EQ(U8(q_ + 16), 1);
    EXPECT_EQ(U8(q_ + 17), 0);
    EXPECT_EQ(U8(q_ + 18), 0);
    EXPECT_EQ(U8(q_ + 3342), 0);
    EXPECT_EQ(U32(q_ + 20), 0u);
    EXPECT_EQ(U32(q_ + 3664), 0x82010E58u);
  }
  uint32_t q_ = 0;
  uint32_t tag_ = 0;
  GuestDouble entry_{0x82408DA8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x4000E000); }};
  GuestDouble number_{0x82403A90};
  GuestDouble text_{0x82405FE0};
  GuestDouble send_{0x82409808};
};

TEST_F(LobbyAccountsTest, FlagRequests) {
  for (uint32_t flag : {2u, 0x100u}) {
    Call(ctx, base(), sub_8236AEF8, q_, flag);
    EXPECT_EQ(U8(tag_), 0) << "the tag text is cleared";
    const auto& n = number_.calls().back();
    EXPECT_EQ(n.u32(3), tag_);
    EXPECT_EQ(n.u32(4), 4096u);
    EXPECT_EQ(n.u32(5), 0x82046B2Cu);
    EXPECT_EQ(n.u32(6), flag == 2 ? 1u : 0u);
    const auto& s = send_.calls().back();
    const uint32_t args[5] = {0x40008000, 0x4000E000, tag_, 0x8236AE68, q_};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(s.u32(3 + r), args[r]) << r;
    ExpectStarted();
  }
  EXPECT_EQ(entry_.calls()[0].u32(3), 0x40008000u);

  std::string sent;
  GuestDouble answers(0x82405FE0, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r5.u32, 0x82046B30u);
    sent.clear();
    for (uint32_t i = 0; rex::LoadU8(b, c.r6.u32 + i) != 0; ++i) {
      sent.push_back(char(rex::LoadU8(b, c.r6.u32 + i)));
    }
  });
  struct Case {
    uint32_t a, b;
    const char* text;
  };
  for (const Case c :
       {Case{1, 0, "YN"}, Case{0, 0x200, "NN"}, Case{0x100, 3, "NY"}, Case{5, 5, "YY"}}) {
    Call(ctx, base(), sub_8236AF98, q_, c.a, c.b);
    EXPECT_EQ(sent, c.text);
    EXPECT_EQ(number_.calls().back().u32(5), 0x82046B38u);
    EXPECT_EQ(number_.calls().back().u32(6), 1u);
    EXPECT_EQ(send_.calls().back().u32(6), 0x8236AE68u);
  }
}

TEST_F(LobbyAccountsTest, AddressRequestWithItsCallback) {
  GuestDouble request(0x8240E350);
  GuestDouble status(0x82500000, [](PPCContext& c, uint8_t*) { SetResult(c, 0x31); });
  EXPECT_EQ(Call(ctx, base(), sub_8236B0D8, q_, 0x40001000u, 0x82600000u, 0x77u).u32(), 0x31u);
  EXPECT_EQ(U32(q_ + 5516), 0x82600000u);
  EXPECT_EQ(U32(q_ + 5520), 0x77u);
  ExpectStarted();
  EXPECT_EQ(text_.calls()[0].u32(5), 0x82046B40u);
  EXPECT_EQ(text_.calls()[0].u32(6), 0x40001000u);
  const uint32_t args[5] = {0x40004000, 0x6D616472, tag_, 0x823614F0, q_};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(request.calls()[0].u32(3 + r), args[r]) << r;
  EXPECT_EQ(status.calls()[0].u32(3), q_);
}

TEST_F(LobbyAccountsTest, EventEndsALeftGame) {
  const uint32_t event = Alloc(16);
  struct Case {
    uint32_t w4, w8, w12;
    uint8_t leaving;
    bool acts;
  };
  for (const Case c : {Case{2, 3, 4, 1, false}, Case{2, 3, 5, 0, false}, Case{1, 3, 5, 1, false},
                       Case{2, 3, 5, 1, true}}) {
    PlaceU32(event + 4, c.w4);
    PlaceU32(event + 8, c.w8);
    PlaceU32(event + 12, c.w12);
    for (uint32_t o : {3336u, 3337u, 3338u, 3343u, 4152u}) PlaceU8(q_ + o, 1);
    PlaceU8(q_ + 3339, c.leaving);
    PlaceU32(q_ + 3356, 4);
    PlaceU32(q_ + 3656, 5);
    PlaceU32(q_ + 3352, 6);
    PlaceU8(q_ + 17, 0);
    Call(ctx, base(), sub_8236B070, 0u, event, q_);
    for (uint32_t o : {3336u, 3337u, 3338u, 3343u, 4152u}) EXPECT_EQ(U8(q_ + o), c.acts ? 0 : 1);
    EXPECT_EQ(U8(q_ + 3339), c.acts ? 0 : c.leaving);
    EXPECT_EQ(U32(q_ + 3356), c.acts ? 0xFFFFFFFFu : 4u);
    EXPECT_EQ(U32(q_ + 3656), c.acts ? 0xFFFFFFFFu : 5u);
    EXPECT_EQ(U32(q_ + 3352), c.acts ? 0u : 6u);
    EXPECT_EQ(U8(q_ + 17), c.acts ? 1 : 0);
  }
}

}  // namespace
