// The entry window around the current player: build by mode and player count, the display
// entries, the next-load search, the shift and the tear-down.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr uint32_t kSingleRace = 0x8287C698;
constexpr uint32_t kPlayerSetUp = 0x82400D00;

class EntryWindowTest : public GuestTest {
 protected:
  EntryWindowTest() {
    w = Alloc(3672);
    player = Alloc(19200);
    PlaceU32(w + 3644, player);
    PlaceU32(player + 144, 0x40070000);
    rex::StoreU64(base(), player + 15408, 0x0A0A);
    const uint32_t table = Alloc(16);
    PlaceU32(player, table);
    PlaceU32(table, kPlayerSetUp);
    PlaceU32(0x82D12EE0, 20);
  }
  void Entries(uint32_t count, uint32_t own) {
    PlaceU32(w + 3436, count);
    for (uint32_t j = 0; j < count; ++j) rex::StoreU64(base(), w + 8 * j, 0x100 + j);
    PlaceU32(w + 3660, own);
  }
  void Build(uint32_t mode, uint32_t game_state = 1) {
    PlaceU32(0x828BA538, mode);
    PlaceU32(0x82CE000C, game_state);
    Call(ctx, base(), sub_820D2DC8, w);
  }
  uint32_t Node(uint32_t k) const { return w + 3448 + 32 * k; }
  uint64_t Id(uint32_t k) const { return rex::LoadU64(base(), Node(k)); }

  uint32_t w = 0, player = 0;
  GuestDouble set_up{kPlayerSetUp, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
};

TEST_F(EntryWindowTest, NodeCountAndSplit) {
  struct Case {
    const char* what;
    uint32_t mode, game_state, entries, own;
    int8_t n, before, after;
    std::vector<uint64_t> ids;
  } cases[] = {
      {"single race, five entries", kSingleRace, 1, 5, 2, 3, 1, 1, {0x101, 0x0A0A, 0x103}},
      {"single race, one entry", kSingleRace, 1, 1, 0, 1, 0, 0, {0x0A0A}},
      {"one player: two before", 0, 1, 5, 2, 5, 2, 2, {0x100, 0x101, 0x0A0A, 0x103, 0x104}},
      {"two players: one before", 0, 2, 5, 2, 5, 1, 3, {0x101, 0x0A0A, 0x103, 0x104, 0x100}},
      {"own index 0 takes the last entry before it",
       kSingleRace,
       1,
       5,
       0,
       3,
       1,
       1,
       {0x104, 0x0A0A, 0x101}},
      {"at most six nodes", 0, 1, 10, 5, 6, 2, 3, {0x103, 0x104, 0x0A0A, 0x106, 0x107, 0x108}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entries(c.entries, c.own);
    Build(c.mode, c.game_state);
    EXPECT_EQ(static_cast<int8_t>(U8(w + 3666)), c.n);
    EXPECT_EQ(static_cast<int8_t>(U8(w + 3664)), c.before);
    EXPECT_EQ(static_cast<int8_t>(U8(w + 3665)), c.after);
    std::vector<uint64_t> ids;
    for (int32_t k = 0; k < c.n; ++k) ids.push_back(Id(k));
    EXPECT_EQ(ids, c.ids);
    const uint32_t own = Node(c.before);
    EXPECT_EQ(U32(w + 3648), own);
    EXPECT_EQ(U32(w + 3652), Node(0));
    EXPECT_EQ(U8(own + 28), 1u);
    EXPECT_EQ(U32(own + 24), 0x40070000u);
    EXPECT_EQ(U32(Node(0) + 16), Node(c.n - 1)) << "node 0 links back to the last";
    EXPECT_EQ(U32(Node(c.n - 1) + 20), Node(0));
  }
  // No count of viewports: the split's division is guarded.
  Entries(5, 2);
  Build(0, 0);
  EXPECT_EQ(U8(w + 3664), 0u);
}

TEST_F(EntryWindowTest, DisplayEntriesWrap) {
  Entries(5, 4);
  PlaceU8(w + 3664, 2);
  const uint64_t expected[] = {0x102, 0x103, 0x104, 0x100, 0x101, 0x102};
  for (uint32_t j = 0; j < 6; ++j) {
    PlaceU32(Node(j) + 12, 7);
    EXPECT_EQ(Call(ctx, base(), sub_820D2C30, w, j).u32(), 1u);
    EXPECT_EQ(Id(j), expected[j]) << j;
    EXPECT_EQ(static_cast<int32_t>(U32(Node(j) + 8)), static_cast<int32_t>(j) + 2);
    EXPECT_EQ(U32(Node(j) + 12), 0u);
  }
  PlaceU32(w + 3660, 0);
  Call(ctx, base(), sub_820D2C30, w, 0u);
  EXPECT_EQ(Id(0), 0x103u) << "index -2 shows entry n - 2";
}

TEST_F(EntryWindowTest, LoadOfADisplayEntry) {
  std::vector<uint32_t> buffer_answer{0, 0x40080000};
  size_t next = 0;
  GuestDouble number{0x820BBFA8, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble buffer{0x820B0638, [&](PPCContext& c, uint8_t* b) {
                       const uint32_t v = buffer_answer[std::min(next++, buffer_answer.size() - 1)];
                       if (v != 0) rex::StoreU32(b, c.r3.u32, v);
                       SetResult(c, v != 0);
                     }};
  GuestDouble index_of{0x822D2858, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
  GuestDouble text_of{0x822D2700, [](PPCContext& c, uint8_t* b) {
                        const char text[] = "car";
                        for (uint32_t i = 0; i < 4; ++i) rex::StoreU8(b, c.r5.u32 + i, text[i]);
                      }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x9000); }};
  std::vector<uint8_t> name;
  GuestDouble read{0x8210E1F0, [&](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 8; ++i) name.push_back(rex::LoadU8(b, c.r4.u32 + i));
                     SetResult(c, 0x55);
                   }};
  const char suffix[] = ".dat";
  for (uint32_t i = 0; i < 5; ++i) PlaceU8(0x82010C60 + i, static_cast<uint8_t>(suffix[i]));
  const uint32_t e = Node(1);
  EXPECT_EQ(Call(ctx, base(), sub_820D2B28, w, e).u32(), 0u);
  EXPECT_EQ(read.count(), 0u) << "no buffer for its number";
  EXPECT_EQ(buffer.calls()[0].u32(3), e + 24);
  EXPECT_EQ(buffer.calls()[0].u32(4), 3u);
  EXPECT_EQ(Call(ctx, base(), sub_820D2B28, w, e).u32(), 0u);
  ASSERT_EQ(read.count(), 1u);
  EXPECT_EQ(std::string(name.begin(), name.begin() + 7), "car.dat");
  EXPECT_EQ(read.calls()[0].u32(3), w + 1208);
  EXPECT_EQ(read.calls()[0].u32(5), e + 28);
  EXPECT_EQ(read.calls()[0].u32(6), 0x40080000u);
  EXPECT_EQ(read.calls()[0].u32(7), 0x9000u);
  EXPECT_EQ(read.calls()[0].u32(8), 1u);
  EXPECT_EQ(U32(e + 12), 0x55u);
  EXPECT_EQ(U32(w + 3656), e);
  Call(ctx, base(), sub_820D2B28, w, e);
  EXPECT_EQ(read.count(), 1u) << "a load is pending";
}

TEST_F(EntryWindowTest, NextLoadTriesTheOwnNodeOutwards) {
  Entries(5, 2);
  Build(0, 1);  // five nodes, the own one in the middle
  std::vector<uint32_t> tested;
  GuestDouble test{0x820D2B28, [&](PPCContext& c, uint8_t*) {
                     tested.push_back((c.r4.u32 - (w + 3448)) / 32);
                     SetResult(c, 0);
                   }};
  EXPECT_EQ(Call(ctx, base(), sub_820D2CB8, w).u32(), 0u);
  EXPECT_EQ(tested, (std::vector<uint32_t>{2, 3, 1, 4, 0}));
}

TEST_F(EntryWindowTest, ShiftBackAndOnRestores) {
  GuestDouble number{0x820BBFA8, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble release{0x8210D230};
  GuestDouble cancel{0x821019E8};
  GuestDouble view_reset{0x822627C8};
  GuestDouble view_place{0x82296958};
  Entries(5, 2);
  Build(kSingleRace);
  const uint32_t s = U32(w + 3648), e = U32(w + 3652);
  PlaceF32(0x82846660, 3.5f);
  EXPECT_EQ(Call(ctx, base(), sub_820E2E98, w, 0u).u32(), 1u);
  EXPECT_EQ(U32(w + 3648), Node(0));
  EXPECT_EQ(U32(w + 3652), Node(2));
  EXPECT_EQ(Id(2), 0x100u) << "the node that fell out shows the entry before";
  EXPECT_EQ(F32(w + 3640), 3.5f);
  Call(ctx, base(), sub_820E2E98, w, 1u);
  EXPECT_EQ(U32(w + 3648), s);
  EXPECT_EQ(U32(w + 3652), e);
  EXPECT_EQ(set_up.count(), 1u) << "the own node applied again";
  EXPECT_EQ(U32(player + 15416), 4u);
  EXPECT_EQ(Call(ctx, base(), sub_820E2E98, w, 2u).u32(), 1u);
  EXPECT_EQ(U32(w + 3648), s) << "no other direction moves it";
}

TEST_F(EntryWindowTest, TearDown) {
  GuestDouble stop{0x82101B98};
  GuestDouble release{0x8210D230};
  GuestDouble slot_clear{0x82350FE8};
  Entries(5, 2);
  Build(kSingleRace);
  rex::StoreU64(base(), w + 1200, 0x0B0B);
  PlaceU32(Node(0) + 24, 0x40090000);
  PlaceU32(Node(1) + 24, 0x400A0000);
  Call(ctx, base(), sub_820D2968, w);
  EXPECT_EQ(stop.calls()[0].u32(3), w + 1208);
  EXPECT_EQ(U32(player + 144), 0x400A0000u) << "the own node's data";
  EXPECT_EQ(rex::LoadU64(base(), player + 15408), 0x0B0Bu);
  ASSERT_EQ(release.count(), 2u) << "single race: every node with data";
  EXPECT_EQ(release.calls()[0].u32(5), 1u);
  EXPECT_EQ(release.calls()[1].u32(5), 0u) << "the own node";
  EXPECT_EQ(slot_clear.count(), 3u);
  EXPECT_EQ(U32(w + 3436), 0u);
  EXPECT_EQ(U32(w + 3440), 56u);
  EXPECT_EQ(U32(w + 3648), 0u);
  EXPECT_EQ(rex::LoadU64(base(), w + 8), 0u);
}

}  // namespace
