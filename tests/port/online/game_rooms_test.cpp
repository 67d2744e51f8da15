// Game rooms over loopback: the road of an online game and every room command.
#include "lobby_test_support.h"

namespace lobbytest {
namespace {

using namespace std::string_literals;
using vexalobby::ServerTestAccess;

using GameRooms = ServerFixture;

// A room created by host; gives its id. Reads the answer, "+mgm" and "+who".
std::string Create(Client& host, FieldMap fields = {}) {
  const FieldMap record = host.Ask("gcre", fields);
  host.Expect("+mgm");
  EXPECT_EQ(host.Expect("+who").at("G"), record.at("IDENT"));
  return record.at("IDENT");
}

// joiner joins room id; every member in others receives the new record.
FieldMap Join(Client& joiner, const std::string& id, std::vector<Client*> others,
              FieldMap extra = {}) {
  extra["IDENT"] = id;
  const FieldMap record = joiner.Ask("gjoi", extra);
  for (Client* other : others) other->Expect("+mgm");
  joiner.Expect("+mgm");
  joiner.Expect("+who");
  return record;
}

TEST_F(GameRooms, RoadOfAnOnlineGame) {
  // Directory first: where is the lobby?
  const FieldMap directory = Directory()->Ask("@dir");
  ASSERT_EQ(directory.at("PORT"), std::to_string(server->LobbyPort()));

  auto ann = std::make_unique<Client>(static_cast<std::uint16_t>(std::stoi(directory.at("PORT"))));
  ann->Send("addr", {{"ADDR", "192.168.1.10"}});
  ann->Expect("addr");
  ann->Ask("skey");
  ann->Send("news", {{"NAME", "7"}});
  ann->Expect("news");
  ann->Ask("auth", {{"GTAG", "Ann"}, {"PASS", "pw"}, {"XUID", "a1"}, {"MADDR", "ma"}});
  ann->Ask("pers", {{"PERS", "Ann"}});
  EXPECT_EQ(ann->Expect("+who").at("I"), "1");

  const FieldMap created =
      ann->Ask("gcre", {{"NAME", "Race"}, {"MAXSIZE", "4"}, {"USERPARAMS", "ua"}});
  const std::string id = created.at("IDENT");
  EXPECT_EQ(id, "1");
  EXPECT_EQ(created.at("HOST"), "Ann");
  EXPECT_EQ(created.at("COUNT"), "1");
  EXPECT_EQ(ann->Expect("+mgm").at("SELF"), "Ann");
  EXPECT_EQ(ann->Expect("+who").at("G"), id);

  auto bob = Player("Bob", "192.168.1.11");
  const FieldMap joined = bob->Ask("gjoi", {{"IDENT", id}, {"USERPARAMS", "ub"}});
  EXPECT_EQ(joined.at("COUNT"), "2");
  EXPECT_EQ(joined.at("SELF"), "Bob");
  // Both hear the room with each other's addresses.
  const FieldMap forAnn = ann->Expect("+mgm");
  const FieldMap forBob = bob->Expect("+mgm");
  for (const FieldMap* record : {&forAnn, &forBob}) {
    EXPECT_EQ(record->at("COUNT"), "2");
    EXPECT_EQ(record->at("OPPO0"), "Ann");
    EXPECT_EQ(record->at("OPPO1"), "Bob");
    EXPECT_EQ(record->at("ADDR0"), "192.168.1.10");
    EXPECT_EQ(record->at("LADDR1"), "192.168.1.11");
    EXPECT_EQ(record->at("MADDR0"), "ma");
    EXPECT_EQ(record->at("OPPARAM0"), "ua");
    EXPECT_EQ(record->at("OPPARAM1"), "ub");
    EXPECT_EQ(record->count("XLADDR0"), 0u);
    EXPECT_EQ(record->at("SEED"), forAnn.at("SEED"));
  }
  EXPECT_EQ(forAnn.at("SELF"), "Ann");
  EXPECT_EQ(forBob.at("SELF"), "Bob");
  EXPECT_EQ(bob->Expect("+who").at("G"), id);

  // Bob leaves; Ann stays alone; then Ann leaves and the room closes.
  EXPECT_TRUE(bob->Ask("glea").empty());
  EXPECT_EQ(ann->Expect("+mgm").at("COUNT"), "1");
  EXPECT_EQ(bob->Expect("+mgm"),
            (FieldMap{{"IDENT", "0"}, {"NAME", ""}, {"HOST", ""}, {"COUNT", "0"}}));
  EXPECT_EQ(bob->Expect("+who").at("G"), "0");
  ann->Ask("glea");
  ann->Expect("+mgm");
  ann->Expect("+who");
  EXPECT_TRUE(log.WaitFor("lobby: game 1 closed"));
}

TEST_F(GameRooms, CreateWithoutFieldsUsesDefaults) {
  auto ann = Player("Ann");
  const FieldMap record = ann->Ask("gcre");
  EXPECT_EQ(record.at("NAME"), "Ann");
  EXPECT_EQ(record.at("ROOM"), "0");
  EXPECT_EQ(record.at("CUSTFLAGS"), "0");
  EXPECT_EQ(record.at("SYSFLAGS"), "0");
  EXPECT_EQ(record.at("MINSIZE"), "2");
  EXPECT_EQ(record.at("MAXSIZE"), "2");
  EXPECT_EQ(record.count("SESS"), 0u);
  EXPECT_EQ(record.at("WHEN"), "2006.2.10-0:00:00");
  EXPECT_EQ(ann->Expect("+mgm").at("IDENT"), record.at("IDENT"));
  EXPECT_EQ(ann->Expect("+who").at("G"), record.at("IDENT"));

  // A player without a persona hosts as "Player".
  auto anonymous = Lobby();
  EXPECT_EQ(anonymous->Ask("gcre").at("HOST"), "Player");
}

TEST_F(GameRooms, IdsCountUpFromTheBase) {
  for (const auto& [node, first] : {std::pair{"127.0.0.5", 327681}, std::pair{"", 1}}) {
    vexalobby::Options options;
    options.nodeAddress = node;
    StartServer(options);
    auto a = Player("A");
    auto b = Player("B");
    auto c = Player("C");
    EXPECT_EQ(Create(*a), std::to_string(first));
    EXPECT_EQ(Create(*b), std::to_string(first + 1));
    EXPECT_EQ(Create(*c), std::to_string(first + 2));
  }
}

TEST_F(GameRooms, JoinByIdentOrName) {
  auto ann = Player("Ann");
  auto bob = Player("Bob");
  const std::string annRoom = Create(*ann, {{"NAME", "Fast"}});
  const std::string bobRoom = Create(*bob);
  auto cy = Player("Cy");
  // By the room's name, then by its host's name.
  EXPECT_EQ(Join(*cy, "", {ann.get()}, {{"NAME", "Fast"}}).at("IDENT"), annRoom);
  EXPECT_EQ(Join(*cy, "", {bob.get()}, {{"USER", "Bob"}}).at("IDENT"), bobRoom);
  // Cy moved: Ann's room heard that it left.
  EXPECT_EQ(ann->Expect("+mgm").at("COUNT"), "1");
  // IDENT wins over NAME.
  EXPECT_EQ(Join(*cy, annRoom, {ann.get()}, {{"NAME", "Bob"}}).at("IDENT"), annRoom);
  bob->Expect("+mgm");

  cy->Send("gjoi", {{"IDENT", "999"}});
  const Message refused = cy->Next();
  EXPECT_EQ(refused.command, "gjoi");
  EXPECT_EQ(refused.code, "gjnf");
  EXPECT_EQ(refused.payload, "\0"s);
  EXPECT_TRUE(log.WaitFor("lobby: gjoi - no such game"));
}

TEST_F(GameRooms, LockedRoomRefusesNewcomersButNotMembers) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann, {{"SYSFLAGS", "4096"}});
  auto bob = Player("Bob");
  bob->Send("gjoi", {{"IDENT", id}});
  EXPECT_EQ(bob->Next().code, "gjnf");
  EXPECT_TRUE(log.WaitFor("lobby: gjoi - game " + id + " is locked (race in progress)"));
  // The member itself re-joins without a change of membership.
  const FieldMap again = ann->Ask("gjoi", {{"IDENT", id}});
  EXPECT_EQ(again.at("COUNT"), "1");
  ann->Expect("+mgm");
  ann->Expect("+who");
  // Unlocked by the host, the room takes Bob.
  ann->Ask("gset", {{"SYSFLAGS", "0"}});
  ann->Expect("+mgm");
  EXPECT_EQ(Join(*bob, id, {ann.get()}).at("COUNT"), "2");
}

TEST_F(GameRooms, FullRoomRefusesNewcomersButNotMembers) {
  struct Case {
    const char* maxSize;
    int admitted;  // joiners let in before the room counts as full
  };
  for (const Case c : {Case{"2", 1}, Case{"3", 2}, Case{"99999999999", 0}}) {
    auto host = Player("Host");
    const std::string id = Create(*host, {{"MAXSIZE", c.maxSize}});
    std::vector<std::unique_ptr<Client>> members;
    std::vector<Client*> room{host.get()};
    for (int i = 0; i < c.admitted; ++i) {
      members.push_back(Player("M" + std::to_string(i)));
      EXPECT_EQ(Join(*members.back(), id, room).at("COUNT"), std::to_string(i + 2)) << c.maxSize;
      room.push_back(members.back().get());
    }
    auto late = Player("Late");
    late->Send("gjoi", {{"IDENT", id}});
    const Message refused = late->Next();
    EXPECT_EQ(refused.command, "gjoi") << c.maxSize;
    EXPECT_EQ(refused.code, "gjnf") << c.maxSize;
    EXPECT_TRUE(log.WaitFor("lobby: gjoi - game " + id + " is full"));
    // A member asking again is answered with the record, the room unchanged.
    EXPECT_EQ(host->Ask("gjoi", {{"IDENT", id}}).at("COUNT"), std::to_string(c.admitted + 1));
    host->Expect("+mgm");
    host->Expect("+who");
  }
}

TEST_F(GameRooms, QuickJoinFollowsGs1AndFreeSeats) {
  auto full1 = Player("F1");
  const std::string full = Create(*full1, {{"MAXSIZE", "2"}});
  auto full2 = Player("F2");
  Join(*full2, full, {full1.get()});
  auto hostFlag = Player("H1");
  const std::string flagged = Create(*hostFlag, {{"SYSFLAGS", "262144"}, {"MAXSIZE", "4"}});
  auto hostPlain = Player("H0");
  const std::string plain = Create(*hostPlain, {{"MAXSIZE", "4"}});
  auto hostOdd = Player("HX");
  Create(*hostOdd, {{"MAXSIZE", "99999999999"}});  // no 32-bit number: never joined

  struct Case {
    const char* gs1;
    std::string room;
    Client* host;
  };
  const Case cases[] = {{"1", flagged, hostFlag.get()},
                        {"0", plain, hostPlain.get()},
                        {"2", flagged, hostFlag.get()}};
  for (const Case& c : cases) {
    auto seeker = Player(std::string("Q") + c.gs1);
    const FieldMap record = seeker->Ask("gqwk", {{"GS1", c.gs1}});
    EXPECT_EQ(record.at("IDENT"), c.room) << c.gs1;
    c.host->Expect("+mgm");
    seeker->Expect("+mgm");
    EXPECT_EQ(seeker->Expect("+who").at("G"), c.room);
    seeker->Ask("glea");
    c.host->Expect("+mgm");
  }
  // Lock every open room: nothing is left.
  for (Client* host : {hostFlag.get(), hostPlain.get()}) {
    host->Ask("gset", {{"SYSFLAGS", "266240"}});
    host->Expect("+mgm");
  }
  auto late = Player("Late");
  late->Send("gqwk");
  EXPECT_EQ(late->Next().code, "nfnd");
  EXPECT_TRUE(log.WaitFor("lobby: gqwk - no open game"));
}

TEST_F(GameRooms, HostChangesTheRoomOthersOnlyTheirParameters) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann, {{"NAME", "Race"}, {"ROOM", "3"}});
  auto bob = Player("Bob");
  Join(*bob, id, {ann.get()});

  FieldMap record =
      ann->Ask("gset", {{"NAME", ""}, {"ROOM", "9"}, {"SESS", "abc"}, {"PARAMS", "p"}});
  EXPECT_EQ(record.at("NAME"), "Race");
  EXPECT_EQ(record.at("ROOM"), "3");
  EXPECT_EQ(record.at("SESS"), "abc");
  EXPECT_EQ(record.at("PARAMS"), "p");
  EXPECT_EQ(ann->Expect("+mgm").at("SESS"), "abc");
  EXPECT_EQ(bob->Expect("+mgm").at("SESS"), "abc");

  record = bob->Ask("gset", {{"NAME", "Mine"}, {"KICK", "Ann"}, {"USERPARAMS", "b2"}});
  EXPECT_EQ(record.at("NAME"), "Race");
  EXPECT_EQ(record.at("COUNT"), "2");
  EXPECT_EQ(record.at("OPPARAM1"), "b2");
  ann->Expect("+mgm");
  bob->Expect("+mgm");
}

TEST_F(GameRooms, HostKicksAMember) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann, {{"MAXSIZE", "4"}});
  auto bob = Player("Bob");
  Join(*bob, id, {ann.get()});
  auto cy = Player("Cy");
  Join(*cy, id, {ann.get(), bob.get()});

  ann->Send("gset", {{"KICK", "Bob"}, {"NAME", "ignored"}});
  EXPECT_EQ(bob->Expect("+msg"), (FieldMap{{"N", "Ann"}, {"T", "Bob"}, {"F", "2"}}));
  EXPECT_EQ(bob->Expect("+mgm").at("IDENT"), "0");
  EXPECT_EQ(bob->Expect("+who").at("G"), "0");
  EXPECT_EQ(cy->Expect("+mgm").at("COUNT"), "2");
  EXPECT_EQ(ann->Expect("+mgm").at("OPPO1"), "Cy");
  const FieldMap answer = ann->Expect("gset");
  EXPECT_EQ(answer.at("COUNT"), "2");
  EXPECT_EQ(answer.at("NAME"), "Ann");  // a kick changes no setting
  EXPECT_TRUE(log.WaitFor("lobby: kick Bob out of game " + id));

  EXPECT_EQ(ann->Ask("gset", {{"KICK", "Zed"}}).at("COUNT"), "2");
  EXPECT_TRUE(log.WaitFor("lobby: kick Zed - not in the game"));
}

TEST_F(GameRooms, GdelByHostEmptiesTheRoom) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann, {{"MAXSIZE", "4"}});
  auto bob = Player("Bob");
  Join(*bob, id, {ann.get()});
  auto cy = Player("Cy");
  Join(*cy, id, {ann.get(), bob.get()});

  // A member's gdel only takes it out.
  EXPECT_TRUE(cy->Ask("gdel").empty());
  EXPECT_EQ(ann->Expect("+mgm").at("COUNT"), "2");
  bob->Expect("+mgm");
  cy->Expect("+mgm");
  cy->Expect("+who");
  Join(*cy, id, {ann.get(), bob.get()});

  ann->Ask("gdel");
  for (Client* other : {bob.get(), cy.get()}) {
    EXPECT_EQ(other->Expect("+mgm").at("IDENT"), "0");
    EXPECT_EQ(other->Expect("+who").at("G"), "0");
  }
  EXPECT_EQ(ann->Expect("+mgm").at("IDENT"), "0");
  EXPECT_EQ(ann->Expect("+who").at("G"), "0");
  EXPECT_TRUE(log.WaitFor("lobby: game " + id + " deleted by its host"));
  EXPECT_TRUE(log.WaitFor("lobby: game " + id + " closed"));
  // The room is gone.
  bob->Send("gjoi", {{"IDENT", id}});
  EXPECT_EQ(bob->Next().code, "gjnf");
}

TEST_F(GameRooms, HostRolePassesOnWhenTheHostLeavesOrDisconnects) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann, {{"MAXSIZE", "4"}});
  auto bob = Player("Bob");
  Join(*bob, id, {ann.get()});
  auto cy = Player("Cy");
  Join(*cy, id, {ann.get(), bob.get()});

  ann->Ask("glea");
  EXPECT_EQ(bob->Expect("+mgm").at("HOST"), "Bob");
  EXPECT_EQ(cy->Expect("+mgm").at("HOST"), "Bob");
  // Bob, now first, may change the room.
  EXPECT_EQ(bob->Ask("gset", {{"NAME", "Bob's"}}).at("NAME"), "Bob's");
  bob->Expect("+mgm");
  cy->Expect("+mgm");

  // Bob's connection ends, with requests still unanswered.
  bob->Send("cate");
  bob->Close();
  const FieldMap record = cy->Expect("+mgm");
  EXPECT_EQ(record.at("HOST"), "Cy");
  EXPECT_EQ(record.at("COUNT"), "1");
  cy->Close();
  EXPECT_TRUE(log.WaitFor("lobby: game " + id + " closed"));
}

TEST_F(GameRooms, StartSendsEveryMemberItsRecord) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann);
  auto bob = Player("Bob");
  Join(*bob, id, {ann.get()});
  const FieldMap answer = bob->Ask("gsta");
  EXPECT_EQ(answer.at("SELF"), "Bob");
  EXPECT_EQ(ann->Expect("+ses").at("SELF"), "Ann");
  EXPECT_EQ(bob->Expect("+ses").at("SELF"), "Bob");
  auto alone = Player("Cy");
  EXPECT_TRUE(alone->Ask("gsta").empty());
}

TEST_F(GameRooms, SearchListsMatchingRoomsHereAndFreshRoomsElsewhere) {
  // A room of another server, announced just now: listed unless locked or full.
  server->Stop();
  vexalobby::Options options;
  options.listenAddress = "127.0.0.1";
  options.directoryPort = 0;
  options.lobbyPort = 0;
  server = std::make_unique<vexalobby::Server>(options, log.Sink());
  ServerTestAccess::AddRemoteGame(*server, 0x70001, "192.168.1.7",
                                  {{"IDENT", "458753"},
                                   {"NAME", "Far"},
                                   {"SYSFLAGS", "0"},
                                   {"COUNT", "1"},
                                   {"MAXSIZE", "4"},
                                   {"SELF", ""}});
  ServerTestAccess::AddRemoteGame(
      *server, 0x70002, "192.168.1.7",
      {{"IDENT", "458754"}, {"SYSFLAGS", "0"}, {"COUNT", "2"}, {"MAXSIZE", "2"}});
  ServerTestAccess::AddRemoteGame(
      *server, 0x70003, "192.168.1.7",
      {{"IDENT", "458755"}, {"SYSFLAGS", "4096"}, {"COUNT", "1"}, {"MAXSIZE", "4"}});
  ASSERT_TRUE(server->Start());

  auto ann = Player("Ann");
  Create(*ann);
  auto bob = Player("Bob");
  Create(*bob, {{"SYSFLAGS", "4096"}});
  auto seeker = Player("Seeker");

  struct Case {
    FieldMap request;
    std::vector<std::string> idents;
  };
  const Case cases[] = {
      {{}, {"1", "2", "458753", "458755"}},
      {{{"SYSMASK", "4096"}, {"SYSFLAGS", "0"}}, {"1", "458753"}},
      {{{"SYSMASK", "4096"}, {"SYSFLAGS", "4096"}}, {"2", "458755"}},
      {{{"CUSTMASK", "1"}, {"CUSTFLAGS", "1"}}, {}},
  };
  for (const Case& c : cases) {
    const FieldMap answer = seeker->Ask("gsea", c.request);
    ASSERT_EQ(answer.at("COUNT"), std::to_string(c.idents.size()));
    for (const std::string& ident : c.idents) {
      const FieldMap result = seeker->Expect("+gam");
      EXPECT_EQ(result.at("IDENT"), ident);
      EXPECT_EQ(result.at("SELF"), "Seeker");
    }
  }

  // Joining the far room needs a link to its server, which this server cannot make.
  seeker->Send("gjoi", {{"NAME", "Far"}});
  EXPECT_EQ(seeker->Next().code, "gjnf");
  EXPECT_TRUE(log.WaitFor("lobby: cannot reach the server 192.168.1.7 of game 458753"));
}

TEST_F(GameRooms, ChatReachesOthersOrOneNamedMember) {
  auto ann = Player("Ann");
  const std::string id = Create(*ann, {{"MAXSIZE", "4"}});
  auto bob = Player("Bob");
  Join(*bob, id, {ann.get()});
  auto cy = Player("Cy");
  Join(*cy, id, {ann.get(), bob.get()});

  EXPECT_TRUE(ann->Ask("mesg", {{"TEXT", "hi all"}}).empty());
  EXPECT_EQ(bob->Expect("+msg"), (FieldMap{{"N", "Ann"}, {"T", "hi all"}, {"F", "0"}}));
  EXPECT_EQ(cy->Expect("+msg").at("T"), "hi all");

  ann->Ask("mesg", {{"TEXT", "psst"}, {"ATTR", "5"}, {"PRIV", "Cy"}});
  EXPECT_EQ(cy->Expect("+msg"), (FieldMap{{"N", "Ann"}, {"T", "psst"}, {"F", "5"}}));
  // Nothing more came to Bob or back to Ann.
  bob->Ask("cate");
  ann->Ask("cate");

  auto alone = Player("Dee");
  EXPECT_TRUE(alone->Ask("mesg", {{"TEXT", "anyone?"}}).empty());
}

}  // namespace
}  // namespace lobbytest
