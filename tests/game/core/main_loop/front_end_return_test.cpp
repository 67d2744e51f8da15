// The front-end return steps of the offline and online game modes: waiting without blocking,
// running several steps in one call when every service is ready, the flow screen choice, the
// player set-up, the next mode's name and the binding of session players to race records.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/main_game_object.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using Names = std::vector<std::string>;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t N = main_game::kNetSession.address();
constexpr uint32_t kJobFlag = 0x825EBC1C;
constexpr uint32_t kJobs = 0x825EBC20;
constexpr uint32_t kAudio = 0x826798F0;
constexpr uint32_t kHostHolder = 0x82A52F78;
constexpr uint32_t kRaceRecords = 0x82CFFB60;
// Fake code addresses of the audio object's slot 0 and the sub-object's method at +0x148.
constexpr uint32_t kAudioSlot0 = 0x82500000;
constexpr uint32_t kSubMethod = 0x82500148;

constexpr uint64_t kOnlineName = 0x94413FD35BB72F40ull;
constexpr uint64_t kOfflineName = 0x9614A335FC1EF47Full;

enum Routine : uint32_t {
  kFrontEndData = 0x821F5820,
  kReEntry = 0x82201110,
  kStartUp = 0x82200BE0,
  kOnlineTest = 0x82104148,
  kFlow = 0x82200F80,
  kRaceSetUp = 0x821042B0,
  kView = 0x82173A08,
  kHudMode = 0x82188018,
  kNameTest = 0x821041D8,
  kService = 0x821FBF68,
  kInstance20 = 0x821AA558,
  kInstance19 = 0x821A9BF0,
  kSessionOps = 0x8222A240,
  kPlayerEntry = 0x82365758,
};

class FrontEndReturnTest : public GuestTest {
 protected:
  FrontEndReturnTest() {
    const std::pair<uint32_t, const char*> routines[] = {
        {kFrontEndData, "fe data"},
        {kReEntry, "re-entry"},
        {kStartUp, "start-up"},
        {kOnlineTest, "online?"},
        {kFlow, "flow"},
        {kRaceSetUp, "race set-up"},
        {kView, "view"},
        {kHudMode, "hud mode"},
        {kNameTest, "name test"},
        {kService, "service"},
        {kInstance20, "instance 20"},
        {kInstance19, "instance 19"},
        {kSessionOps, "session ops"},
        {kPlayerEntry, "player"},
        {kAudioSlot0, "audio"},
        {kSubMethod, "sub +0x148"},
    };
    for (const auto& [address, name] : routines) {
      const std::string n = name;
      const uint32_t a = address;
      doubles_[a] = std::make_unique<GuestDouble>(a, [this, n, a](PPCContext& c, uint8_t* b) {
        order.push_back(n);
        auto act = actions.find(a);
        const bool acted = act != actions.end();
        if (acted) act->second(c, b);
        // Only results are defined after a call.
        for (int r = 4; r <= 10; ++r) c.gpr(r).u64 = 0xBAD0BAD0BAD0BAD0ull;
        if (!acted) c.r3.u64 = r3.count(a) ? r3[a] : 1;
      });
    }
    r3[kOnlineTest] = 0;
    r3[kNameTest] = 0;
    r3[kSubMethod] = 0x1234;
    actions[kAudioSlot0] = [this](PPCContext& c, uint8_t*) {
      audio_value.push_back(U32(c.r4.u32));
    };
    actions[kPlayerEntry] = [this](PPCContext& c, uint8_t*) {
      const uint32_t i = c.r4.u32;
      c.r3.u64 = i < players.size() ? players[i] : 0;
    };

    // The game-mode object with its sub-object; the audio object's class table.
    mode = Alloc(0x100);
    const uint32_t sub = Alloc(0x20);
    const uint32_t sub_table = Alloc(0x200);
    PlaceU32(sub, sub_table);
    PlaceU32(sub_table + 0x148, kSubMethod);
    PlaceU32(mode + 4, sub);
    const uint32_t audio_table = Alloc(0x10);
    PlaceU32(kAudio, audio_table);
    PlaceU32(audio_table, kAudioSlot0);
    // The session host record (kind 0) and the image constants.
    PlaceU32(kHostHolder, Alloc(0x40));
    PlaceF32(0x8200D098, 0.75f);
    PlaceF32(0x82000B30, 2.5f);
    // Player 0's input record: player index 1, whose controller number is 2; player 1 active.
    PlaceU32(G + 0x2D328, 0xFFFFFF01);  // only the low byte counts
    PlaceU8(G + 0xA19, 3);
    PlaceU8(G + 0xA1A, 2);
    PlaceF32(G + 0x80, 3.25f);
    PlaceU8(G + 0x2D354, 1);
  }

  uint64_t Offline() {
    order.clear();
    ctx.r3.u64 = mode;
    sub_82119068(ctx, base());
    return ctx.r3.u64;
  }
  uint64_t Online() {
    order.clear();
    ctx.r3.u64 = mode;
    sub_82119480(ctx, base());
    return ctx.r3.u64;
  }
  uint32_t OfflineState() const { return U32(mode + 0x10); }
  uint32_t OnlineState() const { return U32(mode + 0x2C); }
  const GuestDouble& D(uint32_t a) const { return *doubles_.at(a); }

  // The current game-mode object's record whose current entry names local player v.
  void SetLocalPlayer(int32_t v) {
    const uint32_t current = Alloc(0x20);
    const uint32_t record = Alloc(0x10 + 2 * 0x248);
    PlaceU32(G + 0x73F58, current);
    PlaceU32(current + 8, record);
    PlaceU32(record + 8, 1);
    PlaceU32(record + 0x10 + 0x248 + 0x130, static_cast<uint32_t>(v));
  }
  // Session players (0 = no entry), each a record of its own.
  void SetPlayers(const std::vector<bool>& present) {
    players.clear();
    for (bool p : present) players.push_back(p ? Alloc(0x800) : 0);
    PlaceU32(N + 0x38, static_cast<uint32_t>(players.size()));
  }

  void ExpectPlayerSetUp() {
    EXPECT_EQ(U8(G + 0x2D330), 1);
    EXPECT_EQ(F32(G + 0x2D32C), 3.25f);
    EXPECT_EQ(U8(G + 0x2D354), 0);
    EXPECT_EQ(U32(G + 0x2D310), G + 0x478 + 2 * 360) << "player index 1 uses controller record 2";
    ASSERT_EQ(D(kView).count(), 1u);
    EXPECT_EQ(D(kView).calls()[0].u32(3), 0x82923170u);
    ASSERT_EQ(D(kSubMethod).count(), 1u);
    EXPECT_EQ(D(kSubMethod).calls()[0].u32(3), U32(mode + 4));
    EXPECT_EQ(U32(0x82A51BA8), 0x1234u);
    ASSERT_EQ(D(kHudMode).count(), 1u);
    EXPECT_EQ(D(kHudMode).calls()[0].u32(3), 0x82A51300u);
    EXPECT_EQ(D(kHudMode).calls()[0].u32(4), 1u);
  }

  uint32_t mode = 0;
  Names order;
  std::map<uint32_t, uint64_t> r3;
  std::map<uint32_t, GuestDouble::Action> actions;
  std::vector<uint32_t> players;
  std::vector<uint32_t> audio_value;

 private:
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
};

TEST_F(FrontEndReturnTest, OfflineFinishesInOneCallWhenEveryServiceIsReady) {
  PlaceU32(mode + 0x10, 1);
  PlaceU8(N + 0x3CB01, 1);
  EXPECT_EQ(Offline(), 1u);
  EXPECT_EQ(OfflineState(), 28u);
  EXPECT_EQ(order, (Names{"fe data", "re-entry", "start-up", "online?", "flow", "audio",
                          "race set-up", "view", "sub +0x148", "hud mode", "name test"}));
  EXPECT_EQ(U8(N + 0x3CB01), 0);
  EXPECT_EQ(U32(kJobFlag), 1u);
  for (uint32_t a : {kFrontEndData}) EXPECT_EQ(D(a).calls()[0].u32(3), 0x82A538C0u);
  for (uint32_t a : {kReEntry, kStartUp, kFlow}) EXPECT_EQ(D(a).calls()[0].u32(3), 0x82A528B0u);
  EXPECT_EQ(D(kOnlineTest).calls()[0].u32(3), G);
  EXPECT_EQ(D(kNameTest).calls()[0].u32(3), G);
  EXPECT_EQ(D(kFlow).calls()[0].u32(4), 23u);
  EXPECT_EQ(D(kFlow).calls()[0].u32(5), 27u);
  EXPECT_EQ(D(kAudioSlot0).calls()[0].u32(3), kAudio);
  EXPECT_EQ(audio_value, (std::vector<uint32_t>{1}));
  EXPECT_EQ(D(kRaceSetUp).calls()[0].u32(3), mode);
  ExpectPlayerSetUp();
  EXPECT_EQ(F32(0x825E7E40), 0.75f);
  EXPECT_EQ(rex::LoadU64(base(), G + 0x360F0), kOfflineName);
}

TEST_F(FrontEndReturnTest, OfflineNamesTheOnlineModeWhenTheGameIsOnline) {
  PlaceU32(mode + 0x10, 56);
  PlaceU32(G + 0x360F8, 7);
  r3[kNameTest] = 1;
  EXPECT_EQ(Offline(), 1u);
  EXPECT_EQ(rex::LoadU64(base(), G + 0x360F0), kOnlineName);
  EXPECT_EQ(U32(G + 0x360F8), 0u);
}

TEST_F(FrontEndReturnTest, BothWaitForRunningJobsWithoutTouchingTheFrontEnd) {
  PlaceU32(kJobs, 2);
  PlaceU32(mode + 0x10, 2);
  PlaceU32(mode + 0x2C, 1);
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(Offline(), 0u);
    EXPECT_EQ(OfflineState(), 3u);
    EXPECT_EQ(Online(), 0u);
    EXPECT_EQ(OnlineState(), 1u);
  }
  EXPECT_EQ(D(kFrontEndData).count(), 0u);
  EXPECT_EQ(U32(kJobFlag), 0u);
  PlaceU32(kJobs, 0xFFFFFFFF);  // a negative count is no running job
  EXPECT_EQ(Offline(), 1u);
  EXPECT_EQ(U32(kJobFlag), 1u);
}

TEST_F(FrontEndReturnTest, OfflineRetriesAWaitingStepFromItsBeginning) {
  struct Case {
    uint32_t routine;
    uint32_t state;
    Names first;
  } cases[] = {
      {kFrontEndData, 4, {"fe data"}},
      {kStartUp, 5, {"fe data", "re-entry", "start-up"}},
      {kFlow, 6, {"fe data", "re-entry", "start-up", "online?", "flow"}},
      {kRaceSetUp,
       8,
       {"fe data", "re-entry", "start-up", "online?", "flow", "audio", "race set-up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    PlaceU32(mode + 0x10, 1);
    r3[c.routine] = 0;
    EXPECT_EQ(Offline(), 0u);
    EXPECT_EQ(order, c.first);
    EXPECT_EQ(OfflineState(), c.state);
    EXPECT_EQ(Offline(), 0u);
    EXPECT_EQ(OfflineState(), c.state);
    EXPECT_EQ(order.front(), c.state == 6 ? "online?" : c.state == 8 ? "audio" : c.first.back());
    r3[c.routine] = 1;
    EXPECT_EQ(Offline(), 1u);
    EXPECT_EQ(OfflineState(), 28u);
  }
}

TEST_F(FrontEndReturnTest, OfflineFlowScreenFollowsTheSessionHostKind) {
  struct Case {
    uint64_t online;
    uint32_t kind;
    uint32_t screen;
  } cases[] = {{1, 2, 28}, {0, 2, 24}, {0, 8, 25}, {0, 7, 26}, {0, 0, 23}, {0, 3, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PlaceU32(mode + 0x10, 6);
    r3[kOnlineTest] = c.online;
    PlaceU32(U32(kHostHolder) + 0x20, c.kind);
    const size_t before = D(kFlow).count();
    Offline();
    ASSERT_EQ(D(kFlow).count(), before + 1);
    EXPECT_EQ(D(kFlow).calls().back().u32(4), c.screen);
  }
}

TEST_F(FrontEndReturnTest, AFinishedStepRepeatsItsLastStepsAndOtherStatesDoNothing) {
  PlaceU32(mode + 0x10, 28);
  EXPECT_EQ(Offline(), 1u);
  EXPECT_EQ(order, (Names{"audio", "race set-up", "view", "sub +0x148", "hud mode", "name test"}));
  EXPECT_EQ(OfflineState(), 28u);
  for (uint32_t s : {0u, 7u, 12u, 57u, 100u}) {
    PlaceU32(mode + 0x10, s);
    EXPECT_EQ(Offline(), 1u) << s;
    EXPECT_TRUE(order.empty()) << s;
    EXPECT_EQ(OfflineState(), s);
  }
  for (uint32_t s : {0u, 7u, 8u, 57u}) {
    PlaceU32(mode + 0x2C, s);
    EXPECT_EQ(Online(), 1u) << s;
    EXPECT_TRUE(order.empty()) << s;
    EXPECT_EQ(OnlineState(), s);
  }
}

TEST_F(FrontEndReturnTest, OnlineFinishesInOneCallWithSessionServicesAndPlayers) {
  SetLocalPlayer(0);
  SetPlayers({true, true});
  PlaceU32(mode + 0x2C, 1);
  PlaceU32(mode + 0x10, 9);
  PlaceU8(N + 0x3CB02, 1);
  EXPECT_EQ(Online(), 1u);
  EXPECT_EQ(OnlineState(), 28u);
  EXPECT_EQ(order, (Names{"fe data", "service", "instance 20", "service", "instance 19", "re-entry",
                          "start-up", "session ops", "player", "player", "flow", "player", "player",
                          "audio", "race set-up", "view", "sub +0x148", "hud mode"}));
  EXPECT_EQ(U32(kJobFlag), 1u);
  const auto& service = D(kService).calls();
  EXPECT_EQ(service[0].u32(3), 0x82A555C8u);
  EXPECT_EQ(service[0].u32(4), 20u);
  EXPECT_EQ(service[1].u32(4), 19u);
  EXPECT_EQ(D(kInstance20).calls()[0].u32(3), N + 0x33E18);
  EXPECT_EQ(D(kInstance19).calls()[0].u32(3), N + 0x34260);
  EXPECT_EQ(U8(N + 0x3CB01), 1);
  EXPECT_EQ(U8(N + 0x3CB02), 0);
  EXPECT_EQ(D(kSessionOps).calls()[0].u32(3), N);
  EXPECT_EQ(D(kPlayerEntry).calls()[0].u32(3), N + 0x18);
  EXPECT_EQ(D(kFlow).calls()[0].u32(4), 29u);
  EXPECT_EQ(D(kFlow).calls()[0].u32(5), 27u);
  EXPECT_EQ(U32(mode + 0x10), 0u);
  for (uint32_t q : players) EXPECT_EQ(U8(q + 0x671), 1);
  EXPECT_EQ(F32(N + 0x3CAC8), 2.5f);
  ExpectPlayerSetUp();
  EXPECT_EQ(D(kNameTest).count(), 0u) << "the online step names no next mode";
  EXPECT_EQ(rex::LoadU64(base(), G + 0x360F0), 0u);
  EXPECT_EQ(F32(0x825E7E40), 0.0f);
}

TEST_F(FrontEndReturnTest, OnlineWaitsAtEachServiceAndRepeatsFromFinished) {
  SetLocalPlayer(9);
  SetPlayers({});
  PlaceU32(mode + 0x2C, 1);
  r3[kFrontEndData] = 0;
  EXPECT_EQ(Online(), 0u);
  EXPECT_EQ(OnlineState(), 3u);
  EXPECT_EQ(D(kService).count(), 0u);
  r3[kFrontEndData] = 1;
  r3[kStartUp] = 0;
  EXPECT_EQ(Online(), 0u);
  EXPECT_EQ(OnlineState(), 4u);
  r3[kStartUp] = 1;
  r3[kFlow] = 0;
  EXPECT_EQ(Online(), 0u);
  EXPECT_EQ(OnlineState(), 6u);
  EXPECT_EQ(D(kSessionOps).count(), 1u);
  EXPECT_EQ(Online(), 0u);
  EXPECT_EQ(D(kSessionOps).count(), 1u) << "the flow step is retried alone";
  r3[kFlow] = 1;
  r3[kRaceSetUp] = 0;
  EXPECT_EQ(Online(), 0u);
  EXPECT_EQ(OnlineState(), 9u);
  r3[kRaceSetUp] = 1;
  EXPECT_EQ(Online(), 1u);
  EXPECT_EQ(Online(), 1u);
  EXPECT_EQ(order, (Names{"audio", "race set-up", "view", "sub +0x148", "hud mode"}));
  EXPECT_EQ(OnlineState(), 28u);
}

TEST_F(FrontEndReturnTest, SessionPlayersAreBoundToRaceRecordsByTheLocalPlayer) {
  constexpr uint32_t kR = 0x3D80;
  struct Case {
    int32_t local;
    std::vector<bool> present;
    std::vector<uint32_t>
        bound;  // expected race record of each player (0 for none or none present)
    std::vector<uint32_t>
        owners;  // expected player index held by race records 0, 1, 2 (-1 = untouched)
  } cases[] = {
      {6, {true, false, true}, {kRaceRecords, 0, kRaceRecords + kR}, {0, 2, ~0u}},
      {6, {true, true, true}, {kRaceRecords, kRaceRecords + kR, kRaceRecords + 2 * kR}, {0, 1, 2}},
      {6, {false, false, true}, {0, 0, kRaceRecords + kR}, {~0u, 2, ~0u}},
      {2, {true, true, true}, {0, 0, kRaceRecords}, {2, ~0u, ~0u}},
      {-1, {true, true}, {0, 0}, {~0u, ~0u, ~0u}},
      {7, {true, true}, {0xDEAD, 0xDEAD}, {~0u, ~0u, ~0u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    SetLocalPlayer(c.local);
    SetPlayers(c.present);
    for (uint32_t q : players) {
      if (q != 0) PlaceU32(q + 0x78C, 0xDEAD);
    }
    for (uint32_t k = 0; k < 3; ++k) PlaceU32(kRaceRecords + kR * k + 0x3D6C, 0xFEED);
    PlaceU32(mode + 0x2C, 5);
    r3[kFlow] = 0;
    Online();
    for (size_t i = 0; i < players.size(); ++i) {
      if (players[i] == 0) continue;
      EXPECT_EQ(U32(players[i] + 0x78C), c.bound[i]) << "player " << i;
    }
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t owner = U32(kRaceRecords + kR * k + 0x3D6C);
      EXPECT_EQ(owner, c.owners[k] == ~0u ? 0xFEEDu : players[c.owners[k]]) << "race record " << k;
    }
  }
}

TEST_F(FrontEndReturnTest, ThePlayerCountIsReadAgainBeforeEachPlayer) {
  SetLocalPlayer(6);
  SetPlayers({true, true, true});
  actions[kPlayerEntry] = [this](PPCContext& c, uint8_t*) {
    PlaceU32(N + 0x38, 1);  // the session shrinks while it is walked
    c.r3.u64 = players[c.r4.u32];
  };
  PlaceU32(mode + 0x2C, 5);
  r3[kFlow] = 0;
  Online();
  EXPECT_EQ(D(kPlayerEntry).count(), 1u);
}

}  // namespace
