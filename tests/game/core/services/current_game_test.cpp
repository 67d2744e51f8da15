// The current game: flag and record queries, host and own ids, free places, player texts by id,
// game ids by name, the settings reply, and the join wait, host wait and list watch over frames.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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

class CurrentGameTest : public GuestTest {
 protected:
  CurrentGameTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    Text(M + 4248, "Rider");
    table_ = Alloc(512);
    for (uint32_t s = 0; s < 128; ++s) PlaceU32(table_ + 4 * s, 0x82510000 + 4 * s);
    PlaceU32(M, table_);
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string ReadText(uint32_t a) {
    std::string s;
    while (U8(a + s.size()) != 0) s.push_back(char(U8(a + s.size())));
    return s;
  }
  void Players(const std::vector<std::pair<uint32_t, std::string>>& players) {
    PlaceU32(M + 556, static_cast<uint32_t>(players.size()));
    for (size_t i = 0; i < players.size(); ++i) {
      PlaceU32(M + 564 + 140 * i, players[i].first);
      Text(M + 568 + 140 * i, players[i].second);
    }
  }
  uint32_t Q(PPCFunc* f) { return Call(ctx, base(), f, M).u32(); }

  GuestDouble fold{0x824065F0, [this](PPCContext& c, uint8_t*) {
                     std::string a = ReadText(c.r3.u32), b = ReadText(c.r4.u32);
                     for (auto& ch : a) ch = char(std::tolower(uint8_t(ch)));
                     for (auto& ch : b) ch = char(std::tolower(uint8_t(ch)));
                     SetResult(c, a == b ? 0 : 1);
                   }};
  uint32_t in_game_ = 1;
  GuestDouble in_game{0x82510000 + 4 * 63,
                      [this](PPCContext& c, uint8_t*) { SetResult(c, in_game_); }};
  uint32_t table_ = 0;
};

TEST_F(CurrentGameTest, QueriesOverTheRecord) {
  Players({{11, "Ann"}, {12, "rider"}, {13, "Bob"}});
  Text(M + 88, "ann");
  PlaceU32(M + 388, 0x00081000);
  PlaceU32(M + 396, 4);
  EXPECT_EQ(Q(sub_82367DA0), 11u);
  EXPECT_EQ(Q(sub_82367F08), 12u);
  EXPECT_EQ(Q(sub_823683B0), 0u) << "record not received";
  EXPECT_EQ(Q(sub_82367A90), 0u);
  EXPECT_EQ(Q(sub_823695D8), 1u);
  EXPECT_EQ(Q(sub_823686E0), 0u);
  PlaceU8(M + 3336, 1);
  PlaceU8(M + 3337, 1);
  EXPECT_EQ(Q(sub_82368400), 1u);
  EXPECT_EQ(Q(sub_82367A90), 1u);
  EXPECT_EQ(Q(sub_823686E0), 1u);
  Text(M + 88, "RIDER");
  EXPECT_EQ(Q(sub_823683B0), 1u);
  PlaceU8(M + 4601, 1);
  PlaceU32(M + 3656, 77);
  EXPECT_EQ(Q(sub_82367DA0), 77u) << "released: the stored host";
  PlaceU8(M + 4601, 0);

  Players({});
  EXPECT_EQ(static_cast<int32_t>(Q(sub_82367DA0)), -1);
  EXPECT_EQ(Q(sub_82367F08), 0u);
  EXPECT_EQ(Q(sub_823683A8), M + 4020);
  PlaceU32(M + 3668, 0x40000100);
  EXPECT_EQ(Q(sub_823686C8), 0x40000120u);
}

TEST_F(CurrentGameTest, HostInARoomAndPlayerTexts) {
  in_game_ = 0;
  uint32_t in_room = 0;
  GuestDouble room(0x82510000 + 4 * 102, [&](PPCContext& c, uint8_t*) { SetResult(c, in_room); });
  const uint32_t persona_name = Alloc(16);
  GuestDouble persona_slot(0x82510000 + 4 * 100,
                           [&](PPCContext& c, uint8_t*) { SetResult(c, persona_name); });
  GuestDouble users_count(0x82510000 + 4 * 98, [](PPCContext& c, uint8_t*) { SetResult(c, 2); });
  const uint32_t persona = Alloc(64);
  Text(persona + 16, "Bob");
  GuestDouble find_persona(0x8240E9F8, [&](PPCContext& c, uint8_t*) { SetResult(c, persona); });
  uint32_t users[2] = {Alloc(96), Alloc(96)};
  PlaceU32(users[0], 21);
  Text(users[0] + 4, "Ann");
  PlaceU32(users[1], 22);
  Text(users[1] + 4, "bob");
  PlaceU32(M + 4472, 0x40080000);
  GuestDouble item(0x82410F98, [&](PPCContext& c, uint8_t*) { SetResult(c, users[c.r4.u32]); });
  EXPECT_EQ(static_cast<int32_t>(Q(sub_82367DA0)), -1) << "not in a room";
  in_room = 1;
  EXPECT_EQ(Q(sub_82367DA0), 22u);
  EXPECT_EQ(find_persona.calls()[0].u32(4), persona_name);

  GuestDouble find_key(0x82403840, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 2); });
  GuestDouble get_string(0x82404528);
  const uint32_t out = Alloc(80);
  EXPECT_EQ(Call(ctx, base(), sub_82369670, M, 22u, out).u32(), 1u);
  EXPECT_EQ(find_key.calls()[0].u32(3), users[1] + 28);
  EXPECT_EQ(find_key.calls()[0].u32(4), 0x820469A8u);
  EXPECT_EQ(get_string.calls()[0].u32(4), out);
  EXPECT_EQ(get_string.calls()[0].u32(5), 64u);

  // Not a room user: the game's entries, all eight of them, when listed.
  PlaceU32(M + 556, 1);
  PlaceU32(M + 564 + 140 * 6, 40);
  Text(M + 592 + 140 * 6, "text of six");
  PlaceU8(out, 'x');
  EXPECT_EQ(Call(ctx, base(), sub_82369670, M, 40u, out).u32(), 0u) << "not listed";
  EXPECT_EQ(U8(out), 'x');
  PlaceU8(M + 3337, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82369670, M, 40u, out).u32(), 1u);
  EXPECT_EQ(ReadText(out), "text of six");
}

TEST_F(CurrentGameTest, GameIdByName) {
  PlaceU32(M + 4456, 0x40090000);
  const uint32_t games[2] = {Alloc(64), Alloc(64)};
  PlaceU32(games[0], 3);
  Text(games[0] + 32, "Cup");
  PlaceU32(games[1], 4);
  Text(games[1] + 32, "Final");
  uint32_t view = 0;
  GuestDouble filter(0x82410FD0);
  GuestDouble rebuild(0x82411058);
  GuestDouble view_count(0x82410F90, [&](PPCContext& c, uint8_t*) { SetResult(c, view); });
  GuestDouble item(0x82410F98, [&](PPCContext& c, uint8_t*) { SetResult(c, games[c.r4.u32]); });
  const uint32_t name = Alloc(16);
  Text(name, "FINAL");
  EXPECT_EQ(static_cast<int32_t>(Call(ctx, base(), sub_82367F90, M, name).u32()), -1);
  EXPECT_EQ(item.count(), 0u);
  EXPECT_EQ(filter.calls()[0].u32(6), 0x82367D68u);
  view = 2;
  EXPECT_EQ(Call(ctx, base(), sub_82367F90, M, name).u32(), 4u);
}

TEST_F(CurrentGameTest, JoinWaitHostWaitAndListWatch) {
  GuestDouble offline(0x8240ED98);
  Players({{12, "Rider"}});
  // Join wait: nothing until the record arrives, then done.
  EXPECT_EQ(Q(sub_82366EA8), 0u);
  PlaceU8(M + 3336, 1);
  PlaceU32(M + 3360, 5);
  EXPECT_EQ(Q(sub_82366EA8), 1u);
  EXPECT_EQ(U8(M + 3338), 1);
  EXPECT_EQ(U8(M + 17), 1);
  EXPECT_EQ(U8(M + 3343), 1);
  EXPECT_EQ(U32(M + 3360), 0u);
  PlaceU32(M + 3352, 600);
  EXPECT_EQ(Q(sub_82366EA8), 0u);
  EXPECT_EQ(offline.count(), 1u) << "gives up after 600 frames";

  // Host wait: 999 frames count, the 1000th leaves and reports once.
  GuestDouble leave(0x82366BF8);
  GuestDouble vanished(0x82500810);
  PlaceU32(M + 4424, 0x82500810);
  PlaceU32(M + 4428, 0x66);
  Text(M + 4152, "Cup");
  for (int i = 0; i < 999; ++i) ASSERT_EQ(Q(sub_82366F78), 0u);
  EXPECT_EQ(leave.count(), 0u);
  EXPECT_EQ(Q(sub_82366F78), 0u);
  ASSERT_EQ(vanished.count(), 1u);
  EXPECT_EQ(vanished.calls()[0].u32(3), 1u);
  EXPECT_EQ(vanished.calls()[0].u32(4), 0x66u);
  EXPECT_EQ(leave.calls()[0].u32(3), M);
  EXPECT_EQ(U32(M + 3360), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3356)), -1);
  EXPECT_EQ(U8(M + 4152), 0);
  Text(M + 88, "Ann");
  EXPECT_EQ(Q(sub_82366F78), 1u);

  // List watch fires once.
  PlaceU32(M + 4540, 0xFFFFFFFF);
  EXPECT_EQ(Q(sub_82366E08), 0u);
  PlaceU32(M + 4540, 3);
  PlaceU32(M + 4464, 0x400A0000);
  uint32_t content = 0, count = 2;
  GuestDouble has(0x82410FF8, [&](PPCContext& c, uint8_t*) { SetResult(c, content); });
  GuestDouble items(0x82410F88, [&](PPCContext& c, uint8_t*) { SetResult(c, count); });
  GuestDouble callback(0x82500850);
  PlaceU32(M + 4544, 0x82500850);
  PlaceU32(M + 4548, 0x77);
  EXPECT_EQ(Q(sub_82366E08), 0u);
  content = 1;
  EXPECT_EQ(Q(sub_82366E08), 0u);
  count = 3;
  EXPECT_EQ(Q(sub_82366E08), 1u);
  EXPECT_EQ(Q(sub_82366E08), 1u);
  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(callback.calls()[0].u32(3), 3u);
  EXPECT_EQ(callback.calls()[0].u32(4), 0x77u);
  EXPECT_EQ(U32(M + 4544), 0u);

  // The settings reply.
  GuestDouble parse(0x82411A58);
  const uint32_t reply = Alloc(32);
  PlaceU32(reply + 12, 1);
  PlaceU32(reply + 16, 0x400B0000);
  Call(ctx, base(), sub_82368130, 0u, reply, M);
  EXPECT_EQ(parse.count(), 0u);
  PlaceU32(reply + 12, 0);
  Call(ctx, base(), sub_82368130, 0u, reply, M);
  EXPECT_EQ(parse.calls()[0].u32(3), M + 32);
  EXPECT_EQ(parse.calls()[0].u32(4), 0x400B0000u);
}

}  // namespace
