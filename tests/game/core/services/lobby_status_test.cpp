// Lobby request status: the status query over a table of flag states, the completion callback
// for failed and completed steps, the error-code table and the log-off.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t M = 0x82A673D0;
constexpr uint32_t kLogin = 0x40010000;
constexpr uint32_t kLobby = 0x40020000;

uint32_t Code(const char* c) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

class LobbyStatusTest : public GuestTest {
 protected:
  LobbyStatusTest() {
    PlaceU32(M + 4, kLobby);
    PlaceU32(M + 8, kLogin);
  }
  void Flags(uint32_t rejoin, uint8_t busy, uint8_t done, uint8_t failed) {
    PlaceU32(M + 12, rejoin);
    PlaceU8(M + 16, busy);
    PlaceU8(M + 17, done);
    PlaceU8(M + 18, failed);
  }
  uint32_t Status() { return Call(ctx, base(), sub_82366C90, M).u32(); }
};

TEST_F(LobbyStatusTest, StatusQuery) {
  struct Case {
    uint32_t rejoin;
    uint8_t busy, done, failed;
    uint32_t status;
    uint8_t busy_after, done_after;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 2, 0, 0}, {0, 1, 0, 0, 0, 1, 0}, {0, 1, 1, 0, 2, 0, 0},
      {0, 0, 0, 1, 1, 0, 0}, {3, 0, 1, 1, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Flags(c.rejoin, c.busy, c.done, c.failed);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(U8(M + 16), c.busy_after);
    EXPECT_EQ(U8(M + 17), c.done_after);
  }
  // Done and failed together: completed first, then failed.
  Flags(0, 1, 1, 1);
  EXPECT_EQ(Status(), 2u);
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(U8(M + 18), 1);
}

TEST_F(LobbyStatusTest, ErrorCodeTable) {
  struct Case {
    const char* code;
    int32_t number;
  };
  const Case cases[] = {{"down", -2},    {"nfnd", -52},   {"serv", -56}, {"imst", -1000},
                        {"shar", -1061}, {"nlok", -1059}, {"dupl", -7},  {"zzzz", 0},
                        {"gjnf", 0},     {"\0\0\0\0", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82368710, Code(c.code)).s32(), c.number) << c.code;
  }
}

TEST_F(LobbyStatusTest, CompletionCallback) {
  GuestDouble error_record(0x82408DC0, [](PPCContext& c, uint8_t* b) {
    for (uint32_t o = 0; o < 24; o += 4) rex::StoreU32(b, c.r4.u32 + o, 0);
    rex::StoreU32(b, c.r4.u32 + 8, 0x77);
    rex::StoreU32(b, c.r4.u32 + 12, Code("full"));
  });
  uint32_t step = 6;
  GuestDouble step_word(0x82408DA8, [&](PPCContext& c, uint8_t*) { SetResult(c, step); });
  GuestDouble post_login(0x82361368);

  Flags(0, 1, 0, 0);
  PlaceU32(M + 20, 0);
  Call(ctx, base(), sub_8236AE68, 0x40030000u, 0u, 2u, M);
  EXPECT_EQ(error_record.calls()[0].u32(3), kLogin);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 20)), -17);
  EXPECT_EQ(U8(M + 18), 1);
  EXPECT_EQ(U8(M + 16), 0);
  EXPECT_EQ(Status(), 1u);

  Flags(0, 1, 0, 0);
  step = 4;
  Call(ctx, base(), sub_8236AE68, 0x40030000u, 0u, 3u, M);
  EXPECT_EQ(U8(M + 17), 1);
  EXPECT_EQ(step_word.calls()[0].u32(3), 0x40030000u) << "the calling login object";
  EXPECT_EQ(post_login.count(), 0u);
  step = 6;
  Call(ctx, base(), sub_8236AE68, 0x40030000u, 0u, 3u, M);
  ASSERT_EQ(post_login.count(), 1u);
  EXPECT_EQ(post_login.calls()[0].u32(3), M);

  Flags(0, 1, 0, 0);
  Call(ctx, base(), sub_8236AE68, 0x40030000u, 0u, 1u, M);
  EXPECT_EQ(U8(M + 16), 1);
  EXPECT_EQ(U8(M + 17), 0);
  EXPECT_EQ(U8(M + 18), 0);
}

TEST_F(LobbyStatusTest, LogOff) {
  CallOrder order;
  GuestDouble destroy(0x82408D38, order.Recorder("login"));
  GuestDouble offline(0x8240ED98, order.Recorder("lobby"));
  const uint32_t table = Alloc(16);
  PlaceU32(table + 12, 0x82500330);
  PlaceU32(M, table);
  GuestDouble changed(0x82500330, order.Recorder("changed"));
  PlaceU8(M + 3340, 1);
  Call(ctx, base(), sub_823671F8, M);
  EXPECT_EQ(order.names, (std::vector<std::string>{"login", "lobby", "changed"}));
  EXPECT_EQ(destroy.calls()[0].u32(3), kLogin);
  EXPECT_EQ(offline.calls()[0].u32(3), kLobby);
  EXPECT_EQ(changed.calls()[0].u32(3), M);
  EXPECT_EQ(U32(M + 8), 0u);
  EXPECT_EQ(U8(M + 3340), 0);
}

}  // namespace
