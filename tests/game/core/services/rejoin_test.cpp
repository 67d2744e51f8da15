// The connection check (a duplicate login handled once, a pending loss clearing the game state)
// and the rejoin sequence through its steps: the self block, the game query, the search of the
// game list and the move.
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

constexpr uint32_t M = 0x82A673D0;
constexpr uint32_t kLobby = 0x40020000;
constexpr uint32_t kLogin = 0x40010000;

class RejoinTest : public GuestTest {
 protected:
  RejoinTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    PlaceU32(M + 4, kLobby);
    PlaceU32(M + 8, kLogin);
    buffer_ = Alloc(4096);
    PlaceU32(0x82D2A9E0, buffer_);
    PlaceU8(buffer_, 'X');
  }
  uint32_t Step() { return Call(ctx, base(), sub_823719B8, M).u32(); }
  uint32_t buffer_ = 0;
};

TEST_F(RejoinTest, DuplicateLoginIsHandledOnce) {
  uint32_t status = 0x2D647570;  // "-dup"
  GuestDouble conn(0x8240A8F0, [&](PPCContext& c, uint8_t*) { SetResult(c, status); });
  GuestDouble cancel(0x82408D38);
  const uint32_t table = Alloc(64);
  PlaceU32(table + 48, 0x82500480);
  PlaceU32(M, table);
  GuestDouble duplicate(0x82500480);
  GuestDouble lost(0x82500490);
  PlaceU32(M + 4500, 0x82500490);
  PlaceU32(M + 4504, 0xC7);
  PlaceU8(M + 3341, 1);
  PlaceU8(M + 16, 1);
  PlaceU8(M + 3336, 1);
  PlaceU8(M + 3337, 1);
  PlaceU32(M + 3356, 12);
  PlaceU32(M + 3668, 0x40000100);
  PlaceU8(M + 4152, 'G');

  EXPECT_EQ(Call(ctx, base(), sub_8236D1D0, M).u32(), 1u);
  EXPECT_EQ(conn.calls()[0].u32(3), 0x636F6E6Eu);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 20)), -53);
  EXPECT_EQ(U8(M + 18), 1);
  EXPECT_EQ(U8(M + 16), 0);
  EXPECT_EQ(U8(M + 3341), 0);
  ASSERT_EQ(duplicate.count(), 1u);
  ASSERT_EQ(lost.count(), 1u);
  EXPECT_EQ(lost.calls()[0].u32(3), 0xFFFFFFFFu);
  EXPECT_EQ(lost.calls()[0].u32(4), 0xC7u);
  EXPECT_EQ(U8(M + 3336), 0);
  EXPECT_EQ(U8(M + 3337), 0);
  EXPECT_EQ(U32(M + 3356), 0xFFFFFFFFu);
  EXPECT_EQ(U32(M + 3668), 0u);
  EXPECT_EQ(U8(M + 4152), 0);
  EXPECT_EQ(cancel.calls()[0].u32(3), kLogin);
  EXPECT_EQ(U32(M + 8), 0u);

  // The second "-dup" changes nothing while -53 is held.
  PlaceU8(M + 18, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8236D1D0, M).u32(), 0u);
  EXPECT_EQ(U8(M + 18), 0);
  EXPECT_EQ(lost.count(), 1u);

  // A pending loss is handled whatever the status says.
  status = 0x6F70656E;
  PlaceU8(M + 3342, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8236D1D0, M).u32(), 1u);
  EXPECT_EQ(lost.count(), 2u);
  EXPECT_EQ(cancel.count(), 1u) << "no login object left";
}

TEST_F(RejoinTest, SequenceFindsTheGameAndMoves) {
  const uint32_t self = Alloc(320);
  PlaceU32(self, 1);
  PlaceU32(self + 32, 0x0A000001);
  PlaceU32(self + 304, 0);
  GuestDouble self_block(0x8240E778, [&](PPCContext& c, uint8_t*) { SetResult(c, self); });
  const uint32_t address_text = Alloc(32);
  PlaceBytes(address_text, "10.0.0.1:3658-and-more", 23);
  GuestDouble address(0x82411600, [&](PPCContext& c, uint8_t*) { SetResult(c, address_text); });
  GuestDouble number(0x82403A90);
  GuestDouble text(0x82405FE0);
  GuestDouble send(0x8240E350, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble offline(0x8240ED98);

  EXPECT_EQ(Step(), 0u) << "idle";
  PlaceU32(M + 12, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(M + 12), 1u) << "not logged in: waits";
  PlaceU8(M + 3340, 1);

  // No game in the self block: done at once.
  PlaceU8(M + 3336, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(M + 12), 0u);
  EXPECT_EQ(U8(M + 17), 1);
  EXPECT_EQ(U8(M + 3336), 0);
  std::string own;
  for (uint32_t i = 0; U8(M + 4484 + i) != 0; ++i) own.push_back(char(U8(M + 4484 + i)));
  EXPECT_EQ(own, "10.0.0.1:3658-a") << "cut to the 16-byte field";
  EXPECT_EQ(address.calls()[0].u32(3), 0x0A000001u);

  // A game: the query goes out.
  PlaceU32(self + 304, 77);
  PlaceU32(M + 12, 1);
  PlaceU8(M + 17, 0);
  Step();
  EXPECT_EQ(U32(M + 12), 2u);
  EXPECT_EQ(U32(M + 3356), 77u);
  EXPECT_EQ(U8(buffer_), 0);
  EXPECT_EQ(number.calls()[0].u32(3), buffer_);
  EXPECT_EQ(number.calls()[0].u32(4), 4096u);
  EXPECT_EQ(number.calls()[0].u32(5), 0x82046BD0u);
  EXPECT_EQ(number.calls()[0].u32(6), 77u);
  EXPECT_EQ(send.calls()[0].u32(4), 0x67676574u);
  EXPECT_EQ(send.calls()[0].u32(6), 0x8236D3A0u);
  EXPECT_EQ(send.calls()[0].u32(7), M);

  Step();
  EXPECT_EQ(U32(M + 12), 2u) << "waits for the reply";
  PlaceU8(M + 18, 1);
  Step();
  EXPECT_EQ(U32(M + 12), 3u);
  EXPECT_EQ(offline.count(), 1u) << "a failed query drops the connection";

  // The list: empty first, then with the game.
  const uint32_t list = 0x40030000;
  PlaceU32(M + 4456, list);
  PlaceU32(M + 3672, 77);
  uint32_t count = 0;
  const uint32_t items[2] = {Alloc(64), Alloc(64)};
  PlaceU32(items[0], 5);
  PlaceU32(items[1], 77);
  GuestDouble filter(0x82410FD0);
  GuestDouble rebuild(0x82411058);
  GuestDouble list_count(0x82410F88, [&](PPCContext& c, uint8_t*) { SetResult(c, count); });
  GuestDouble item(0x82410F98, [&](PPCContext& c, uint8_t*) { SetResult(c, items[c.r4.u32]); });
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(M + 12), 3u);
  EXPECT_EQ(filter.calls()[0].u32(3), list);
  EXPECT_EQ(filter.calls()[0].u32(5), 1u);
  EXPECT_EQ(filter.calls()[0].u32(6), 0x82367D68u);
  count = 2;
  PlaceU8(M + 16, 0);
  Step();
  EXPECT_EQ(U32(M + 12), 4u);
  EXPECT_EQ(U32(M + 3668), items[1]);
  EXPECT_EQ(text.calls()[0].u32(5), 0x8201AD70u);
  EXPECT_EQ(text.calls()[0].u32(6), items[1] + 32);
  EXPECT_EQ(send.calls().back().u32(4), 0x6D6F7665u);
  EXPECT_EQ(send.calls().back().u32(6), 0x8236E188u);
  EXPECT_EQ(U8(M + 16), 1);
  EXPECT_EQ(U8(M + 18), 0);
  EXPECT_EQ(U32(M + 3664), 0x82010E58u);

  PlaceU8(M + 17, 1);
  PlaceU32(M + 3352, 9);
  Step();
  EXPECT_EQ(U32(M + 12), 0u);
  EXPECT_EQ(U8(M + 3337), 1);
  EXPECT_EQ(U32(M + 3352), 0u);
  EXPECT_EQ(U8(M + 17), 0);

  // A failed move drops the connection and ends the sequence.
  PlaceU32(M + 12, 4);
  PlaceU8(M + 18, 1);
  Step();
  EXPECT_EQ(U32(M + 12), 0u);
  EXPECT_EQ(offline.count(), 2u);
  PlaceU32(M + 12, 9);
  EXPECT_EQ(Step(), 1u);
}

}  // namespace
