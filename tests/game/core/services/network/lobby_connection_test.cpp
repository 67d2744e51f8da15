// The lobby connection: set-up with the ZavuDaz object and its link only after a working lobby
// set-up, the login and its outcome (selection sent, or the mapped error), the return to the
// lobby, the game operations handed to the link, and a tear-down that releases what exists.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lobby_request_fixture.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::FourCC;
using morvane::test::GuestDouble;
using morvane::test::LobbyRequestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kZavuDaz = 0x82B70000;
constexpr uint32_t kLink = 0x82B71000;
constexpr uint32_t kLogin = 0x82B72000;

class LobbyConnectionTest : public LobbyRequestTest {};

TEST_F(LobbyConnectionTest, SetUpAttachesZavuDazOnlyAfterAWorkingLobbySetUp) {
  uint32_t setup_result = 0x100;  // low byte 0: failed
  GuestDouble setup(0x8236CD08,
                    [&setup_result](PPCContext& c, uint8_t*) { SetResult(c, setup_result); });
  GuestDouble create(0x82587C18, [](PPCContext& c, uint8_t*) { SetResult(c, kZavuDaz); });
  GuestDouble control(0x82587790);
  GuestDouble link(0x82588848, [](PPCContext& c, uint8_t*) { SetResult(c, kLink); });
  const auto set_up = [&] {
    return Call(ctx, base(), sub_82370968, m_, 2, 3, 4, 5, 6, 7, 8, 0x82C00000, 0x82C00100,
                0x82C00200)
        .u32();
  };
  EXPECT_EQ(set_up(), 0x100u);
  EXPECT_EQ(create.count(), 0u);
  EXPECT_EQ(U32(m_ + 4688), 0xDBDBDBDBu);

  setup_result = 1;
  EXPECT_EQ(set_up(), 1u);
  ASSERT_EQ(setup.count(), 2u);
  const auto& s = setup.calls()[1];
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(s.u32(r), r == 3 ? m_ : static_cast<uint32_t>(r - 2));
  ASSERT_EQ(create.count(), 1u);
  const auto& c = create.calls()[0];
  EXPECT_EQ(c.u32(3), 0x820134C0u);
  EXPECT_EQ(c.u32(4), 8192u);
  EXPECT_EQ(c.u32(5), 6u);
  EXPECT_EQ(c.u32(6), 0x8236B070u);
  EXPECT_EQ(c.u32(7), m_);
  EXPECT_EQ(control.calls()[0].u32(3), kZavuDaz);
  EXPECT_EQ(control.calls()[0].u32(4), FourCC("peer"));
  EXPECT_EQ(control.calls()[0].u32(5), 1u);
  EXPECT_EQ(link.calls()[0].u32(3), kLobby);
  EXPECT_EQ(link.calls()[0].u32(4), kZavuDaz);
  EXPECT_EQ(U32(m_ + 4688), kZavuDaz);
  EXPECT_EQ(U32(m_ + 4692), kLink);
  EXPECT_EQ(U32(m_ + 5516), 0u);
  EXPECT_EQ(U32(m_ + 5520), 0u);
}

TEST_F(LobbyConnectionTest, SetUpPassesTheStackArgumentsOn) {
  std::vector<uint32_t> stacked;
  GuestDouble setup(0x8236CD08, [&stacked](PPCContext& c, uint8_t* b) {
    rex::ppc::ArgReader args(c, b);
    for (int i = 0; i < 11; ++i) {
      const uint32_t v = args.u32();
      if (i >= 8) stacked.push_back(v);
    }
    SetResult(c, 0);
  });
  Call(ctx, base(), sub_82370968, m_, 2, 3, 4, 5, 6, 7, 8, 0x82C00000, 0x82C00100, 0x82C00200);
  EXPECT_EQ(stacked, (std::vector<uint32_t>{0x82C00000, 0x82C00100, 0x82C00200}));
}

TEST_F(LobbyConnectionTest, ConnectStartsTheLoginWithItsBody) {
  CallOrder order;
  GuestDouble open(0x82409760,
                   order.Recorder("open", [](PPCContext& c, uint8_t*) { SetResult(c, kLogin); }));
  GuestDouble option(0x82409108, order.Recorder("option"));
  GuestDouble server(0x82408DA8, order.Recorder("server", [](PPCContext& c, uint8_t*) {
    SetResult(c, 0x82B73000);
  }));
  GuestDouble login(0x82409808, order.Recorder("login"));
  const uint32_t name = PlaceText("Ann");
  EXPECT_EQ(Call(ctx, base(), sub_823724A0, m_, name, 42).u32(), kStatus);
  EXPECT_EQ(order.names, (std::vector<std::string>{"open", "option", "server", "login"}));
  EXPECT_EQ(open.calls()[0].u32(3), kLobby);
  EXPECT_EQ(open.calls()[0].u32(4), 0x82053D50u);
  EXPECT_EQ(U32(m_ + 8), kLogin);
  EXPECT_EQ(option.calls()[0].u32(3), kLogin);
  EXPECT_EQ(option.calls()[0].u32(4), 1u);
  EXPECT_EQ(option.calls()[0].u32(5), 0u);
  EXPECT_EQ(FieldsOf(fields_, tags_),
            (std::vector<Written>{
                {'T', 0x8201AD70, name}, {'N', 0x82046D30, 42}, {'N', 0x8202B61C, 15000}}));
  const auto& l = login.calls()[0];
  EXPECT_EQ(l.u32(3), kLogin);
  EXPECT_EQ(l.u32(4), 0x82B73000u);
  EXPECT_EQ(l.u32(5), tags_);
  EXPECT_EQ(l.u32(6), 0x82370AA0u);
  EXPECT_EQ(l.u32(7), m_);
  ExpectStarted();
}

TEST_F(LobbyConnectionTest, LoginOutcome) {
  const uint32_t selection = PlaceText("MODE=1");
  PlaceU32(0x82697AA8, selection);
  PlaceU32(m_ + 8, kLogin);
  GuestDouble error(0x82408DC0, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 24; i += 4) rex::StoreU32(b, c.r4.u32 + i, 0);
    rex::StoreU32(b, c.r4.u32 + 12, FourCC("pass"));
  });
  GuestDouble map(0x82368710,
                  [](PPCContext& c, uint8_t*) { SetResult(c, static_cast<uint32_t>(-9)); });

  // Connected: the fixed selection goes out; the request stays as the connect left it.
  PlaceU8(m_ + 16, 1);
  Call(ctx, base(), sub_82370AA0, 0xDEAD, 0xBEEF, 3, m_);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("sele"));
  EXPECT_EQ(sent_[0].text, selection);
  EXPECT_EQ(sent_[0].completion, 0x8236E188u);
  EXPECT_EQ(sent_[0].context, m_);
  EXPECT_EQ(U8(m_ + 3341), 1);
  EXPECT_EQ(U8(m_ + 16), 1);
  EXPECT_EQ(U8(m_ + 18), 0xDB);
  EXPECT_EQ(error.count(), 0u);

  // Any other status: the connection's error, mapped.
  for (uint32_t status : {0u, 2u, 4u}) {
    SCOPED_TRACE(status);
    PlaceU8(m_ + 16, 1);
    PlaceU8(m_ + 18, 0);
    Call(ctx, base(), sub_82370AA0, 0xDEAD, 0xBEEF, status, m_);
    EXPECT_EQ(error.calls().back().u32(3), kLogin);
    EXPECT_EQ(map.calls().back().u32(3), FourCC("pass"));
    EXPECT_EQ(static_cast<int32_t>(U32(m_ + 20)), -9);
    EXPECT_EQ(U8(m_ + 18), 1);
    EXPECT_EQ(U8(m_ + 16), 0);
    EXPECT_EQ(U8(m_ + 3341), 0);
  }
  EXPECT_EQ(sent_.size(), 1u);
}

TEST_F(LobbyConnectionTest, ReturnToTheLobbySelectsAgain) {
  const uint32_t selection = PlaceText("MODE=1");
  PlaceU32(0x82697AA8, selection);
  const uint32_t name = PlaceText("Crew");
  uint32_t own = name;
  Slot(100, [&own](PPCContext& c, uint8_t*) { SetResult(c, own); });
  CallOrder order;
  GuestDouble forget(0x8240EF78, order.Recorder("forget"));
  GuestDouble open(0x8236CB00, order.Recorder("open"));
  for (uint32_t with_name : {1u, 0u}) {
    SCOPED_TRACE(with_name);
    own = with_name ? name : 0;
    sent_.clear();
    fields_.clear();
    order.names.clear();
    PlaceU8(m_ + 4601, 1);
    PlaceU8(m_ + 3345, 1);
    EXPECT_EQ(Call(ctx, base(), sub_823718C8, m_).u32(), 1u);
    EXPECT_EQ(order.names, (std::vector<std::string>{"forget", "open"}));
    EXPECT_EQ(forget.calls().back().u32(3), kLobby);
    EXPECT_EQ(open.calls().back().u32(3), m_);
    EXPECT_EQ(U8(m_ + 4601), 0);
    EXPECT_EQ(U8(m_ + 3345), 0);
    EXPECT_EQ(Text(tags_), "MODE=1") << "the selection text fills the buffer";
    const std::vector<Written> expected =
        with_name ? std::vector<Written>{{'T', 0x82046CB0, name}} : std::vector<Written>{};
    EXPECT_EQ(FieldsOf(fields_, tags_), expected);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, FourCC("sele"));
    EXPECT_EQ(sent_[0].text, tags_);
    EXPECT_EQ(sent_[0].completion, 0x8236E188u);
    ExpectStarted();
  }
}

TEST_F(LobbyConnectionTest, GameOperationsGoToTheLink) {
  PlaceU32(m_ + 4692, kLink);
  struct Case {
    PPCFunc* wrapper;
    uint32_t operation, completion;
  };
  for (const Case c :
       {Case{sub_82370C10, 0x825885F8, 0x8236D4E8}, Case{sub_82370C28, 0x82588658, 0x8236D888},
        Case{sub_82370C58, 0x82588718, 0x8236E188}}) {
    SCOPED_TRACE(c.operation);
    GuestDouble op(c.operation, [](PPCContext& x, uint8_t*) { SetResult(x, 0x77); });
    EXPECT_EQ(Call(ctx, base(), c.wrapper, m_, 0x82C40000).u32(), 0x77u);
    ASSERT_EQ(op.count(), 1u);
    EXPECT_EQ(op.calls()[0].u32(3), kLink);
    EXPECT_EQ(op.calls()[0].u32(4), 0x82C40000u);
    EXPECT_EQ(op.calls()[0].u32(5), c.completion);
    EXPECT_EQ(op.calls()[0].u32(6), m_);
  }
}

TEST_F(LobbyConnectionTest, TearDownReleasesWhatExists) {
  CallOrder order;
  GuestDouble login(0x82408D38, order.Recorder("login"));
  GuestDouble link(0x82588940, order.Recorder("link"));
  GuestDouble zavudaz(0x82587DB0, order.Recorder("zavudaz"));
  GuestDouble lobby(0x8236D030,
                    order.Recorder("lobby", [](PPCContext& c, uint8_t*) { SetResult(c, 0x66); }));
  struct Case {
    uint32_t login, link, zavudaz;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {kLogin, kLink, kZavuDaz, {"login", "link", "zavudaz", "lobby"}},
      {0, 0, 0, {"lobby"}},  // after a failed set-up
      {0, kLink, kZavuDaz, {"link", "zavudaz", "lobby"}},
  };
  for (const Case& c : cases) {
    order.names.clear();
    PlaceU32(m_ + 8, c.login);
    PlaceU32(m_ + 4692, c.link);
    PlaceU32(m_ + 4688, c.zavudaz);
    EXPECT_EQ(Call(ctx, base(), sub_82370A28, m_).u32(), 0x66u);
    EXPECT_EQ(order.names, c.names);
    for (uint32_t w : {8u, 4688u, 4692u}) EXPECT_EQ(U32(m_ + w), 0u) << w;
  }
  EXPECT_EQ(login.calls()[0].u32(3), kLogin);
  EXPECT_EQ(link.calls()[0].u32(3), kLink);
  EXPECT_EQ(zavudaz.calls()[0].u32(3), kZavuDaz);
  EXPECT_EQ(lobby.calls()[0].u32(3), m_);
}

// A login that completes through the lobby's own completions and is closed, then a request
// whose connection drops before its reply arrives.
TEST_F(LobbyConnectionTest, LoginFlowAndAConnectionLostMidRequest) {
  PlaceU32(0x82697AA8, PlaceText("MODE=1"));
  GuestDouble open(0x82409760, [](PPCContext& c, uint8_t*) { SetResult(c, kLogin); });
  GuestDouble option(0x82409108);
  GuestDouble server(0x82408DA8);
  GuestDouble login(0x82409808);
  GuestDouble& dropped = Slot(116);
  const uint32_t reply = Alloc(24);

  EXPECT_EQ(Call(ctx, base(), sub_823724A0, m_, PlaceText("Ann"), 1).u32(), kStatus);
  Call(ctx, base(), sub_82370AA0, 0, 0, 3, m_);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(U8(m_ + 16), 1) << "busy until the selection is answered";
  PlaceU32(reply + 12, 0);
  Call(ctx, base(), sub_8236E188, kLobby, reply, sent_[0].context);
  EXPECT_EQ(U8(m_ + 17), 1);
  EXPECT_EQ(Call(ctx, base(), sub_82367A40, m_).s32(), 0);
  EXPECT_EQ(U8(m_ + 16), 0);
  EXPECT_EQ(U8(m_ + 3341), 1);

  // "move" goes out; the lobby drops the connection before answering.
  Call(ctx, base(), sub_8236F0B0, m_);
  ExpectStarted();
  const uint32_t event = Alloc(24);
  PlaceU32(event + 8, FourCC("disc"));
  PlaceU32(event + 12, FourCC("serv"));
  Call(ctx, base(), sub_8236C658, kLobby, event, m_);
  EXPECT_EQ(U8(m_ + 16), 0);
  EXPECT_EQ(U8(m_ + 18), 1);
  EXPECT_EQ(U8(m_ + 3342), 1);
  EXPECT_EQ(U8(m_ + 3341), 0);
  EXPECT_EQ(dropped.calls()[0].u32(4), event);
  EXPECT_EQ(Call(ctx, base(), sub_82367A40, m_).s32(), -56);
  EXPECT_EQ(U8(m_ + 18), 0);
  EXPECT_EQ(U8(m_ + 17), 1);
  // The next request starts afresh.
  Call(ctx, base(), sub_8236F0B0, m_);
  ExpectStarted();
}

}  // namespace
