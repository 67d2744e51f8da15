// The server core and the directory over real loopback sockets: start and stop, framing on
// the stream, keep-alives, and clients that misbehave.
#include <algorithm>

#include "lobby_test_support.h"

namespace lobbytest {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using vexalobby::ServerTestAccess;

TEST(LobbyServerStart, FailsWhenTheLobbyPortIsTaken) {
  // Hold a port with a listener of our own.
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
  const std::uint16_t taken = ntohs(address.sin_port);

  LogLines log;
  vexalobby::Options options;
  options.listenAddress = "127.0.0.1";
  options.directoryPort = 0;
  options.lobbyPort = taken;
  vexalobby::Server server(options, log.Sink());
  EXPECT_FALSE(server.Start());
  EXPECT_EQ(log.Count("vexalobby: cannot listen on 127.0.0.1:" + std::to_string(taken) + ": "), 1);
  EXPECT_TRUE(ServerTestAccess::AllClosed(server));
  ::close(holder);
}

TEST(LobbyServerStart, BadListenAddressIsReported) {
  LogLines log;
  vexalobby::Options options;
  options.listenAddress = "not-an-address";
  options.directoryPort = 0;
  options.lobbyPort = 0;
  vexalobby::Server server(options, log.Sink());
  EXPECT_FALSE(server.Start());
  EXPECT_EQ(log.Count("vexalobby: bad listen address not-an-address"), 2);
}

TEST(LobbyServerStart, StartTwiceAndStopTwice) {
  LogLines log;
  vexalobby::Options options;
  options.listenAddress = "127.0.0.1";
  options.directoryPort = 0;
  options.lobbyPort = 0;
  vexalobby::Server server(options, log.Sink());
  ASSERT_TRUE(server.Start());
  const std::uint16_t port = server.LobbyPort();
  EXPECT_NE(port, 0);
  EXPECT_TRUE(server.Start());
  EXPECT_EQ(server.LobbyPort(), port);
  EXPECT_EQ(
      log.Count("vexalobby: directory on 127.0.0.1:" + std::to_string(server.DirectoryPort()) +
                ", lobby on port " + std::to_string(port)),
      1);
  server.Stop();
  server.Stop();
  EXPECT_TRUE(ServerTestAccess::AllClosed(server));
}

TEST(LobbyServerStart, NodeAddressGivesTheGameIdBase) {
  struct Case {
    const char* node;
    std::uint32_t base;
  };
  for (const Case c : {Case{"192.168.1.23", 0x170000}, Case{"", 0}, Case{"not dotted", 0}}) {
    vexalobby::Options options;
    options.listenAddress = "127.0.0.1";
    options.directoryPort = 0;
    options.lobbyPort = 0;
    options.nodeAddress = c.node;
    options.beaconAddress = "127.0.0.1";
    options.beaconPort = 0;
    options.beaconTargets = {};
    vexalobby::Server server(options, nullptr);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(ServerTestAccess::GameIdBase(server), c.base) << c.node;
  }
}

using DirectoryService = ServerFixture;

TEST_F(DirectoryService, TellsWhereTheLobbyIs) {
  auto first = Directory();
  auto second = Directory();
  const FieldMap a = first->Ask("@dir");
  const FieldMap b = second->Ask("@dir");
  EXPECT_EQ(a.at("ADDR"), "127.0.0.1");
  EXPECT_EQ(a.at("PORT"), std::to_string(server->LobbyPort()));
  EXPECT_EQ(a.at("SESS"), "100000");
  EXPECT_EQ(b.at("SESS"), "100001");
  EXPECT_EQ(a.at("MASK").size(), 32u);
  EXPECT_NE(a.at("MASK"), b.at("MASK"));
  EXPECT_EQ(first->Ask("@dir").at("SESS"), "100002");
  EXPECT_TRUE(log.WaitFor("directory -> @dir ADDR=127.0.0.1|MASK="));
}

TEST_F(DirectoryService, PublicAddressIsHandedOut) {
  vexalobby::Options options;
  options.publicAddress = "lobby.example";
  StartServer(options);
  EXPECT_EQ(Directory()->Ask("@dir").at("ADDR"), "lobby.example");
}

TEST_F(DirectoryService, TicksAreDroppedAndOtherCommandsAnsweredEmpty) {
  auto client = Directory();
  client->Send("@tic");
  client->Send("@xyz");
  const Message answer = client->Next();  // nothing came for the tick
  EXPECT_EQ(answer.command, "@xyz");
  EXPECT_EQ(answer.code, "\0\0\0\0"s);
  EXPECT_EQ(answer.payload, "\0"s);
  EXPECT_EQ(log.Count("directory <- @tic"), 1);
  EXPECT_EQ(log.Count("directory <- @xyz [\\x00\\x00\\x00\\x00] \\x00"), 1);
  EXPECT_EQ(log.Count("directory: @xyz not handled yet; answered empty"), 1);
}

using LobbyStream = ServerFixture;

TEST_F(LobbyStream, FramesSplitOrJoinedAreHandledInOrder) {
  auto client = Lobby();
  vexalobby::Bytes two = vexalobby::Encode("cate", vexalobby::FieldMap{}, vexalobby::kZeroCode);
  const vexalobby::Bytes second =
      vexalobby::Encode("sviw", vexalobby::FieldMap{{"VIEW", "x"}}, vexalobby::kZeroCode);
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_TRUE(client->SendRaw(two));
  client->Expect("cate");
  EXPECT_EQ(client->Expect("sviw").at("VIEW"), "x");

  // One frame byte by byte: answered once the last byte is there.
  const vexalobby::Bytes frame =
      vexalobby::Encode("onln", vexalobby::FieldMap{{"PERS", "Ann"}}, vexalobby::kZeroCode);
  for (const std::uint8_t byte : frame) ASSERT_TRUE(client->SendRaw(&byte, 1));
  EXPECT_EQ(client->Expect("onln").at("NAME"), "Ann");
}

TEST_F(LobbyStream, EachMessageIsLoggedOnceAndKeepAliveAnswersNotAtAll) {
  auto client = Lobby();
  client->Send("~png", {{"REF", "1"}});
  client->Ask("auth", {{"NAME", "Ann"}, {"PASS", "hunter2"}});
  EXPECT_EQ(log.Count(" <- ~png"), 0);
  EXPECT_EQ(log.Count("<- auth"), 1);
  EXPECT_EQ(log.Count("PASS=|"), 1);
  EXPECT_EQ(log.Count("hunter2"), 0);
}

TEST_F(LobbyStream, KeepAliveAfterTwentySilentSeconds) {
  auto ann = Player("Ann");
  auto bob = Player("Bob");
  auto fresh = Lobby();  // no persona yet: connection number 0
  auto directory = Directory();
  directory->Ask("@dir");

  ServerTestAccess::AdvanceClock(*server, 21s);
  fresh->Ask("cate");  // wakes the poll loop
  EXPECT_EQ(ann->Expect("~png").at("REF"), "1");
  EXPECT_EQ(bob->Expect("~png").at("REF"), "2");
  // Bob answers; the next silence gives the next number.
  bob->Send("~png", {{"REF", "2"}});
  ServerTestAccess::AdvanceClock(*server, 21s);
  fresh->Ask("cate");
  EXPECT_EQ(ann->Expect("~png").at("REF"), "3");
  EXPECT_EQ(bob->Expect("~png").at("REF"), "4");
  // Neither the client without a number nor the directory client heard anything.
  fresh->Ask("cate");
  directory->Ask("@dir");
}

// Clients that misbehave lose their own connection at most; the others go on being served.
using HostileClients = ServerFixture;

TEST_F(HostileClients, TruncatedFrameAndSilentClient) {
  auto silent = Lobby();
  auto truncated = Lobby();
  ASSERT_TRUE(truncated->SendRaw("auth\0\0\0\0\0\0", 10));
  truncated->Close();
  EXPECT_TRUE(log.WaitFor("lobby: 127.0.0.1:"));
  EXPECT_TRUE(log.WaitFor(" closed"));
  auto good = Player("Ann");
  EXPECT_EQ(good->Ask("cate").at("CC"), "1");
}

TEST_F(HostileClients, FrameLongerThanTheLimitDropsTheConnection) {
  auto big = Lobby();
  // The longest frame allowed is served.
  const std::string payload = "NAME=" + std::string(vexalobby::kMaxFrame - 12 - 7, 'a') + "\n\0"s;
  const vexalobby::Bytes frame = vexalobby::Encode("onln", payload, vexalobby::kZeroCode);
  ASSERT_EQ(frame.size(), vexalobby::kMaxFrame);
  ASSERT_TRUE(big->SendRaw(frame));
  EXPECT_EQ(big->Expect("onln").at("NAME").size(), vexalobby::kMaxFrame - 12 - 7);

  // One byte more is refused as soon as its header is seen.
  for (const std::uint32_t length :
       {static_cast<std::uint32_t>(vexalobby::kMaxFrame + 1), 0xFFFFFFFFu}) {
    auto huge = Lobby();
    std::string header = "auth\0\0\0\0"s;
    header += static_cast<char>(length >> 24);
    header += static_cast<char>(length >> 16);
    header += static_cast<char>(length >> 8);
    header += static_cast<char>(length);
    ASSERT_TRUE(huge->SendRaw(header.data(), header.size()));
    EXPECT_TRUE(huge->EndsByServer());
    EXPECT_TRUE(log.WaitFor("announced a frame of " + std::to_string(length) + " bytes"));
  }
  EXPECT_EQ(big->Ask("cate").at("CC"), "1");
}

TEST_F(HostileClients, GarbageFieldsAreAnsweredWithDefaults) {
  auto client = Lobby();
  const std::string garbage[] = {"",
                                 "\0"s,
                                 "no equals sign",
                                 "\xFF\xFE=\x01\n==\n\r\r\r",
                                 std::string(3000, '\n'),
                                 "PERS=\nNAME=\n\0"s};
  for (const std::string& payload : garbage) {
    for (const char* command :
         {"auth", "pers", "gjoi", "gset", "gsea", "snap", "\x01\x02\x03\x04"}) {
      ASSERT_TRUE(client->SendRaw(vexalobby::Encode(command, payload, vexalobby::kZeroCode)));
      const Message answer = client->Next();
      ASSERT_EQ(answer.command, std::string(command, 4)) << vexalobby::Printable(payload);
      if (answer.command == "pers") client->Expect("+who");
      if (answer.command == "gsea") {
        // COUNT pushes follow.
        const auto count =
            vexalobby::ReadUnsigned(vexalobby::ParseFields(answer.payload).at("COUNT"));
        for (std::uint64_t i = 0; i < count; ++i) client->Expect("+gam");
      }
    }
  }
  EXPECT_EQ(client->Ask("auth").at("NAME"), "Player");
}

TEST_F(HostileClients, ClientThatNeverReadsIsDropped) {
  auto reader = Player("Ann");
  auto stuck = Lobby(4096);
  // Each small request is answered with a larger record; the client never reads them.
  vexalobby::Bytes batch;
  const vexalobby::Bytes one = vexalobby::Encode(
      "sviw", vexalobby::FieldMap{{"VIEW", std::string(200, 'v')}}, vexalobby::kZeroCode);
  for (int i = 0; i < 200; ++i) batch.insert(batch.end(), one.begin(), one.end());
  for (int i = 0; i < 400 && stuck->SendRaw(batch); ++i) {
    if (log.Count("does not read;") > 0) break;
  }
  EXPECT_TRUE(log.WaitFor("does not read;"));
  EXPECT_EQ(reader->Ask("cate").at("CC"), "1");
}

}  // namespace
}  // namespace lobbytest
