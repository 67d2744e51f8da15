// Lobby servers on one LAN, played on loopback: each server on its own 127.0.0.x address with
// the same port numbers; beacons go from each to the others' addresses.
#include "federation_support.h"

namespace lobbytest {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using vexalobby::ServerTestAccess;

constexpr const char* kNoLoopbackRange =
    "this machine does not answer on 127.0.0.2 and up; several servers need their own "
    "loopback addresses";

// Server A on 127.0.0.1 and server B on 127.0.0.2, announcing to each other.
class Federation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LoopbackRangeUsable()) GTEST_SKIP() << kNoLoopbackRange;
    ASSERT_TRUE(a.Start("127.0.0.1", 0, 0, {"127.0.0.2"}));
    if (!b.Start("127.0.0.2", a.server->LobbyPort(), a.server->BeaconPort(), {"127.0.0.1"}))
      GTEST_SKIP() << "the ports of server A are taken on 127.0.0.2";
  }

  // Ann hosts a game on A, which B hears of; Bob of B joins it through a link. Gives the id.
  std::string AnnHostsBobJoins(Client& ann, Client& bob) {
    const std::string id = ann.Ask("gcre", {{"NAME", "Race"}, {"MAXSIZE", "4"}}).at("IDENT");
    ann.Expect("+mgm");
    ann.Expect("+who");
    a.AnnounceNow(ann);
    EXPECT_TRUE(b.log.WaitFor("federation: game " + id + " on the server 127.0.0.1"));

    const FieldMap joined = bob.Ask("gjoi", {{"IDENT", id}});
    EXPECT_EQ(joined.at("COUNT"), "2");
    EXPECT_EQ(joined.at("SELF"), "Bob");
    EXPECT_EQ(bob.Expect("+mgm").at("IDENT"), id);
    EXPECT_EQ(bob.Expect("+who").at("I"), "1");
    // A pushes the game to all its players a moment later.
    ServerTestAccess::AdvanceClock(*a.server, 300ms);
    const FieldMap forAnn = ann.Expect("+mgm");
    EXPECT_EQ(forAnn.at("COUNT"), "2");
    EXPECT_EQ(forAnn.at("OPPO1"), "Bob");
    EXPECT_EQ(bob.Expect("+mgm").at("COUNT"), "2");
    return id;
  }

  Node a;
  Node b;
};

TEST_F(Federation, PlayerOfOneServerJoinsPlaysAndLeavesAGameOfAnother) {
  auto ann = a.Player("Ann");
  auto bob = b.Player("Bob");
  ann->Ask("gcre", {{"NAME", "Race"}, {"MAXSIZE", "4"}});
  ann->Expect("+mgm");
  ann->Expect("+who");
  a.AnnounceNow(*ann);
  ASSERT_TRUE(b.log.WaitFor("federation: game 65537 on the server 127.0.0.1"));

  // B lists the game beside its own.
  ASSERT_EQ(bob->Ask("gsea").at("COUNT"), "1");
  const FieldMap listed = bob->Expect("+gam");
  EXPECT_EQ(listed.at("IDENT"), "65537");
  EXPECT_EQ(listed.at("NAME"), "Race");
  EXPECT_EQ(listed.at("SELF"), "Bob");

  // The join goes over a link; the game's players all hear of it.
  auto cy = b.Player("Cy");
  EXPECT_EQ(bob->Ask("gjoi", {{"NAME", "Race"}}).at("COUNT"), "2");
  bob->Expect("+mgm");
  bob->Expect("+who");
  EXPECT_TRUE(b.log.WaitFor("federation: link to the server 127.0.0.1"));
  EXPECT_TRUE(a.log.WaitFor("federation: link from the server 127.0.0.2"));
  EXPECT_TRUE(a.log.WaitFor("federation: Bob of the server 127.0.0.2 joins"));
  EXPECT_TRUE(a.log.WaitFor("lobby <- (Bob via 127.0.0.2) gjoi NAME=Race|"));
  ServerTestAccess::AdvanceClock(*a.server, 300ms);
  EXPECT_EQ(ann->Expect("+mgm").at("OPPO1"), "Bob");
  EXPECT_EQ(bob->Expect("+mgm").at("OPPO0"), "Ann");

  // A second player of B reuses the link.
  EXPECT_EQ(cy->Ask("gjoi", {{"IDENT", "65537"}}).at("COUNT"), "3");
  EXPECT_EQ(b.log.Count("federation: link to the server"), 1);

  // Chat crosses the link both ways.
  EXPECT_TRUE(bob->Ask("mesg", {{"TEXT", "hi from B"}}).empty());
  EXPECT_EQ(NextOf(*ann, "+msg").at("T"), "hi from B");
  EXPECT_TRUE(ann->Ask("mesg", {{"TEXT", "hi from A"}, {"PRIV", "Bob"}}).empty());
  EXPECT_EQ(NextOf(*bob, "+msg").at("T"), "hi from A");

  // Bob leaves: A takes him out of the game.
  bob->Send("glea");
  for (;;) {
    const FieldMap record = ann->Expect("+mgm");
    if (record.at("COUNT") == "2") {
      EXPECT_EQ(record.at("OPPO1"), "Cy");
      break;
    }
  }
  // Bob is free for games of his own server.
  EXPECT_EQ(bob->Ask("gcre").at("HOST"), "Bob");
}

TEST_F(Federation, WhenTheHostingServerGoesItsPlayersElsewhereAreTold) {
  auto ann = a.Player("Ann");
  auto bob = b.Player("Bob");
  AnnHostsBobJoins(*ann, *bob);

  a.server->Stop();
  EXPECT_EQ(bob->Expect("+mgm"),
            (FieldMap{{"IDENT", "0"}, {"NAME", ""}, {"HOST", ""}, {"COUNT", "0"}}));
  EXPECT_EQ(bob->Expect("+who").at("G"), "0");
  EXPECT_TRUE(b.log.WaitFor("federation: the server of Bob's game is gone"));
  // Bob's next commands are his own server's again.
  EXPECT_EQ(bob->Ask("gcre").at("HOST"), "Bob");
}

TEST_F(Federation, WhenTheHomeServerGoesItsPlayersLeaveTheGames) {
  auto ann = a.Player("Ann");
  auto bob = b.Player("Bob");
  const std::string id = AnnHostsBobJoins(*ann, *bob);

  b.server->Stop();
  const FieldMap record = ann->Expect("+mgm");
  EXPECT_EQ(record.at("COUNT"), "1");
  EXPECT_EQ(record.at("IDENT"), id);
  EXPECT_EQ(record.count("OPPO1"), 0u);
  EXPECT_EQ(ann->Ask("cate").at("CC"), "1");
}

TEST_F(Federation, GamesHostedByTheirHostOnlyAreAnnouncedAndFadeWithoutBeacons) {
  auto ann = a.Player("Ann");
  ann->Ask("gcre", {{"NAME", "Mine"}});
  ann->Expect("+mgm");
  ann->Expect("+who");
  a.AnnounceNow(*ann);
  ASSERT_TRUE(b.log.WaitFor("federation: game 65537 on the server 127.0.0.1"));
  a.AnnounceNow(*ann);
  a.AnnounceNow(*ann);
  auto bob = b.Player("Bob");
  bob->Ask("gsea");
  bob->Expect("+gam");
  EXPECT_EQ(b.log.Count("federation: game 65537"), 1);  // later beacons only refresh it

  // Without beacons for more than four seconds the game is gone from B.
  a.server->Stop();
  ServerTestAccess::AdvanceClock(*b.server, 5s);
  b.AnnounceNow(*bob);
  bob->Ask("cate");
  EXPECT_TRUE(ServerTestAccess::RemoteGames(*b.server).empty());
  EXPECT_EQ(bob->Ask("gsea").at("COUNT"), "0");
}

// The beacon of a game of three: its real count, only the host's player keys, no SELF.
TEST(Beacons, CarryTheHostsViewWithTheRealCount) {
  if (!LoopbackRangeUsable()) GTEST_SKIP() << kNoLoopbackRange;
  Udp listener("127.0.0.5");
  ASSERT_TRUE(listener.bound());
  Node a;
  ASSERT_TRUE(a.Start("127.0.0.1", 0, listener.port(), {"127.0.0.5"}));
  auto ann = a.Player("Ann");
  const std::string id = ann->Ask("gcre", {{"NAME", "Three"}, {"MAXSIZE", "4"}}).at("IDENT");
  ann->Expect("+mgm");
  ann->Expect("+who");
  auto bob = a.Player("Bob");
  bob->Ask("gjoi", {{"IDENT", id}});
  auto cy = a.Player("Cy");
  cy->Ask("gjoi", {{"IDENT", id}});
  a.AnnounceNow(*a.Lobby());

  const std::optional<std::string> datagram = listener.Receive();
  ASSERT_TRUE(datagram);
  const std::optional<vexalobby::Beacon> beacon = vexalobby::ParseBeacon(*datagram);
  ASSERT_TRUE(beacon);
  EXPECT_EQ(beacon->server, "127.0.0.1");
  EXPECT_EQ(std::to_string(beacon->id), id);
  const vexalobby::Bytes text = vexalobby::Unhex(beacon->recordHex);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), 0);  // the record's closing zero byte travels along
  const FieldMap record = vexalobby::ParseFields(std::string(text.begin(), text.end()));
  EXPECT_EQ(record.at("COUNT"), "3");
  EXPECT_EQ(record.at("NUMPART"), "0");
  EXPECT_EQ(record.at("HOST"), "Ann");
  EXPECT_EQ(record.at("OPPO0"), "Ann");
  EXPECT_EQ(record.count("OPPO1"), 0u);
  EXPECT_EQ(record.count("SELF"), 0u);
}

// Beacons that fail a test are dropped; the server goes on hearing good ones.
TEST(Beacons, HostileOrForeignBeaconsAreDropped) {
  if (!LoopbackRangeUsable()) GTEST_SKIP() << kNoLoopbackRange;
  Node a;
  ASSERT_TRUE(a.Start("127.0.0.1", 0, 0, {}));
  const std::uint16_t port = a.server->BeaconPort();
  const std::string record = vexalobby::HexText([] {
    const std::string t = vexalobby::FormatFields(
        {{"IDENT", "7"}, {"NAME", "Far"}, {"COUNT", "1"}, {"MAXSIZE", "4"}});
    return vexalobby::Bytes(t.begin(), t.end());
  }());
  Udp from7("127.0.0.7");
  Udp own("127.0.0.1");
  const std::string bad[] = {
      "",
      "MORVANE-GAME 1 ",
      "MORVANE-GAME 1 x",                           // 16 bytes: prefix and one character
      "MORVANE-GAME 1 127.0.0.7 458753",            // no record
      "MORVANE-GAME 1 127.0.0.8 458753 " + record,  // speaks for another server
      "MORVANE-GAME 2 127.0.0.7 458753 " + record,  // another version
      "MORVANE-GAME 1 not.an.address 458753 " + record,
      "MORVANE-GAME 1 127.0.0.7 many " + record,
      "MORVANE-GAME 1 " + std::string(100, '1') + " 458753 " + record,  // server word too long
      std::string(2047, '\xFF'),
      "MORVANE-GAME 1 \0 127.0.0.7 458753 "s + record,
  };
  for (const std::string& datagram : bad) from7.SendTo("127.0.0.1", port, datagram);
  own.SendTo("127.0.0.1", port, "MORVANE-GAME 1 127.0.0.1 458753 " + record);  // our own
  from7.SendTo("127.0.0.1", port, "MORVANE-GAME 1 127.0.0.7 458753 " + record);
  ASSERT_TRUE(a.log.WaitFor("federation: game 458753 on the server 127.0.0.7"));
  // A record that does not decode cleanly still gives a (garbled) entry, never a crash.
  from7.SendTo("127.0.0.1", port, "MORVANE-GAME 1 127.0.0.7 458754 zz9");
  ASSERT_TRUE(a.log.WaitFor("federation: game 458754 on the server 127.0.0.7"));

  auto seeker = a.Player("Seeker");
  const auto& games = ServerTestAccess::RemoteGames(*a.server);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games.at(458753).server, "127.0.0.7");
  EXPECT_EQ(games.at(458753).record.at("NAME"), "Far");
  EXPECT_EQ(a.log.Count("federation: game "), 2);
}

TEST(Beacons, OneServerHoldsItsShareOfTheGameTable) {
  if (!LoopbackRangeUsable()) GTEST_SKIP() << kNoLoopbackRange;
  Node a;
  ASSERT_TRUE(a.Start("127.0.0.1", 0, 0, {}));
  const std::uint16_t port = a.server->BeaconPort();
  const vexalobby::FieldMap record{{"NAME", "Far"}, {"COUNT", "1"}, {"MAXSIZE", "4"}};
  Udp forger("127.0.0.7");
  Udp honest("127.0.0.8");
  constexpr std::uint32_t kForged = 300;
  // In batches that the socket's buffer holds, each read before the next is sent.
  for (std::uint32_t id = 1; id <= kForged; ++id) {
    forger.SendTo("127.0.0.1", port, vexalobby::FormatBeacon("127.0.0.7", 0x70000 + id, record));
    if (id % 100 == 0 && id < 256) {
      ASSERT_TRUE(a.log.WaitFor("federation: game " + std::to_string(0x70000 + id) + " on"));
    }
  }
  honest.SendTo("127.0.0.1", port, vexalobby::FormatBeacon("127.0.0.8", 0x80001, record));
  // Datagrams are read in order: once the honest one is in, so is every forged one.
  ASSERT_TRUE(a.log.WaitFor("federation: game 524289 on the server 127.0.0.8"));
  auto seeker = a.Player("Seeker");
  const auto& games = ServerTestAccess::RemoteGames(*a.server);
  EXPECT_EQ(games.size(), 257u);
  EXPECT_EQ(a.log.Count("on the server 127.0.0.7"), 256);
}

// A raw server link to A, opened from 127.0.0.3, speaking the link messages by hand.
class PeerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LoopbackRangeUsable()) GTEST_SKIP() << kNoLoopbackRange;
    ASSERT_TRUE(a.Start("127.0.0.1", 0, 0, {}));
    ann = a.Player("Ann");
    id = ann->Ask("gcre", {{"NAME", "Race"}, {"MAXSIZE", "8"}}).at("IDENT");
    ann->Expect("+mgm");
    ann->Expect("+who");
    peer = a.Lobby("127.0.0.3");
    peer->Send("xhlo", {{"NODE", "127.0.0.3"}});
    ASSERT_TRUE(a.log.WaitFor("federation: link from the server 127.0.0.3"));
  }
  // Player U of the peer joins Ann's game; gives the frames the peer gets back for it, up to
  // the player's self description.
  std::vector<Message> Join(const std::string& u, const std::string& name) {
    peer->Send("xjoi", {{"U", u},
                        {"NAME", name},
                        {"ADDR", "10.0.0.9"},
                        {"PEER", "10.0.0.9:3658"},
                        {"D", Hex("gjoi", {{"IDENT", id}})}});
    std::vector<Message> frames;
    while (frames.empty() || frames.back().command != "+who") {
      const FieldMap xfwd = peer->Expect("xfwd");
      if (xfwd.empty()) break;
      EXPECT_EQ(xfwd.at("U"), u);
      for (Message& frame : ForwardedFrames(xfwd)) frames.push_back(std::move(frame));
    }
    ServerTestAccess::AdvanceClock(*a.server, 300ms);
    return frames;
  }
  // The record pushes that Ann gets until one has count players.
  void AnnSeesCount(const std::string& count) {
    for (;;) {
      const FieldMap record = ann->Expect("+mgm");
      if (record.empty() || record.at("COUNT") == count) {
        EXPECT_EQ(record.at("COUNT"), count);
        return;
      }
    }
  }

  Node a;
  std::unique_ptr<Client> ann;
  std::unique_ptr<Client> peer;
  std::string id;
};

TEST_F(PeerLink, JoinAnswersComeBackAsForwardedFrames) {
  const std::vector<Message> frames = Join("7", "Zed");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].command, "gjoi");
  EXPECT_EQ(vexalobby::ParseFields(frames[0].payload).at("SELF"), "Zed");
  EXPECT_EQ(frames[1].command, "+mgm");
  EXPECT_EQ(frames[2].command, "+who");
  AnnSeesCount("2");
  EXPECT_TRUE(a.log.WaitFor("federation: Zed of the server 127.0.0.3 joins"));

  // A second join of the same player replaces the first: it leaves, then joins again.
  Join("7", "Zed");
  AnnSeesCount("1");
  AnnSeesCount("2");

  // The player chats; then leaves with "xlea".
  peer->Send("xfwd", {{"U", "7"}, {"D", Hex("mesg", {{"TEXT", "yo"}})}});
  EXPECT_EQ(ann->Expect("+msg").at("T"), "yo");
  peer->Send("xlea", {{"U", "7"}});
  AnnSeesCount("1");
}

TEST_F(PeerLink, FramesAfterALeaveAndForUnknownPlayersAreDropped) {
  Join("7", "Zed");
  AnnSeesCount("2");
  // Unknown player numbers, broken hex, an incomplete frame: dropped.
  peer->Send("xfwd", {{"U", "99"}, {"D", Hex("mesg", {{"TEXT", "nobody"}})}});
  peer->Send("xfwd", {{"U", "4294967303"}, {"D", Hex("mesg", {{"TEXT", "wrapped"}})}});
  peer->Send("xfwd", {{"U", "7"}, {"D", "zzz"}});
  peer->Send("xfwd", {{"U", "7"}, {"D", Hex("mesg", {{"TEXT", "cut"}}).substr(0, 20)}});
  peer->Send("xlea", {{"U", "99"}});
  peer->Send("xzzz", {{"U", "7"}});
  // Two frames, the first a leave: the second is not handled.
  peer->Send("xfwd", {{"U", "7"}, {"D", Hex("glea", {}) + Hex("mesg", {{"TEXT", "after"}})}});
  AnnSeesCount("1");
  EXPECT_EQ(ann->Ask("cate").at("CC"), "1");  // no "+msg" came before
  EXPECT_EQ(a.log.Count("via 127.0.0.3) mesg"), 0);
  EXPECT_EQ(a.log.Count("via 127.0.0.3) glea"), 1);
}

TEST_F(PeerLink, ClosingTheLinkTakesItsPlayersOutAndPassesTheHostRole) {
  // Zed joins, then Ann leaves: Zed (of the peer) hosts; the link closes: the game closes.
  Join("7", "Zed");
  AnnSeesCount("2");
  ann->Ask("glea");
  ann->Expect("+mgm");
  ann->Expect("+who");
  peer->Close();
  EXPECT_TRUE(a.log.WaitFor("lobby: game " + id + " closed"));
  EXPECT_EQ(ann->Ask("gsea").at("COUNT"), "0");
}

TEST_F(PeerLink, OnlyLanServersNamingThemselvesMayLink) {
  // From 127.0.0.3 naming 127.0.0.4: refused, stays a lobby client.
  auto liar = a.Lobby("127.0.0.3");
  liar->Send("xhlo", {{"NODE", "127.0.0.4"}});
  EXPECT_EQ(liar->Ask("cate").at("CC"), "1");
  EXPECT_TRUE(a.log.WaitFor("federation: xhlo from 127.0.0.3:"));
}

}  // namespace
}  // namespace lobbytest
