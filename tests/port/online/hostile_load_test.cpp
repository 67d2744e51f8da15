// Hostile load on loopback: each attack at the smallest scale that shows it, while a client
// that behaves well must still be served promptly.
#include <fcntl.h>

#include <thread>

#include "lobby_test_support.h"

namespace lobbytest {
namespace {

using namespace std::chrono_literals;
using vexalobby::ServerTestAccess;

using HostileLoad = ServerFixture;

// Whether bytes are waiting on fd right now.
bool HasInput(int fd) {
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

TEST_F(HostileLoad, AtTheConnectionLimitOthersWaitInTheQueueAndGetTheirTurn) {
  vexalobby::Options options;
  options.maxConnections = 3;
  StartServer(options);
  auto good = Player("Ann");
  auto idle1 = Lobby();
  auto idle2 = Lobby();
  // More waiting clients than a short listen queue holds: every connect completes at once
  // (the client's send time-out would end it otherwise), none is taken yet.
  std::vector<std::unique_ptr<Client>> waiting;
  for (int i = 0; i < 40; ++i) waiting.push_back(Lobby());
  EXPECT_TRUE(log.WaitFor("lobby: 3 connections, the most allowed; new clients wait"));
  for (const auto& client : waiting) ASSERT_TRUE(client->Send("cate"));

  // The listener does not keep the poll thread busy: a request costs a pass or two.
  const std::uint64_t before = ServerTestAccess::Passes(*server);
  constexpr int kAsks = 50;
  for (int i = 0; i < kAsks; ++i) ASSERT_EQ(good->Ask("cate").at("CC"), "1");
  EXPECT_LT(ServerTestAccess::Passes(*server) - before, 4u * kAsks);
  EXPECT_FALSE(HasInput(waiting.front()->fd()));

  // A client leaves: the first waiting one is taken and answered.
  idle1->Close();
  EXPECT_EQ(waiting.front()->Expect("cate").at("CC"), "1");
  EXPECT_EQ(good->Ask("cate").at("CC"), "1");
}

TEST_F(HostileLoad, JoiningAGameOnAServerThatNeverAnswersStallsNoOne) {
  vexalobby::Options options;
  options.listenAddress = "127.0.0.1";
  options.directoryPort = 0;
  options.lobbyPort = 0;
  options.nodeAddress = "127.0.0.1";
  options.beaconAddress = "127.0.0.1";
  options.beaconPort = 0;
  options.beaconTargets = {};
  server = std::make_unique<vexalobby::Server>(options, log.Sink());
  const std::uint32_t id = 0x90001;
  ServerTestAccess::AddRemoteGame(
      *server, id, "127.0.0.9",
      {{"IDENT", std::to_string(id)}, {"NAME", "Far"}, {"COUNT", "1"}, {"MAXSIZE", "4"}});
  ASSERT_TRUE(server->Start());

  // The far server's port takes no connection: its listen queue is full, so SYNs go unanswered.
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in far{};
  far.sin_family = AF_INET;
  far.sin_port = htons(server->LobbyPort());
  ::inet_pton(AF_INET, "127.0.0.9", &far.sin_addr);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&far), sizeof far), 0);
  ASSERT_EQ(::listen(silent, 0), 0);
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&far), sizeof far), 0);

  auto joiner = Player("Ann");
  auto good = Player("Bob");
  for (const char* command : {"gjoi", "gqwk"}) {
    joiner->Send(command, {{"IDENT", std::to_string(id)}});
    // Others are answered while the link is being made, and the joiner waits for its answer.
    EXPECT_EQ(good->Ask("cate").at("CC"), "1");
    EXPECT_FALSE(HasInput(joiner->fd())) << command;
    const Message refused = joiner->Next();
    EXPECT_EQ(refused.command, command);
    EXPECT_EQ(refused.code, std::string(command) == "gjoi" ? "gjnf" : "nfnd");
  }
  EXPECT_TRUE(log.WaitFor("federation: the server 127.0.0.9 does not answer"));
  EXPECT_TRUE(
      log.WaitFor("lobby: cannot reach the server 127.0.0.9 of game " + std::to_string(id)));
  ::close(filler);
  ::close(silent);
}

TEST_F(HostileLoad, AFloodOfSmallFramesWaitsItsTurn) {
  vexalobby::Options options;
  options.logLinesPerSecond = 0;  // every frame handled is in the log
  StartServer(options);
  auto flood = Lobby();
  const vexalobby::Bytes one =
      vexalobby::Encode("sviw", vexalobby::FieldMap{}, vexalobby::kZeroCode);
  constexpr int kFrames = 4000;
  vexalobby::Bytes batch;
  for (int i = 0; i < kFrames; ++i) batch.insert(batch.end(), one.begin(), one.end());
  ASSERT_TRUE(flood->SendRaw(batch));
  // Served in turn: the good client's login comes long before the flood is through.
  auto good = Player("Ann");
  EXPECT_LT(log.Count("lobby <- sviw"), kFrames / 2);
  for (int i = 0; i < kFrames; ++i) ASSERT_EQ(flood->Next().command, "sviw");
}

TEST_F(HostileLoad, OneClientFillsTheLogAtMostByItsBudgetAndLongLinesAreCut) {
  vexalobby::Options options;
  options.logLinesPerSecond = 5;
  StartServer(options);
  auto noisy = Lobby();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(noisy->Send("cate"));
  const std::string payload = "NAME=" + std::string(60000, 'n') + "\n";
  ASSERT_TRUE(noisy->SendRaw(vexalobby::Encode("onln", payload + '\0', vexalobby::kZeroCode)));
  for (int i = 0; i < 50; ++i) noisy->Expect("cate");
  EXPECT_EQ(noisy->Expect("onln").at("NAME").size(), 60000u);
  auto good = Player("Ann");  // another client has its own budget
  EXPECT_TRUE(log.WaitFor("lobby <- pers"));
  EXPECT_EQ(log.Count("lobby <- cate") + log.Count("lobby -> cate"), 5);

  // The next second begins with the count of what was left out.
  ServerTestAccess::AdvanceClock(*server, 2s);
  noisy->Ask("cate");
  EXPECT_TRUE(log.WaitFor("lobby: 97 lines about 127.0.0.1:"));
  EXPECT_TRUE(log.WaitFor(" left out of the log"));

  // A long message is logged by its start and its length.
  good->Ask("onln", {{"NAME", std::string(60000, 'a')}});
  EXPECT_TRUE(log.WaitFor("lobby <- onln"));
  std::size_t longest = 0;
  for (const std::string& line : log.Lines()) longest = std::max(longest, line.size());
  EXPECT_LT(longest, 1100u);
  EXPECT_TRUE(log.WaitFor("... (60"));
}

TEST_F(HostileLoad, NonReadersTogetherHoldNoMoreThanTheTotalQueue) {
  vexalobby::Options options;
  options.maxQueuedTotal = 128 * 1024;
  options.logLinesPerSecond = 0;
  StartServer(options);
  auto good = Player("Ann");
  // Each small request is answered with a larger record; these clients never read.
  const vexalobby::Bytes one = vexalobby::Encode(
      "sviw", vexalobby::FieldMap{{"VIEW", std::string(200, 'v')}}, vexalobby::kZeroCode);
  vexalobby::Bytes batch;
  for (int i = 0; i < 200; ++i) batch.insert(batch.end(), one.begin(), one.end());
  constexpr int kStuck = 4;
  std::vector<std::unique_ptr<Client>> stuck;
  for (int i = 0; i < kStuck; ++i) stuck.push_back(Lobby(4096));
  for (int round = 0; round < 400 && log.Count("does not read;") < kStuck; ++round) {
    for (const auto& client : stuck) client->SendRaw(batch);
    EXPECT_EQ(good->Ask("cate").at("CC"), "1");
  }
  EXPECT_TRUE(Eventually([&] { return log.Count("does not read;") == kStuck; }));
  // Each was dropped far below the queue one client may hold alone.
  for (const std::string& line : log.Lines()) {
    const std::size_t at = line.find("does not read; ");
    if (at == std::string::npos) continue;
    EXPECT_LT(std::stoul(line.substr(at + 15)), vexalobby::kMaxQueued / 2) << line;
  }
  EXPECT_EQ(good->Ask("cate").at("CC"), "1");
}

TEST_F(HostileLoad, ClientsThatDoNotLogInWithinAMinuteAreDropped) {
  auto player = Player("Ann");
  auto silent = Lobby();
  auto halfway = Lobby();
  halfway->Ask("auth", {{"NAME", "Bob"}});
  ServerTestAccess::AdvanceClock(*server, 61s);
  auto good = Player("Cy");  // wakes the poll loop, and has a fresh minute
  EXPECT_TRUE(silent->EndsByServer());
  EXPECT_TRUE(halfway->EndsByServer());
  EXPECT_TRUE(log.WaitFor("did not log in within 60 s; connection dropped"));
  EXPECT_EQ(log.Count("did not log in within"), 2);
  EXPECT_EQ(player->Expect("~png").at("REF"), "1");
  EXPECT_EQ(player->Ask("cate").at("CC"), "1");
  EXPECT_EQ(good->Ask("cate").at("CC"), "1");
}

TEST_F(HostileLoad, ClipStoreKeysGoWithTheirConnection) {
  auto good = Player("Ann");
  auto repeater = Lobby();
  std::string last;
  for (int i = 0; i < 100; ++i) {
    repeater->Ask("auth", {{"NAME", "Bob"}});
    last = repeater->Ask("pers", {{"PERS", "Bob"}}).at("LKEY");
    repeater->Expect("+who");
  }
  // Ann's two keys and Bob's last two.
  EXPECT_EQ(good->Ask("cate").at("CC"), "1");
  repeater->Close();
  EXPECT_TRUE(log.WaitFor("lobby: 127.0.0.1:"));
  EXPECT_TRUE(log.WaitFor(" closed"));
  EXPECT_EQ(good->Ask("cate").at("CC"), "1");  // the closed connection is cleaned up by now
  server->Stop();
  const auto& keys = ServerTestAccess::LockerKeys(*server);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_FALSE(keys.contains(last));
  for (const auto& [key, persona] : keys) EXPECT_EQ(persona, "Ann");
}

}  // namespace
}  // namespace lobbytest
