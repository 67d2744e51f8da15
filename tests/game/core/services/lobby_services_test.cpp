// Lobby services: the news address over a table of templates, report reasons, the room name's
// bound, name queries and their repeat, the "onln" reply, download release, shutdown and pump.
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
constexpr uint32_t kVt = 0x82510000;

class LobbyServicesTest : public GuestTest {
 protected:
  LobbyServicesTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    table_ = Alloc(512);
    for (uint32_t o = 0; o < 512; o += 4) PlaceU32(table_ + o, kVt + o);
    PlaceU32(M, table_);
    PlaceU32(M + 4, 0x40020000);
    PlaceU32(0x82D2A9E0, Alloc(4096));
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string ReadText(uint32_t a) {
    std::string s;
    while (U8(a + s.size()) != 0) s.push_back(char(U8(a + s.size())));
    return s;
  }
  GuestDouble changed{kVt + 12};
  GuestDouble number{0x82403A90};
  GuestDouble text{0x82405FE0};
  GuestDouble send{0x8240E350};
  uint32_t table_ = 0;
};

TEST_F(LobbyServicesTest, NewsAddress) {
  const uint32_t self = Alloc(600);
  PlaceBytes(self + 548, "enGB", 4);
  std::string configured;
  GuestDouble blocks(0x8240E778, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 == 0x73656C66 ? self : 0x40030000u);
  });
  GuestDouble find(0x82403840, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40030010); });
  GuestDouble get(0x82404528, [&](PPCContext& c, uint8_t*) { Text(c.r4.u32, configured); });
  PlaceU8(M + 3340, 1);
  struct Case {
    std::string tmpl;
    uint32_t size;
    std::string out;
  };
  const Case cases[] = {
      {"http://n/%s/%s/news", 64, "http://n/en/GB/news"},
      {"a%s-%s-%s", 64, "aen-GB-%s"},
      {"100%% %d plain", 64, "100% %d plain"},
      {"http://n/%s/%s/news", 8, "http://"},
      {"", 8, ""},
  };
  const uint32_t out = Alloc(80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpl);
    configured = c.tmpl;
    for (uint32_t i = 0; i < 80; ++i) PlaceU8(out + i, 'Z');
    Call(ctx, base(), sub_8236D428, M, out, c.size);
    EXPECT_EQ(ReadText(out), c.out);
    EXPECT_EQ(U8(out + c.size), 'Z') << "within the size";
  }
  EXPECT_EQ(get.calls()[0].u32(6), 0x82010E58u);
}

TEST_F(LobbyServicesTest, ReportRoomClipAndNameQueries) {
  for (uint32_t reason = 0; reason < 8; ++reason) {
    Call(ctx, base(), sub_8236F148, M, 0x40001000u, reason, 0x82500900u, 0x91u);
    const uint32_t want[8] = {0x101, 0x203, 0x301, 0x401, 0x503, 0x603, 0x701, 0x701};
    EXPECT_EQ(number.calls().back().u32(5), 0x8201A9A4u);
    EXPECT_EQ(number.calls().back().u32(6), want[reason]) << reason;
  }
  EXPECT_EQ(send.calls().back().u32(4), 0x72657074u);
  EXPECT_EQ(U32(M + 4508), 0x82500900u);
  EXPECT_EQ(U8(M + 16), 0) << "no status change";

  Text(0x82046D28, "room-%u-with-a-long-name-that-goes-on-and-on-and-on-past-the-end");
  Call(ctx, base(), sub_823722A0, M, 7u, 0u, 3u);
  const uint32_t name = text.calls().back().u32(6);
  EXPECT_EQ(text.calls().back().u32(5), 0x8201AD70u);
  EXPECT_EQ(ReadText(name).size(), 63u);
  EXPECT_EQ(ReadText(name).substr(0, 7), "room-7-");
  EXPECT_EQ(send.calls().back().u32(4), 0x726F6F6Du);
  EXPECT_EQ(U8(M + 16), 1);

  PlaceU8(M + 16, 0);
  Call(ctx, base(), sub_82370330, M, 0x40001000u, 12u);
  EXPECT_EQ(send.calls().back().u32(4), 0x636C6970u);
  EXPECT_EQ(U8(M + 16), 1);

  GuestDouble make(0x82407418, [](PPCContext& c, uint8_t*) { SetResult(c, 0x400F0000); });
  GuestDouble query(0x82407528);
  const uint32_t who = Alloc(16);
  Text(who, "Rider");
  PlaceU8(M + 3660, 1);
  Call(ctx, base(), sub_8236E908, M, who);
  EXPECT_EQ(U8(M + 3660), 0);
  EXPECT_EQ(U32(M + 4576), 0x400F0000u);
  EXPECT_EQ(ReadText(M + 4580), "Rider");
  EXPECT_EQ(query.calls()[0].u32(3), 0x400F0000u);
  EXPECT_EQ(query.calls()[0].u32(5), 0x823693D8u);
  const size_t calls = changed.count();
  Call(ctx, base(), sub_8236E9A0, M, who);
  EXPECT_EQ(query.count(), 1u) << "same name";
  EXPECT_EQ(changed.count(), calls + 1);
  Text(who, "Ann");
  Call(ctx, base(), sub_8236E9A0, M, who);
  EXPECT_EQ(query.count(), 2u);
  EXPECT_EQ(ReadText(M + 4580), "Ann");
}

TEST_F(LobbyServicesTest, NameStepOnlineReplyReleaseShutdownAndPump) {
  PlaceU32(M + 8, 0x40010000);
  GuestDouble set_step(0x82409108);
  GuestDouble entry(0x82408DA8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x55); });
  GuestDouble start(0x82409808);
  const uint32_t name = Alloc(64);
  Text(name, "A-player-name-that-is-far-too-long-for-it");
  Call(ctx, base(), sub_82370B28, M, name);
  EXPECT_EQ(set_step.calls()[0].u32(4), 2u);
  EXPECT_EQ(start.calls()[0].u32(4), 0x55u);
  EXPECT_EQ(start.calls()[0].u32(6), 0x8236AE68u);
  EXPECT_EQ(start.calls()[0].u32(7), M);
  EXPECT_EQ(ReadText(M + 4216).size(), 31u);
  EXPECT_EQ(ReadText(M + 4248).size(), 31u);

  GuestDouble parse(0x82412470, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32, 0x1234);
    rex::StoreU32(b, c.r3.u32 + 304, 0x5678);
  });
  uint32_t summary = 0;
  GuestDouble once(0x82500990, [&](PPCContext& c, uint8_t* b) {
    summary = c.r3.u32;
    if (summary != 0) {
      EXPECT_EQ(rex::LoadU32(b, summary + 4), 0x1234u);
      EXPECT_EQ(rex::LoadU32(b, summary + 8), 0x5678u);
      EXPECT_EQ(rex::LoadU32(b, summary + 12) - rex::LoadU32(b, summary), 316u);
    }
  });
  const uint32_t reply = Alloc(32);
  PlaceU32(reply + 12, 0);
  PlaceU32(M + 4516, 0x82500990);
  PlaceU32(M + 4520, 0x71);
  Call(ctx, base(), sub_8236E1F0, 0u, reply, M);
  ASSERT_EQ(once.count(), 1u);
  EXPECT_NE(summary, 0u);
  EXPECT_EQ(once.calls()[0].u32(4), 0x71u);
  EXPECT_EQ(U8(M + 17), 1);
  EXPECT_EQ(U32(M + 4516), 0u);
  PlaceU32(reply + 12, 0x66756C6C);
  PlaceU32(M + 4516, 0x82500990);
  Call(ctx, base(), sub_8236E1F0, 0u, reply, M);
  EXPECT_EQ(once.calls()[1].u32(3), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 20)), -17);
  Call(ctx, base(), sub_8236E1F0, 0u, reply, M);
  EXPECT_EQ(once.count(), 2u) << "cleared after the call";

  GuestDouble release(0x823478E8);
  GuestDouble destroy(0x82413AB8);
  PlaceU32(M + 4660, 0x40001000);
  PlaceU32(M + 4668, 1);
  PlaceU32(M + 4648, 0x40002000);
  Call(ctx, base(), sub_8236F410, M);
  EXPECT_EQ(release.count(), 0u) << "borrowed";
  EXPECT_EQ(U32(M + 4660), 0x40001000u);
  EXPECT_EQ(destroy.calls()[0].u32(3), 0x40002000u);
  EXPECT_EQ(U32(M + 4648), 0u);
  PlaceU32(M + 4668, 0);
  Call(ctx, base(), sub_8236F410, M);
  EXPECT_EQ(release.calls()[0].u32(3), 0x82D2B3A0u);
  EXPECT_EQ(release.calls()[0].u32(4), 0x40001000u);
  EXPECT_EQ(U32(M + 4660), 0u);

  GuestDouble cleanup(0x8236CBC0);
  GuestDouble reset(0x8240EDA0);
  Call(ctx, base(), sub_8236CCC8, M);
  EXPECT_EQ(cleanup.calls()[0].u32(3), M);
  EXPECT_EQ(reset.calls()[0].u32(3), 0x40020000u);
  EXPECT_EQ(U8(M + 4601), 1);

  GuestDouble idle(0x82414AC8);
  const uint32_t pump = Alloc(24);
  PlaceU32(pump + 20, 0xABC);
  EXPECT_EQ(Call(ctx, base(), sub_82370928, pump, 0x1234u).u32(), 0xABCu);
  EXPECT_EQ(U32(pump + 16), 0x1234u);
  EXPECT_EQ(idle.count(), 1u);
}

}  // namespace
