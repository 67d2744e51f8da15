// NAT rendezvous over real UDP sockets on loopback: every client is 127.0.0.1 with its own
// source port, as clients behind one router would be.
#include "federation_support.h"

namespace lobbytest {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

class Rendezvous : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_EQ(log.Count("vexalobby: no UDP socket"), 0);
    port = server->DirectoryPort();
  }
  void Say(Udp& client, const std::string& text) { client.SendTo("127.0.0.1", port, text); }
  std::string Mapped(std::uint16_t own, const Udp& client) {
    return "vexalobby: NAT - 127.0.0.1 port " + std::to_string(own) + " is mapped to port " +
           std::to_string(client.port());
  }
  std::uint16_t port = 0;
  Udp one{"127.0.0.1"};
  Udp two{"127.0.0.1"};
};

TEST_F(Rendezvous, RegistrationLogsEveryNewMapping) {
  Say(one, "XNAT1 REG 3658");
  Say(one, "XNAT1 REG 3658");  // the same mapping again: nothing to log
  Say(one, "XNAT1 HELLO 3700");
  ASSERT_TRUE(log.WaitFor(Mapped(3700, one)));
  EXPECT_EQ(log.Count(Mapped(3658, one)), 1);
  // The same own port from another source port is a new mapping.
  Say(two, "XNAT1 REG 3658");
  EXPECT_TRUE(log.WaitFor(Mapped(3658, two)));
}

TEST_F(Rendezvous, RequestIntroducesBothClients) {
  Say(one, "XNAT1 REG 4000");
  // Asking for a client nobody registered gets no answer but registers the asker.
  Say(two, "XNAT1 ASK 5000 127.0.0.1 4444");
  Say(two, "XNAT1 ASK 5000 127.0.0.1 4000");
  EXPECT_EQ(two.Receive(), "XNAT1 ANS 127.0.0.1 4000 127.0.0.1 " + std::to_string(one.port()));
  EXPECT_EQ(one.Receive(), "XNAT1 MEET 127.0.0.1 5000 127.0.0.1 " + std::to_string(two.port()));
  // The first request registered the asker under its own port 5000.
  Say(one, "XNAT1 ASK 4000 127.0.0.1 5000");
  EXPECT_EQ(one.Receive(), "XNAT1 ANS 127.0.0.1 5000 127.0.0.1 " + std::to_string(two.port()));
  EXPECT_EQ(two.Receive(), "XNAT1 MEET 127.0.0.1 4000 127.0.0.1 " + std::to_string(one.port()));
}

TEST_F(Rendezvous, EntriesExpireAfterNinetySilentSeconds) {
  Say(one, "XNAT1 REG 4000");
  // A call reads the clock once, at its start; an answer of the lobby port shows that the
  // call has ended, so that the next datagram starts a new one.
  auto callEnded = [this] { Lobby()->Ask("cate"); };
  ASSERT_TRUE(log.WaitFor(Mapped(4000, one)));
  callEnded();
  vexalobby::ServerTestAccess::AdvanceClock(*server, 89s);
  Say(two, "XNAT1 ASK 5000 127.0.0.1 4000");
  EXPECT_EQ(two.Receive(), "XNAT1 ANS 127.0.0.1 4000 127.0.0.1 " + std::to_string(one.port()));
  one.Receive();
  callEnded();
  vexalobby::ServerTestAccess::AdvanceClock(*server, 2s);
  Say(two, "XNAT1 REG 5000");  // the call that reads this drops the old entry
  callEnded();
  EXPECT_EQ(vexalobby::ServerTestAccess::NatEntries(*server), 1u);
  Say(two, "XNAT1 ASK 5000 127.0.0.1 4000");
  Say(two, "XNAT1 ASK 5000 127.0.0.1 5000");  // itself, to see that nothing came before
  EXPECT_EQ(two.Receive(), "XNAT1 ANS 127.0.0.1 5000 127.0.0.1 " + std::to_string(two.port()));
}

TEST_F(Rendezvous, TheTableIsBoundedPerSourceAndInTotalAndExpiresItsOldest) {
  vexalobby::Options options;
  options.maxNatEntries = 12;
  options.maxNatEntriesPerSource = 8;
  StartServer(options);
  port = server->DirectoryPort();
  Udp first("127.0.0.3");
  Udp second("127.0.0.4");
  // Whether two is introduced to the client at address and own port: two asking for itself
  // follows (an answer and a meeting), so that a missing answer shows.
  auto known = [&](const char* address, int own) {
    Say(two, "XNAT1 ASK 5000 " + std::string(address) + " " + std::to_string(own));
    Say(two, "XNAT1 ASK 5000 127.0.0.1 5000");
    const std::optional<std::string> answer = two.Receive();
    const bool introduced = answer && !answer->starts_with("XNAT1 ANS 127.0.0.1 5000 ");
    if (introduced) two.Receive();
    two.Receive();
    return introduced;
  };
  Say(two, "XNAT1 REG 5000");
  for (int own = 1000; own < 1050; ++own) Say(first, "XNAT1 REG " + std::to_string(own));
  EXPECT_TRUE(known("127.0.0.3", 1007));
  first.Receive();  // the introduction
  EXPECT_FALSE(known("127.0.0.3", 1008));
  // Clients elsewhere still meet.
  Say(one, "XNAT1 REG 4000");
  EXPECT_TRUE(known("127.0.0.1", 4000));
  EXPECT_EQ(one.Receive(), "XNAT1 MEET 127.0.0.1 5000 127.0.0.1 " + std::to_string(two.port()));
  // Ten entries: the rest of the table is all the next source gets.
  for (int own = 1000; own < 1050; ++own) Say(second, "XNAT1 REG " + std::to_string(own));
  EXPECT_TRUE(known("127.0.0.4", 1001));
  second.Receive();
  EXPECT_FALSE(known("127.0.0.4", 1002));
  // After ninety silent seconds the old entries go, and the sources are free again. A call
  // reads the clock at its start; an answer on the lobby port shows that the last one ended.
  Lobby()->Ask("cate");
  vexalobby::ServerTestAccess::AdvanceClock(*server, 91s);
  Say(first, "XNAT1 REG 2000");
  Say(second, "XNAT1 REG 2000");
  EXPECT_TRUE(known("127.0.0.4", 2000));
  second.Receive();
  EXPECT_FALSE(known("127.0.0.1", 4000));
  server->Stop();
  EXPECT_EQ(vexalobby::ServerTestAccess::NatEntries(*server), 3u);
}

TEST_F(Rendezvous, MalformedDatagramsAreDroppedAndTheServiceGoesOn) {
  const std::string junk[] = {"",
                              "XNAT1 ",
                              "XNAT1 REG 0",
                              "XNAT1 REG 65536",
                              "XNAT1 ASK 70000 127.0.0.1 4000",
                              "XNAT1 ASK 5000 999.1.1.1 4000",
                              std::string(1500, 'X'),
                              "XNAT1 REG 1\0\xFF"s,
                              "\0\0\0\0"s};
  for (const std::string& datagram : junk) Say(two, datagram);
  Say(one, "XNAT1 REG 4000");
  Say(two, "XNAT1 ASK 5000 127.0.0.1 4000");
  EXPECT_EQ(two.Receive(), "XNAT1 ANS 127.0.0.1 4000 127.0.0.1 " + std::to_string(one.port()));
  // "REG 1" with bytes after a zero byte still registered own port 1.
  EXPECT_EQ(log.Count(Mapped(1, two)), 1);
  EXPECT_EQ(Lobby()->Ask("cate").at("CC"), "1");
}

}  // namespace
}  // namespace lobbytest
