// Room users and personas: user names by index at the edges, name presence, the persona's user,
// the logged-in user's presence and numbers, and the room list's change callback.
#include <gtest/gtest.h>

#include <cctype>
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

class RoomUsersTest : public GuestTest {
 protected:
  RoomUsersTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    const uint32_t table = Alloc(512);
    for (uint32_t s = 0; s < 128; ++s) PlaceU32(table + 4 * s, kVt + 4 * s);
    PlaceU32(M, table);
    PlaceU32(M + 4, 0x40020000);
    PlaceU32(M + 4472, 0x40080000);
    users_[0] = Alloc(64);
    users_[1] = Alloc(64);
    PlaceU32(users_[0], 21);
    Text(users_[0] + 4, "Ann");
    PlaceU32(users_[1], 22);
    Text(users_[1] + 4, "Bob");
    self_ = Alloc(400);
    PlaceU32(self_, 22);
    persona_ = Alloc(64);
    Text(persona_ + 16, "bob");
    persona_name_ = Alloc(16);
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string ReadText(uint32_t a) {
    std::string s;
    while (U8(a + s.size()) != 0) s.push_back(char(U8(a + s.size())));
    return s;
  }
  uint32_t users_[2] = {};
  uint32_t self_ = 0, persona_ = 0, persona_name_ = 0;
  uint32_t in_room_ = 1;
  GuestDouble item{0x82410F98, [this](PPCContext& c, uint8_t*) {
                     SetResult(c, c.r4.s32 >= 0 && c.r4.s32 < 2 ? users_[c.r4.u32] : 0);
                   }};
  GuestDouble count{kVt + 4 * 98, [](PPCContext& c, uint8_t*) { SetResult(c, 2); }};
  GuestDouble names{kVt + 4 * 99,
                    [this](PPCContext& c, uint8_t*) { SetResult(c, users_[c.r4.u32] + 4); }};
  GuestDouble persona_slot{kVt + 4 * 100,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, persona_name_); }};
  GuestDouble room{kVt + 4 * 102, [this](PPCContext& c, uint8_t*) { SetResult(c, in_room_); }};
  GuestDouble find_persona{0x8240E9F8, [this](PPCContext& c, uint8_t*) { SetResult(c, persona_); }};
  GuestDouble self_block{0x8240E778, [this](PPCContext& c, uint8_t*) { SetResult(c, self_); }};
  GuestDouble fold{0x824065F0, [this](PPCContext& c, uint8_t*) {
                     std::string a = ReadText(c.r3.u32), b = ReadText(c.r4.u32);
                     for (auto& ch : a) ch = char(std::tolower(uint8_t(ch)));
                     for (auto& ch : b) ch = char(std::tolower(uint8_t(ch)));
                     SetResult(c, a == b ? 0 : 1);
                   }};
};

TEST_F(RoomUsersTest, UsersNamesAndPersonas) {
  GuestDouble list_count(0x82410F88, [](PPCContext& c, uint8_t*) { SetResult(c, 2); });
  EXPECT_EQ(Call(ctx, base(), sub_82369930, M).u32(), 2u);
  EXPECT_EQ(list_count.calls()[0].u32(3), 0x40080000u);
  struct Case {
    int32_t index;
    uint32_t name;
  };
  for (const Case c : {Case{0, users_[0] + 4}, Case{1, users_[1] + 4}, Case{-1, 0x82010E58},
                       Case{2, 0x82010E58}, Case{3, 0x82010E58}}) {
    EXPECT_EQ(Call(ctx, base(), sub_82369938, M, c.index).u32(), c.name) << c.index;
  }
  const uint32_t name = Alloc(16);
  Text(name, "BOB");
  EXPECT_EQ(Call(ctx, base(), sub_82369A00, M, name).u32(), 1u);
  Text(name, "Cid");
  EXPECT_EQ(Call(ctx, base(), sub_82369A00, M, name).u32(), 0u);
  in_room_ = 0;
  Text(name, "Bob");
  EXPECT_EQ(Call(ctx, base(), sub_82369A00, M, name).u32(), 0u);

  EXPECT_EQ(Call(ctx, base(), sub_82369B48, M).u32(), persona_ + 16);
  const uint32_t own = Alloc(16);
  Text(own, "Bob");
  GuestDouble own_name(kVt + 16, [&](PPCContext& c, uint8_t*) { SetResult(c, own); });
  EXPECT_EQ(Call(ctx, base(), sub_82369AA8, M).u32(), 0u) << "not logged in";
  PlaceU8(M + 3340, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82369AA8, M).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82369BD0, M).u32(), 1u);
  PlaceU32(self_, 23);
  EXPECT_EQ(Call(ctx, base(), sub_82369BD0, M).u32(), 0u);
  persona_ = 0;
  EXPECT_EQ(Call(ctx, base(), sub_82369B48, M).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82369AA8, M).u32(), 0u);
}

TEST_F(RoomUsersTest, SelfNumbers) {
  PlaceF32(0x82000B34, 0.875f);
  const uint32_t out = Alloc(16);
  Call(ctx, base(), sub_82369DF0, M, out);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(out + 4 * i), 0.875f);
  PlaceU8(M + 3340, 1);
  const uint8_t numbers[4] = {0, 7, 200, 255};
  PlaceBytes(self_ + 312, numbers, 4);
  Call(ctx, base(), sub_82369DF0, M, out);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(out + 4 * i), float(numbers[i]));
}

TEST_F(RoomUsersTest, ChangeCallback) {
  GuestDouble miss(0x82500830);
  GuestDouble changed(0x82500840);
  PlaceU32(M + 4432, 0x82500830);
  PlaceU32(M + 4436, 0x33);
  PlaceU32(M + 4416, 0x82500840);
  PlaceU32(M + 4420, 0x44);
  const uint32_t change = Alloc(32);
  PlaceU32(change + 20, users_[1]);
  PlaceU32(change + 12, 0xFFFFFFFF);
  PlaceU8(M + 3340, 1);
  PlaceU32(M + 4676, 0xFFFFFFFF);
  Call(ctx, base(), sub_82369F80, 0x40080000u, change, M);
  EXPECT_EQ(miss.count() + changed.count(), 0u) << "nothing awaited";

  PlaceU32(M + 4676, 5);
  PlaceU8(M + 4672, 1);
  Call(ctx, base(), sub_82369F80, 0x40080000u, change, M);
  ASSERT_EQ(miss.count(), 1u);
  EXPECT_EQ(miss.calls()[0].u32(3), 3u);
  EXPECT_EQ(miss.calls()[0].u32(4), 0x33u);
  EXPECT_EQ(U8(M + 4672), 0);
  Call(ctx, base(), sub_82369F80, 0x40080000u, change, M);
  EXPECT_EQ(miss.calls()[1].u32(3), 0u);

  struct Case {
    uint32_t status, user;
    uint32_t kind;
  };
  for (const Case c :
       {Case{0, users_[1], 2}, Case{7, users_[1], 3}, Case{0xFFFFFFFF, users_[0], 3}}) {
    PlaceU32(change + 12, c.status);
    PlaceU32(change + 20, c.user);
    Call(ctx, base(), sub_82369F80, 0x40080000u, change, M);
    const auto& call = changed.calls().back();
    EXPECT_EQ(call.u32(3), 0u);
    EXPECT_EQ(call.u32(4), 0x44u);
    EXPECT_EQ(call.u32(5), c.kind);
    EXPECT_EQ(call.u32(6), 0xFFFFFFFFu);
  }
  EXPECT_EQ(changed.count(), 3u);
  in_room_ = 0;
  Call(ctx, base(), sub_82369F80, 0x40080000u, change, M);
  EXPECT_EQ(changed.count(), 3u);
}

}  // namespace
