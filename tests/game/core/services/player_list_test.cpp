// The online player list: search by id, removal of every player with their connection slots,
// second-list marks, bindings added and removed (the last one swapped into the gap), record
// set-ups and the packet checksum.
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

constexpr uint32_t L = 0x82A66898;

class OnlinePlayerListTest : public GuestTest {
 protected:
  OnlinePlayerListTest() {
    vtable_ = Alloc(16);
    PlaceU32(vtable_ + 4, kLeaveFn);
    for (uint32_t i = 0; i < 4; ++i) {
      players_[i] = Alloc(1208);
      PlaceU32(players_[i], vtable_);
      PlaceU32(players_[i] + 8, 100 + i);
    }
    for (uint32_t o = 0; o < 2444; o += 4) PlaceU32(L + o, 0);
    PlaceBytes(0x82046A74, "Player-default-name", 20);
  }
  static constexpr uint32_t kLeaveFn = 0x82500600;
  uint32_t vtable_ = 0;
  uint32_t players_[4] = {};
};

TEST_F(OnlinePlayerListTest, FindByIdAndRemoveAll) {
  PlaceU32(L + 8, players_[0]);
  PlaceU32(L + 12, 0);
  PlaceU32(L + 16, players_[2]);
  PlaceU32(L + 32, 3);
  PlaceU32(L + 104, 100);  // the local player
  PlaceU32(L + 112, 7);
  struct Case {
    int32_t id;
    uint32_t player;
  };
  for (const Case c : {Case{102, players_[2]}, Case{100, 0}, Case{101, 0}, Case{-1, 0}}) {
    EXPECT_EQ(Call(ctx, base(), sub_823656F8, L, c.id).u32(), c.player) << c.id;
  }

  // Connection slots of players 100 and 102; the flagged player is 102.
  const uint32_t conn = L + 1988;
  for (uint32_t s = 0; s < 6; ++s) PlaceU32(conn + 44 + 56 * s + 12, 0xFFFFFFFF);
  PlaceU32(conn + 44 + 56 * 4 + 12, 102);
  PlaceU32(conn + 44 + 56 * 1 + 12, 100);
  PlaceU32(conn + 440, 102);
  PlaceU8(conn + 436, 1);
  PlaceU32(L + 60, 1);
  PlaceU32(L + 36, players_[3]);
  GuestDouble leave(kLeaveFn);
  Call(ctx, base(), sub_82365460, L);
  ASSERT_EQ(leave.count(), 2u);
  EXPECT_EQ(leave.calls()[0].u32(3), players_[0]);
  EXPECT_EQ(leave.calls()[1].u32(3), players_[2]);
  EXPECT_EQ(U32(L + 60), 3u);
  EXPECT_EQ(U32(L + 40), players_[0]);
  EXPECT_EQ(U32(L + 44), players_[2]);
  for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(U32(L + 8 + 4 * j), 0u);
  EXPECT_EQ(U32(L + 32), 0u);
  EXPECT_EQ(U32(L + 104), 0xFFFFFFFFu);
  EXPECT_EQ(U32(L + 112), 0xFFFFFFFFu);
  for (uint32_t s : {1u, 4u}) {
    EXPECT_EQ(U32(conn + 44 + 56 * s + 12), 0xFFFFFFFFu);
    EXPECT_EQ(U32(conn + 44 + 56 * s + 8), 4u);
    EXPECT_EQ(U32(conn + 44 + 56 * s + 40), 0xFFFFFFFFu);
  }
  EXPECT_EQ(U8(conn + 436), 0);
}

TEST_F(OnlinePlayerListTest, SecondListMarksAndSecondId) {
  PlaceU32(L + 64, players_[1]);
  PlaceU32(L + 68, players_[2]);
  PlaceU32(L + 72, players_[1]);
  PlaceU32(L + 88, 2);
  Call(ctx, base(), sub_82365550, L, 0u, 0u, 101);
  EXPECT_EQ(U8(L + 92), 1);
  EXPECT_EQ(U8(L + 93), 0);
  EXPECT_EQ(U8(L + 94), 0) << "past the count";

  Call(ctx, base(), sub_82365D50, L, 102);
  EXPECT_EQ(U32(L + 112), 102u);
  PlaceU32(L + 8, players_[2]);
  PlaceU32(L + 32, 1);
  PlaceU32(L + 104, 0xFFFFFFFF);
  const uint32_t part = Alloc(64);
  PlaceU32(part + 32, L);
  GuestDouble cleanup(0x82365E88);
  Call(ctx, base(), sub_82365FD0, part);
  ASSERT_EQ(cleanup.count(), 1u);
  EXPECT_EQ(cleanup.calls()[0].u32(3), part);
  EXPECT_EQ(cleanup.calls()[0].u32(4), players_[2]);
}

TEST_F(OnlinePlayerListTest, BindingsAddAndRemove) {
  const uint32_t p = players_[0];
  for (uint32_t i = 0; i < 1208; ++i) PlaceU8(p + i, 0xDB);
  Call(ctx, base(), sub_823648E0, p, 0x55u);
  EXPECT_EQ(U32(p + 8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(p + 12), 0x55u);
  EXPECT_EQ(U32(p + 4), 0u);
  EXPECT_EQ(U32(p + 36), 0xFFFFFFFFu);
  EXPECT_EQ(U32(p + 1196), 0u);
  EXPECT_EQ(U8(p + 1201), 0);
  std::string name;
  for (uint32_t i = 0; U8(p + 20 + i) != 0 && i < 16; ++i) name.push_back(char(U8(p + 20 + i)));
  EXPECT_EQ(name, "Player-default-");
  EXPECT_EQ(U8(p + 35), 0) << "terminated within 16 bytes";

  const uint32_t links = Alloc(64);
  for (uint32_t i = 0; i < 64; ++i) PlaceU8(links + i, 0);
  PlaceU8(links + 0, 3);  // linked: kept as it is
  PlaceU8(links + 3, 1);
  PlaceU8(links + 8, 3);  // bit 1 and 0 but byte +3 not 1: reset
  for (uint32_t b = 0; b < 3; ++b) {
    Call(ctx, base(), sub_82364AC0, p, 10 + b, 100 + b, links + 8 * b, b == 1 ? links + 32 : 0u, 1u,
         2u, 3u + b);
  }
  EXPECT_EQ(U32(p + 1196), 3u);
  EXPECT_EQ(U8(links + 0), 3) << "linked state kept";
  EXPECT_EQ(U8(links + 9), 255);
  EXPECT_EQ(U16(links + 36), 0xFFFF);
  EXPECT_EQ(U32(p + 620 + 24 * 2 + 20), 5u);

  // Remove the middle one: the third takes its place.
  PlaceU8(links + 32, 7);
  Call(ctx, base(), sub_82364C08, p, 11u);
  EXPECT_EQ(U32(p + 1196), 2u);
  EXPECT_EQ(U32(p + 44 + 24), 12u);
  EXPECT_EQ(U32(p + 44 + 28), 102u);
  EXPECT_EQ(U32(p + 620 + 24 + 20), 5u);
  EXPECT_EQ(U8(links + 32), 0) << "second link state reset";
  EXPECT_EQ(U32(p + 44 + 48), 0xFFFFFFFFu);
  EXPECT_EQ(U32(p + 44 + 56), 0u);
  Call(ctx, base(), sub_82364C08, p, 99u);
  EXPECT_EQ(U32(p + 1196), 2u) << "unknown block id";
  Call(ctx, base(), sub_82364C08, p, 10u);
  Call(ctx, base(), sub_82364C08, p, 12u);
  EXPECT_EQ(U32(p + 1196), 0u);
  EXPECT_EQ(U32(p + 44), 0xFFFFFFFFu);
  EXPECT_EQ(U32(p + 48), 0xFFFFFFFFu);
  EXPECT_EQ(U32(p + 52), 0u);
  Call(ctx, base(), sub_82364C08, p, 12u);
  EXPECT_EQ(U32(p + 1196), 0u);

  // A full table refuses another binding.
  for (uint32_t b = 0; b < 24; ++b) {
    Call(ctx, base(), sub_82364AC0, p, b, 1u, links, 0u, 0u, 0u, 0u);
  }
  Call(ctx, base(), sub_82364AC0, p, 77u, 1u, links, 0u, 0u, 0u, 0u);
  EXPECT_EQ(U32(p + 1196), 24u);
  EXPECT_EQ(U32(p + 620), 0u);
  Call(ctx, base(), sub_82364968, p);
  EXPECT_EQ(U32(p + 1196), 0u);
  EXPECT_EQ(U32(p + 12), 0u);
}

TEST_F(OnlinePlayerListTest, RecordSetUpsAndChecksum) {
  const uint32_t conn = Alloc(460);
  for (uint32_t i = 0; i < 460; ++i) PlaceU8(conn + i, 0xDB);
  Call(ctx, base(), sub_82361890, conn);
  for (uint32_t s = 0; s < 6; ++s) {
    const uint32_t slot = conn + 44 + 56 * s;
    EXPECT_EQ(U32(slot), 4u);
    EXPECT_EQ(U32(slot + 4), 0xFFFFFFFFu);
    EXPECT_EQ(U32(slot + 8), 4u);
    EXPECT_EQ(U32(slot + 12), 0xFFFFFFFFu);
    EXPECT_EQ(U8(slot + 34), 0);
    EXPECT_EQ(U8(slot + 35), 0xDB);
    EXPECT_EQ(U32(slot + 40), 0xFFFFFFFFu);
  }
  EXPECT_EQ(U8(conn + 437), 0);
  EXPECT_EQ(U32(conn + 452), 0xFFFFFFFFu);

  PlaceF32(0x82000B30, 0.0f);
  const uint32_t pair = Alloc(40);
  Call(ctx, base(), sub_82365EE8, pair, 0x99u);
  for (uint32_t link : {pair, pair + 16}) {
    EXPECT_EQ(U8(link), 0);
    EXPECT_EQ(U8(link + 1), 255);
    EXPECT_EQ(U8(link + 3), 255);
    EXPECT_EQ(U16(link + 4), 0xFFFF);
  }
  EXPECT_EQ(F32(pair + 28), 0.0f);
  EXPECT_EQ(U32(pair + 32), 0x99u);

  const uint32_t peer = Alloc(72);
  for (uint32_t i = 0; i < 72; ++i) PlaceU8(peer + i, 0xDB);
  Call(ctx, base(), sub_82364188, peer);
  EXPECT_EQ(U32(peer + 8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(peer + 20), 0u);
  EXPECT_EQ(U8(peer + 28), 'P');
  EXPECT_EQ(U32(peer + 56), 0u);
  EXPECT_EQ(U8(peer + 64), 0);
  EXPECT_EQ(U32(peer + 68), 0u);

  struct Case {
    std::vector<uint8_t> packet;
    uint8_t first;
  };
  const Case cases[] = {{{0x03, 0x12, 0x4D}, 0x5F}, {{0xFC}, 0x00}, {{0x01, 0xFF, 0x01}, 0xFD}};
  const uint32_t packet = Alloc(16);
  for (const Case& c : cases) {
    PlaceBytes(packet, c.packet.data(), c.packet.size());
    Call(ctx, base(), sub_82364708, packet, static_cast<uint32_t>(c.packet.size()));
    EXPECT_EQ(U8(packet), c.first);
    for (size_t i = 1; i < c.packet.size(); ++i) EXPECT_EQ(U8(packet + i), c.packet[i]);
  }

  const uint32_t target = Alloc(16), table = Alloc(8), object = Alloc(40);
  PlaceU32(target, table);
  PlaceU32(table, 0x82500700);
  GuestDouble first(0x82500700, [&](PPCContext& c, uint8_t*) { SetResult(c, object); });
  PlaceU8(object + 32, 0);
  Call(ctx, base(), sub_823648A8, 0u, 0u, target);
  EXPECT_EQ(first.calls()[0].u32(3), target);
  EXPECT_EQ(U8(object + 32), 1);
}

}  // namespace
