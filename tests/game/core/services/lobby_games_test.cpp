// Lobby game requests: create flags and fields, the three kinds of join, leave by delete or by
// the manager's own operation, move, settings, flags and offline, the connection-manager
// wrappers, and the create, join and leave replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t M = 0x82A673D0;
constexpr uint32_t kVt = 0x82510000;  // the manager's class-table entries: kVt + byte offset

class LobbyGamesTest : public GuestTest {
 protected:
  LobbyGamesTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    table_ = Alloc(512);
    for (uint32_t o = 0; o < 512; o += 4) PlaceU32(table_ + o, kVt + o);
    PlaceU32(M, table_);
    PlaceU32(M + 4, 0x40020000);
    buffer_ = Alloc(4096);
    PlaceU32(0x82D2A9E0, buffer_);
    object_ = Alloc(16);
    const uint32_t ot = Alloc(16);
    PlaceU32(object_, ot);
    for (uint32_t s = 0; s < 3; ++s) PlaceU32(ot + 4 * s, 0x82520000 + 4 * s);
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string ReadText(uint32_t a) {
    std::string s;
    while (U8(a + s.size()) != 0) s.push_back(char(U8(a + s.size())));
    return s;
  }
  // Keys written, by key address, in order.
  std::vector<std::pair<uint32_t, int64_t>> Fields() {
    std::vector<std::pair<uint32_t, int64_t>> out;
    for (const auto& c : text.calls()) out.push_back({c.u32(5), c.u32(6)});
    return out;
  }
  std::map<uint32_t, int32_t> Numbers() {
    std::map<uint32_t, int32_t> out;
    for (const auto& c : number.calls()) out[c.u32(5)] = static_cast<int32_t>(c.u32(6));
    return out;
  }
  void ExpectStarted() {
    EXPECT_EQ(U8(M + 16), 1);
    EXPECT_EQ(U8(M + 17), 0);
    EXPECT_EQ(U8(M + 18), 0);
    EXPECT_EQ(U32(M + 20), 0u);
    EXPECT_EQ(U32(M + 3664), 0x82010E58u);
  }

  GuestDouble text{0x82405FE0};
  GuestDouble number{0x82403A90};
  GuestDouble structure{0x82404AD0};
  GuestDouble send{0x8240E350};
  GuestDouble format{0x82520000, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40000F00); }};
  GuestDouble length{0x82520004, [](PPCContext& c, uint8_t*) { SetResult(c, 24); }};
  GuestDouble data{0x82520008, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40000E00); }};
  GuestDouble changed{kVt + 12, [](PPCContext& c, uint8_t*) { SetResult(c, 5); }};
  uint32_t table_ = 0, buffer_ = 0, object_ = 0;
};

TEST_F(LobbyGamesTest, CreateSendsFlagsAndFields) {
  GuestDouble encode(0x823663B0);
  GuestDouble prepare(kVt + 444);
  GuestDouble create(kVt + 428);
  const uint32_t p = Alloc(96);
  const uint32_t name = Alloc(64), second = Alloc(64);
  Text(name, "Cup");
  Text(second, "A-second-text-longer-than-thirty-two");
  PlaceU32(p + 4, name);
  PlaceU32(p + 8, second);
  PlaceU32(p + 20, 0xFFFFFFFF);
  PlaceU32(p + 28, 6);
  PlaceU32(p + 32, 7);
  PlaceU32(p + 36, 0x11111111);
  PlaceU32(p + 48, 0x12345678);
  PlaceU8(p + 68, 1);
  PlaceU8(p + 69, 1);
  PlaceU32(p + 80, 0x82500810);
  PlaceU32(p + 84, 0x99);
  PlaceU8(buffer_, 'X');
  Call(ctx, base(), sub_8236D590, M, p, object_);
  EXPECT_EQ(U8(buffer_), 0);
  EXPECT_EQ(U32(encode.calls()[0].u32(3)), 0x11111111u);
  EXPECT_EQ(U32(encode.calls()[0].u32(3) + 32), 0u);
  const auto n = Numbers();
  EXPECT_EQ(n.at(0x82046BD8), 0x40140);
  EXPECT_EQ(n.at(0x82046BF8), 2);
  EXPECT_EQ(n.at(0x82046BF0), 7);
  EXPECT_EQ(n.at(0x82046BE4), 6);
  EXPECT_EQ(n.count(0x82046BBC), 0u) << "-1 is left out";
  EXPECT_EQ(structure.calls()[0].u32(6), 0x40000E00u);
  EXPECT_EQ(structure.calls()[0].u32(7), 24u);
  EXPECT_EQ(structure.calls()[0].u32(8), 0x40000F00u);
  EXPECT_EQ(ReadText(M + 4184), "A-second-text-longer-than-thirt");
  EXPECT_EQ(U8(M + 4412), 0x78);
  EXPECT_EQ(U32(M + 4424), 0x82500810u);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3364)), -1);
  ExpectStarted();
  EXPECT_EQ(prepare.calls()[0].u32(5), p);
  EXPECT_EQ(create.calls()[0].u32(4), buffer_);
  EXPECT_EQ(changed.count(), 1u);

  PlaceU8(p + 68, 0);
  PlaceU8(p + 69, 0);
  Call(ctx, base(), sub_8236D590, M, p, object_);
  EXPECT_EQ(Numbers().at(0x82046BD8), 0x100);
}

TEST_F(LobbyGamesTest, JoinByTokenIdNameOrSettings) {
  GuestDouble join(kVt + 432);
  uint32_t persona = 0x40000C00;
  GuestDouble persona_name(kVt + 400, [&](PPCContext& c, uint8_t*) { SetResult(c, persona); });
  const uint32_t p = Alloc(40), name = Alloc(16);
  Text(name, "Cup");
  PlaceU32(p + 4, name);
  PlaceU32(p + 24, 0x82500810);
  struct Case {
    int32_t id;
    uint32_t token;
    uint8_t add_name;
    bool via_gset;
    uint32_t first_key;
  };
  const Case cases[] = {
      {0, 0, 1, false, 0x8201AD70},           // name
      {9, 0, 0, false, 0},                    // id (a number)
      {9, 0x40000D00, 0, false, 0x82046C1C},  // token
      {-1, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t texts = text.count(), numbers = number.count(), joins = join.count();
    const size_t sends = send.count();
    PlaceU32(p, static_cast<uint32_t>(c.id));
    PlaceU32(p + 12, c.token);
    PlaceU8(p + 32, c.add_name);
    PlaceU32(M + 3356, 0x77);
    PlaceU8(M + 3368, 1);
    PlaceU8(M + 3338, 1);
    EXPECT_EQ(Call(ctx, base(), sub_8236D920, M, object_, p).u32(), 5u);
    EXPECT_EQ(changed.calls().back().u32(4), 0xFFFFFFFFu);
    EXPECT_EQ(U8(M + 3368), 0);
    EXPECT_EQ(U8(M + 3338), 0);
    ExpectStarted();
    if (c.via_gset) {
      EXPECT_EQ(send.count() - sends, 1u);
      EXPECT_EQ(send.calls().back().u32(4), 0x67736574u);
      EXPECT_EQ(join.count(), joins);
      EXPECT_EQ(U32(M + 3356), 0x77u) << "untouched";
      continue;
    }
    EXPECT_EQ(join.count() - joins, 1u);
    EXPECT_EQ(static_cast<int32_t>(U32(M + 3356)), c.id);
    EXPECT_EQ(ReadText(M + 4152), "Cup");
    EXPECT_EQ(U32(M + 4424), 0x82500810u);
    if (c.first_key != 0) {
      EXPECT_EQ(text.calls()[texts].u32(5), c.first_key);
    } else {
      EXPECT_EQ(number.count() - numbers, 1u);
      EXPECT_EQ(number.calls().back().u32(6), 9u);
    }
    if (c.add_name) {
      EXPECT_EQ(text.calls().back().u32(6), persona);
    }
  }
}

TEST_F(LobbyGamesTest, LeaveMoveSettingsFlagsOffline) {
  uint32_t hosts = 1;
  GuestDouble host(kVt + 268, [&](PPCContext& c, uint8_t*) { SetResult(c, hosts); });
  GuestDouble leave(kVt + 456);
  Call(ctx, base(), sub_8236DF88, M);
  EXPECT_EQ(U8(M + 3339), 1);
  EXPECT_EQ(send.calls().back().u32(4), 0x6764656Cu);
  EXPECT_EQ(send.calls().back().u32(6), 0x8236DDF0u);
  EXPECT_EQ(text.calls().back().u32(5), 0x8202A4D8u);
  EXPECT_EQ(changed.count(), 2u);
  hosts = 0x100;  // only the low byte counts
  Call(ctx, base(), sub_8236DF88, M);
  EXPECT_EQ(leave.calls()[0].u32(4), buffer_);

  // Move by name sends -1 but finds the item by the id.
  const uint32_t items[2] = {Alloc(16), Alloc(16)};
  PlaceU32(items[0], 3);
  PlaceU32(items[1], 8);
  PlaceU32(M + 4456, 0x40090000);
  GuestDouble filter(0x82410FD0);
  GuestDouble rebuild(0x82411058);
  GuestDouble count(0x82410F90, [](PPCContext& c, uint8_t*) { SetResult(c, 2); });
  GuestDouble item(0x82410F98, [&](PPCContext& c, uint8_t*) { SetResult(c, items[c.r4.u32]); });
  const uint32_t name = Alloc(16);
  Text(name, "Final");
  Call(ctx, base(), sub_8236E3A0, M, 8, name);
  EXPECT_EQ(static_cast<int32_t>(Numbers().at(0x82046BD0)), -1);
  EXPECT_EQ(U32(M + 3668), items[1]);
  EXPECT_EQ(U32(M + 3672), 8u);
  EXPECT_EQ(send.calls().back().u32(6), 0x8236E2C8u);

  // Settings start no request; flags drop the bit 0x1000.
  PlaceU8(M + 16, 0);
  const uint32_t p = Alloc(32);
  PlaceU32(p + 24, 0x82500888);
  Call(ctx, base(), sub_8236E578, M, object_, p);
  EXPECT_EQ(U8(M + 16), 0);
  EXPECT_EQ(U32(M + 4424), 0x82500888u);
  EXPECT_EQ(send.calls().back().u32(6), 0x82368130u);
  PlaceU32(M + 388, 0x1100);
  Call(ctx, base(), sub_8236F488, M);
  EXPECT_EQ(number.calls().back().u32(6), 0x100u);
  ExpectStarted();
  PlaceU8(M + 16, 0);
  Call(ctx, base(), sub_82370258, M, object_);
  EXPECT_EQ(structure.calls().back().u32(5), 0x82046CBCu);
  EXPECT_EQ(send.calls().back().u32(4), 0x6F66666Cu);
  ExpectStarted();

  PlaceU32(M + 4692, 0x400C0000);
  GuestDouble quick(0x825886B8);
  GuestDouble conn_leave(0x82588808);
  Call(ctx, base(), sub_82370C40, M, 0x31u);
  Call(ctx, base(), sub_82370C70, M, 0x32u);
  const uint32_t want[2][4] = {{0x400C0000, 0x31, 0x8236DB90, M},
                               {0x400C0000, 0x32, 0x8236DDF0, M}};
  for (uint32_t a = 0; a < 4; ++a) {
    EXPECT_EQ(quick.calls()[0].u32(3 + a), want[0][a]);
    EXPECT_EQ(conn_leave.calls()[0].u32(3 + a), want[1][a]);
  }
}

TEST_F(LobbyGamesTest, Replies) {
  GuestDouble find(0x82403840, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 1); });
  GuestDouble get_number(0x82403C00, [](PPCContext& c, uint8_t*) { SetResult(c, 44); });
  GuestDouble get_string(0x82404528);
  GuestDouble counter(0x82410FF8);
  const uint32_t reply = Alloc(32);
  PlaceU32(reply + 16, 0x400D0000);
  PlaceU32(reply + 12, 0);
  Call(ctx, base(), sub_8236D4E8, 0u, reply, M);
  EXPECT_EQ(U32(M + 3356), 44u);
  EXPECT_EQ(get_string.calls()[0].u32(4), M + 4152);
  EXPECT_EQ(get_string.calls()[0].u32(5), 32u);
  PlaceU8(M + 3337, 1);
  Call(ctx, base(), sub_8236D888, 0u, reply, M);
  EXPECT_EQ(U8(M + 3337), 0);

  PlaceU32(reply + 12, 0x66756C6C);  // "full"
  PlaceU8(M + 16, 1);
  Call(ctx, base(), sub_8236D888, 0u, reply, M);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 20)), -17);
  EXPECT_EQ(U8(M + 18), 1);
  EXPECT_EQ(U8(M + 16), 0);

  PlaceU32(M + 4472, 0x400E0000);
  for (uint32_t code : {0u, 0x6A6F696Eu, 0x7567616Du}) {
    PlaceU32(reply + 12, code);
    PlaceU8(M + 3339, 1);
    PlaceU8(M + 18, 0);
    Call(ctx, base(), sub_8236DDF0, 0u, reply, M);
    EXPECT_EQ(U8(M + 3339), 1);
    EXPECT_EQ(U8(M + 18), 0);
  }
  EXPECT_EQ(counter.count(), 3u);
  EXPECT_EQ(counter.calls()[0].u32(3), 0x400E0000u);
  PlaceU32(reply + 12, 0x66756C6C);
  Call(ctx, base(), sub_8236DDF0, 0u, reply, M);
  EXPECT_EQ(U8(M + 3339), 0);
  EXPECT_EQ(U8(M + 18), 1);
}

}  // namespace
