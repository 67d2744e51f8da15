// The game record as each member sees it, built from connections without sockets.
#include "lobby_test_support.h"

namespace lobbytest {
namespace {

using vexalobby::Server;
using vexalobby::ServerTestAccess;

class GameRecordTest : public ::testing::Test {
 protected:
  vexalobby::Options Quiet() {
    vexalobby::Options options;
    options.listenAddress = "127.0.0.1";
    return options;
  }
  Server server{Quiet(), nullptr};
};

TEST_F(GameRecordTest, GameKeysAndSession) {
  Server::Connection& host =
      ServerTestAccess::AddConnection(server, 10, Server::Role::Lobby, "192.168.1.10:4000", "abc");
  host.maddr = "mac";
  host.userParams = "up";
  Server::Game game;
  game.id = 7;
  game.name = "Race";
  game.host = "abc";
  game.params = "p";
  game.room = "0";
  game.custFlags = "1";
  game.sysFlags = "junk";
  game.minSize = "2";
  game.maxSize = "4";
  game.seed = 0xDEADBEEF;
  game.players = {10};
  FieldMap expected{{"IDENT", "7"},
                    {"NAME", "Race"},
                    {"HOST", "abc"},
                    {"SELF", "abc"},
                    {"PARAMS", "p"},
                    {"PLATPARAMS", ""},
                    {"ROOM", "0"},
                    {"CUSTFLAGS", "1"},
                    {"SYSFLAGS", "junk"},
                    {"PRIV", "0"},
                    {"MINSIZE", "2"},
                    {"MAXSIZE", "4"},
                    {"SEED", "3735928559"},
                    {"WHEN", "2006.2.10-0:00:00"},
                    {"AUTH", ""},
                    {"COUNT", "1"},
                    {"NUMPART", "0"},
                    {"OPID0", "440920331"},
                    {"OPPO0", "abc"},
                    {"ADDR0", "192.168.1.10"},
                    {"LADDR0", "192.168.1.10"},
                    {"MADDR0", "mac"},
                    {"OPPART0", "0"},
                    {"OPPARAM0", "up"},
                    {"OPFLAG0", "0"},
                    {"PRES0", "0"}};
  EXPECT_EQ(server.GameRecord(game, host), expected);
  game.session = "abc";
  expected["SESS"] = "abc";
  EXPECT_EQ(server.GameRecord(game, host), expected);
}

TEST_F(GameRecordTest, AddressesDependOnTheViewer) {
  ServerTestAccess::AddConnection(server, 10, Server::Role::Lobby, "192.168.1.10:1", "Lan");
  Server::Connection& pub = ServerTestAccess::AddConnection(server, 11, Server::Role::Lobby,
                                                            "203.0.113.7:2", "Pub", "192.168.0.5");
  Server::Connection& far =
      ServerTestAccess::AddConnection(server, 12, Server::Role::Lobby, "198.51.100.2:3", "Far");
  Server::Connection& sameNat = ServerTestAccess::AddConnection(
      server, 13, Server::Role::Lobby, "203.0.113.7:4", "Twin", "192.168.0.6");
  Server::Game game;
  game.id = 1;
  game.players = {10, 11, 12, 13};

  const FieldMap byFar = server.GameRecord(game, far);
  EXPECT_EQ(byFar.at("ADDR1"), "203.0.113.7");
  EXPECT_EQ(byFar.at("LADDR1"), "203.0.113.7");
  EXPECT_EQ(byFar.at("XLADDR1"), "192.168.0.5");
  EXPECT_EQ(byFar.at("ADDR0"), "192.168.1.10");
  EXPECT_EQ(byFar.count("XLADDR0"), 0u);

  const FieldMap byTwin = server.GameRecord(game, sameNat);
  EXPECT_EQ(byTwin.at("ADDR1"), "192.168.0.5");
  EXPECT_EQ(byTwin.count("XLADDR1"), 0u);
  EXPECT_EQ(byTwin.at("XLADDR2"), "198.51.100.2");  // Far, seen from Twin

  const FieldMap bySelf = server.GameRecord(game, pub);
  EXPECT_EQ(bySelf.at("ADDR1"), "192.168.0.5");
  EXPECT_EQ(bySelf.count("XLADDR1"), 0u);
}

TEST_F(GameRecordTest, GoneMembersLeaveNoGap) {
  ServerTestAccess::AddConnection(server, 10, Server::Role::Lobby, "10.0.0.1:1", "A");
  Server::Connection& c =
      ServerTestAccess::AddConnection(server, 12, Server::Role::Lobby, "10.0.0.3:1", "C");
  Server::Game game;
  game.players = {10, 11, 12};  // 11 has gone
  const FieldMap record = server.GameRecord(game, c);
  EXPECT_EQ(record.at("COUNT"), "2");
  EXPECT_EQ(record.at("OPPO0"), "A");
  EXPECT_EQ(record.at("OPPO1"), "C");
  EXPECT_EQ(record.count("OPPO2"), 0u);
  EXPECT_EQ(record.at("OPID1"), std::to_string(vexalobby::OpponentId("C")));
}

TEST_F(GameRecordTest, MemberIndexesPastNine) {
  Server::Game game;
  for (int i = 0; i < 12; ++i) {
    ServerTestAccess::AddConnection(server, 100 + i, Server::Role::Lobby, "10.0.0.1:1",
                                    "P" + std::to_string(i));
    game.players.push_back(100 + i);
  }
  Server::Connection viewer;
  const FieldMap record = server.GameRecord(game, viewer);
  EXPECT_EQ(record.at("COUNT"), "12");
  EXPECT_EQ(record.at("OPPO10"), "P10");
  EXPECT_EQ(record.at("ADDR11"), "10.0.0.1");
}

}  // namespace
}  // namespace lobbytest
