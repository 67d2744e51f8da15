// The lobby interface's per-frame update: nothing without a lobby, a lost connection that
// drops the user set, the game-state branches by in-game and joined state, the name watch
// with its one-shot notification, and the user-set operation and poll finishing in done or
// failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lobby_request_fixture.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::LobbyRequestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kUserSet = 0x82B50000;
constexpr uint32_t kNotify = 0x82500600;

class LobbyUpdateTest : public LobbyRequestTest {
 protected:
  LobbyUpdateTest() {
    struct Named {
      uint32_t address;
      const char* name;
    };
    for (const Named n :
         {Named{0x8240F650, "pump"}, Named{0x8236C5B0, "dropped"}, Named{0x82366E08, "search"},
          Named{0x823719B8, "game record"}, Named{0x82366AC0, "room watch"},
          Named{0x82366F78, "no host"}, Named{0x82366EA8, "lobby game"},
          Named{0x824106D8, "destroy set"}, Named{0x82369448, "set poll"}}) {
      doubles_.push_back(std::make_unique<GuestDouble>(n.address, order_.Recorder(n.name)));
    }
    Answer(0x8236D1D0, "connection", &lost_);
    Answer(0x8236D108, "cable", &one_);
    Answer(0x82366CF8, "kick check", &kicked_);
    Answer(0x8236D2D8, "presence", &present_);
    Answer(0x82410A70, "set operation", &operation_);
    Answer(0x82410998, "set poll answer", &poll_);
    Answer(0x8240E9F8, "find name", &found_);
    Slot(63, [this](PPCContext& c, uint8_t*) { SetResult(c, in_game_); });
    Slot(102, [this](PPCContext& c, uint8_t*) { SetResult(c, name_wanted_); });
    Slot(100, [this](PPCContext& c, uint8_t*) { SetResult(c, own_name_); });
    for (uint32_t b : {3343u, 4601u, 4602u, 4603u, 4674u, 4680u, 4681u}) PlaceU8(m_ + b, 0);
    PlaceU32(m_ + 4640, kUserSet);
    PlaceU32(m_ + 4416, kNotify);
    PlaceU32(m_ + 4420, 0x31);
  }
  void Answer(uint32_t address, const char* name, const uint32_t* answer) {
    doubles_.push_back(std::make_unique<GuestDouble>(
        address,
        order_.Recorder(name, [answer](PPCContext& c, uint8_t*) { SetResult(c, *answer); })));
  }
  uint32_t Update() {
    order_.names.clear();
    return Call(ctx, base(), sub_82371CE0, m_).u32();
  }

  CallOrder order_;
  std::vector<std::unique_ptr<GuestDouble>> doubles_;
  uint32_t lost_ = 0, one_ = 1, kicked_ = 0, present_ = 1, operation_ = 0, poll_ = 0, found_ = 0;
  uint32_t in_game_ = 0, name_wanted_ = 0, own_name_ = 0;
};

TEST_F(LobbyUpdateTest, WithoutALobbyNothingRuns) {
  PlaceU32(m_ + 4, 0);
  EXPECT_EQ(Update(), 2u);
  EXPECT_TRUE(order_.names.empty());
  EXPECT_TRUE(status_busy_.empty());
}

TEST_F(LobbyUpdateTest, ALostConnectionDropsTheUserSetAndItsPoll) {
  lost_ = 1;
  PlaceU8(m_ + 4681, 1);
  PlaceU8(m_ + 4602, 1);
  PlaceU8(m_ + 4603, 1);
  EXPECT_EQ(Update(), kStatus);
  EXPECT_EQ(order_.names,
            (std::vector<std::string>{"pump", "dropped", "connection", "destroy set"}));
  EXPECT_EQ(U32(m_ + 4640), 0u);
  EXPECT_EQ(U8(m_ + 4602), 0);
  EXPECT_EQ(U8(m_ + 4603), 1) << "a pending operation is not finished";
  EXPECT_EQ(U8(m_ + 16), 0xDB);
  EXPECT_EQ(U8(m_ + 18), 0xDB);
  EXPECT_EQ(status_busy_.size(), 1u);
  // Lost again without a user set: nothing to destroy.
  EXPECT_EQ(Update(), kStatus);
  EXPECT_EQ(order_.names, (std::vector<std::string>{"pump", "dropped", "connection"}));
}

TEST_F(LobbyUpdateTest, GameStateBranches) {
  struct Case {
    const char* name;
    uint8_t released, joined;
    uint32_t in_game, kicked, present;
    std::vector<std::string> after;  // calls after the connection watchdog
  };
  const std::vector<Case> cases = {
      {"released: only the game record", 1, 0, 1, 0, 1, {"game record"}},
      {"in a joined game, still there",
       0,
       1,
       1,
       0,
       1,
       {"search", "game record", "cable", "kick check", "presence", "room watch", "no host"}},
      {"in a joined game, kicked", 0, 1, 1, 1, 1, {"search", "game record", "cable", "kick check"}},
      {"in a joined game, presence gone",
       0,
       1,
       1,
       0,
       0,
       {"search", "game record", "cable", "kick check", "presence"}},
      {"in a game not yet joined", 0, 0, 1, 0, 1, {"search", "game record", "cable", "lobby game"}},
      {"out of a game, no name wanted", 0, 0, 0, 0, 1, {"search", "game record", "cable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(m_ + 4601, c.released);
    PlaceU8(m_ + 3343, c.joined);
    in_game_ = c.in_game;
    kicked_ = c.kicked;
    present_ = c.present;
    EXPECT_EQ(Update(), kStatus);
    std::vector<std::string> expected = {"pump", "connection"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(order_.names, expected);
  }
}

TEST_F(LobbyUpdateTest, NameWatchThenOneNotification) {
  GuestDouble notify(kNotify);
  name_wanted_ = 1;
  // No name yet: nothing is looked up.
  Update();
  EXPECT_EQ(U8(m_ + 4680), 0);
  // A name the lobby does not know, then one it knows.
  own_name_ = PlaceText("Crew");
  Update();
  EXPECT_EQ(U8(m_ + 4680), 0);
  found_ = 0x82B60000;
  Update();
  EXPECT_EQ(U8(m_ + 4680), 1);
  EXPECT_EQ(notify.count(), 0u);
  // Known: a pending request notifies once.
  PlaceU8(m_ + 4674, 1);
  Update();
  Update();
  ASSERT_EQ(notify.count(), 1u);
  const auto& n = notify.calls()[0];
  EXPECT_EQ(n.u32(3), 0u);
  EXPECT_EQ(n.u32(4), 0x31u);
  EXPECT_EQ(n.u32(5), 3u);
  EXPECT_EQ(n.u32(6), 0xFFFFFFFFu);
  EXPECT_EQ(U8(m_ + 4674), 0);
}

TEST_F(LobbyUpdateTest, UserSetOperationAndPollFinish) {
  struct Case {
    const char* name;
    uint8_t pending, polling;
    uint32_t operation, poll;
    uint8_t pending_after, polling_after;
    uint8_t busy, done, failed;
    int32_t result;
    bool poll_started;
  };
  // Status bytes start busy 1, done 0, failed 0, result 0.
  const std::vector<Case> cases = {
      {"operation waits", 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, false},
      {"operation done starts the poll", 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, true},
      {"operation refused", 1, 0, static_cast<uint32_t>(-2), 0, 0, 0, 0, 0, 1, -1, false},
      {"poll waits", 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, false},
      {"poll done", 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, false},
      {"poll refused", 0, 1, 0, static_cast<uint32_t>(-1), 0, 0, 0, 0, 1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(m_ + 4603, c.pending);
    PlaceU8(m_ + 4602, c.polling);
    operation_ = c.operation;
    poll_ = c.poll;
    PlaceU8(m_ + 16, 1);
    PlaceU8(m_ + 17, 0);
    PlaceU8(m_ + 18, 0);
    PlaceU32(m_ + 20, 0);
    Update();
    EXPECT_EQ(U8(m_ + 4603), c.pending_after);
    EXPECT_EQ(U8(m_ + 4602), c.polling_after);
    EXPECT_EQ(U8(m_ + 16), c.busy);
    EXPECT_EQ(U8(m_ + 17), c.done);
    EXPECT_EQ(U8(m_ + 18), c.failed);
    EXPECT_EQ(static_cast<int32_t>(U32(m_ + 20)), c.result);
    const bool polled =
        std::find(order_.names.begin(), order_.names.end(), "set poll") != order_.names.end();
    EXPECT_EQ(polled, c.poll_started);
  }
  // Without a user set nothing is asked.
  PlaceU32(m_ + 4640, 0);
  PlaceU8(m_ + 4603, 1);
  PlaceU8(m_ + 4602, 1);
  Update();
  for (const char* n : {"set operation", "set poll answer"}) {
    EXPECT_EQ(std::find(order_.names.begin(), order_.names.end(), n), order_.names.end()) << n;
  }
}

}  // namespace
