// Login, accounts and personas, and the fixed answers of the lobby port, over loopback.
#include "lobby_test_support.h"

namespace lobbytest {
namespace {

using namespace std::string_literals;
using vexalobby::ServerTestAccess;

using LobbyCommands = ServerFixture;

TEST_F(LobbyCommands, LoginPicksThePersonaFromTheFirstNameGiven) {
  struct Case {
    FieldMap request;
    const char* persona;
  };
  const Case cases[] = {
      {{{"PERS", "Ann"}}, "Ann"},
      {{{"GTAG", "G"}, {"NAME", "N"}, {"PERS", "P"}}, "G"},
      {{{"NAME", ""}, {"PERS", "P"}}, "P"},
      {{}, "Player"},
  };
  auto client = Lobby();
  for (const Case& c : cases) {
    for (const char* command : {"auth", "acct"}) {
      const FieldMap answer = client->Ask(command, c.request);
      EXPECT_EQ(answer.at("NAME"), c.persona) << command;
      EXPECT_EQ(answer.at("PERSONAS"), c.persona);
    }
  }
}

TEST_F(LobbyCommands, LoginAnswerEchoesAllButThePassword) {
  auto client = Lobby();
  client->Send("addr", {{"ADDR", "192.168.7.7"}});
  EXPECT_EQ(client->Next().payload, "\0"s);
  const FieldMap answer = client->Ask(
      "auth",
      {{"NAME", "Ann"}, {"PASS", "hunter2"}, {"MADDR", "m1"}, {"XUID", "x1"}, {"ODD", "kept"}});
  EXPECT_EQ(answer.count("PASS"), 0u);
  EXPECT_EQ(answer.at("ODD"), "kept");
  EXPECT_EQ(answer.at("MADDR"), "m1");
  EXPECT_EQ(answer.at("LKEY").size(), 32u);
  EXPECT_EQ(answer.at("ADDR"), "192.168.7.7");
  EXPECT_EQ(answer.at("LAST"), "2006.2.10-0:00:00");
  EXPECT_EQ(answer.at("TOS"), "1");
  EXPECT_EQ(answer.at("SPAM"), "NN");
  EXPECT_EQ(answer.at("BORN"), "19800101");
  EXPECT_FALSE(answer.at("MAIL").empty());
  EXPECT_EQ(log.Count("hunter2"), 0);
  EXPECT_EQ(log.Count("LKEY=|"), 1);
  EXPECT_EQ(log.Count(answer.at("LKEY")), 0);

  // Without an announced address the address the server sees stands in.
  auto plain = Lobby();
  EXPECT_EQ(plain->Ask("acct", {{"NAME", "Bob"}}).at("ADDR"), "127.0.0.1");
}

TEST_F(LobbyCommands, PersonaGetsANumberOnceAndFreshKeys) {
  auto other = Player("First");
  auto client = Lobby();
  client->Ask("auth", {{"NAME", "Ann"}, {"XUID", "x9"}, {"MADDR", "m9"}});
  const FieldMap first = client->Ask("pers", {{"PERS", "Annie"}});
  const FieldMap who = client->Expect("+who");
  const FieldMap second = client->Ask("pers", {{"NAME", "Ann2"}});
  const FieldMap whoAgain = client->Expect("+who");
  EXPECT_EQ(first.at("PERS"), "Annie");
  EXPECT_EQ(first.at("PLAST"), "2006.2.10-0:00:00");
  EXPECT_EQ(second.at("NAME"), "Ann2");
  EXPECT_NE(first.at("LKEY"), second.at("LKEY"));
  EXPECT_EQ(who, (FieldMap{{"I", "2"},
                           {"N", "Annie"},
                           {"M", "Annie"},
                           {"F", "0"},
                           {"A", "127.0.0.1"},
                           {"LA", "127.0.0.1"},
                           {"P", "0"},
                           {"S", ""},
                           {"X", "x9"},
                           {"MA", "m9"},
                           {"G", "0"},
                           {"AT", ""},
                           {"CL", "0"},
                           {"LV", "0"},
                           {"MD", "0"},
                           {"HW", "0"},
                           {"RP", "0"}}));
  EXPECT_EQ(whoAgain.at("I"), "2");
  EXPECT_EQ(whoAgain.at("N"), "Ann2");

  const std::string oldKey = first.at("LKEY");
  const std::string newKey = second.at("LKEY");
  server->Stop();
  const auto& keys = ServerTestAccess::LockerKeys(*server);
  EXPECT_EQ(keys.at(oldKey), "Annie");
  EXPECT_EQ(keys.at(newKey), "Ann2");
}

TEST_F(LobbyCommands, SamePersonaAndXuidReplacesTheOlderConnection) {
  auto old = Player("Ann", "", "x1");
  auto otherXuid = Player("Ann", "", "x2");
  auto noXuid = Player("Ann");
  auto again = Player("Ann", "", "x1");
  EXPECT_TRUE(old->EndsByServer());
  EXPECT_TRUE(log.WaitFor("lobby: Ann logged in again from 127.0.0.1:"));
  EXPECT_EQ(log.Count("logged in again"), 1);
  EXPECT_EQ(otherXuid->Ask("cate").at("CC"), "1");
  EXPECT_EQ(noXuid->Ask("cate").at("CC"), "1");
  EXPECT_EQ(again->Ask("cate").at("CC"), "1");
}

TEST_F(LobbyCommands, FixedAnswers) {
  auto client = Player("Ann");

  const FieldMap skey = client->Ask("skey");
  EXPECT_EQ(skey.at("DP"), "XBL2/Skarvel-Feb2006");
  EXPECT_EQ(skey.at("SKEY").size(), 33u);
  EXPECT_EQ(skey.at("SKEY")[0], '$');
  EXPECT_NE(client->Ask("skey").at("SKEY"), skey.at("SKEY"));

  client->Send("news");
  Message news = client->Next();
  EXPECT_EQ(news.code, "new7");
  EXPECT_EQ(vexalobby::ParseFields(news.payload), (FieldMap{{"BUDDY_SERVER", "127.0.0.1"},
                                                            {"BUDDY_PORT", "0"},
                                                            {"BUDDY_URL", ""},
                                                            {"TOSAC_URL", ""},
                                                            {"NEWS_URL", ""},
                                                            {"NEWS_DATE", "2006.2.10-0:00:00"}}));
  client->Send("news", {{"NAME", "5xyz"}});
  EXPECT_EQ(client->Next().code, "new5");

  EXPECT_EQ(client->Ask("sele", {{"STATS", "9"}, {"MORE", "7"}}),
            (FieldMap{{"MORE", "0"}, {"SLOTS", "4"}, {"STATS", "9"}}));
  EXPECT_EQ(client->Ask("sele").at("STATS"), "0");
  EXPECT_EQ(client->Ask("cate", {{"X", "y"}}),
            (FieldMap{{"CC", "1"}, {"IC", "1"}, {"VC", "1"}, {"R", "RANKED,1,ALL,1,DEFAULT,0,0"}}));
  EXPECT_EQ(client->Ask("onln", {{"NAME", "Bob"}, {"Q", "1"}}),
            (FieldMap{{"NAME", "Bob"}, {"ADDR", "127.0.0.1"}, {"Q", "1"}}));
  EXPECT_EQ(client->Ask("user").at("NAME"), "Ann");
  EXPECT_EQ(client->Ask("sviw", {{"VIEW", "v"}}), (FieldMap{{"VIEW", "v"},
                                                            {"N", "1"},
                                                            {"NAMES", "DOWNLOADS"},
                                                            {"DESCS", "Downloads"},
                                                            {"TYPES", "0"},
                                                            {"PARAMS", "0"},
                                                            {"SYMS", "D"}}));
  // Without a clip store the charts are empty.
  EXPECT_EQ(client->Ask("sdta", {{"PERS", "Ann"}}), (FieldMap{{"SLOT", "0"}, {"STATS", "0"}}));
  const FieldMap snap = client->Ask("snap", {{"SEQN", "4"}});
  EXPECT_EQ(snap.at("RANGE"), "0");
  EXPECT_EQ(snap.at("SEQN"), "4");

  client->Send("abcd", {{"A", "1"}});
  const Message unknown = client->Next();
  EXPECT_EQ(unknown.command, "abcd");
  EXPECT_EQ(unknown.code, "\0\0\0\0"s);
  EXPECT_EQ(unknown.payload, "\0"s);
  EXPECT_EQ(log.Count("lobby: abcd not handled yet; answered empty"), 1);
  // The connection stays open.
  EXPECT_EQ(client->Ask("cate").at("CC"), "1");
}

TEST_F(LobbyCommands, ServerLinkRequestsAreRefusedWithoutNodeAddress) {
  auto client = Lobby();
  client->Send("xhlo", {{"NODE", "127.0.0.1"}});
  EXPECT_EQ(client->Ask("cate").at("CC"), "1");  // still an ordinary lobby client
  EXPECT_EQ(log.Count("federation: xhlo from 127.0.0.1:"), 1);
  EXPECT_EQ(log.Count(" refused"), 1);
}

TEST_F(LobbyCommands, ServerLinkRequestNamingAnotherAddressIsRefused) {
  vexalobby::Options options;
  options.nodeAddress = "127.0.0.1";
  StartServer(options);
  auto client = Lobby();
  client->Send("xhlo", {{"NODE", "127.0.0.2"}});
  EXPECT_EQ(client->Ask("cate").at("CC"), "1");
  EXPECT_EQ(log.Count(" refused"), 1);
}

}  // namespace
}  // namespace lobbytest
