// This copy's own lobby at start-up: started once, only with --online and no configured server.
#include "port/online/online_start.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace {

bool CanConnect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// One case, so that nothing else holds the lobby's fixed ports meanwhile: first a copy whose
// ports are taken (in a child process, as the start is once per process), then the real start.
TEST(OnlineStart, StartsTheOwnLobbyOnceAndOnlyWhenOnlineWithoutAServer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(31860);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 1);
        rex::cvar::InitFromArgs({"--online", "--online_address=127.0.0.1"});
        morvane::online::StartLobbyNetwork();
        rex::FlushLogging();
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "could not start a lobby here \\(ports 31860/31861 in use\\?\\)");

  // Hold the beacon port so that this copy's lobby opens no beacon socket: the test must send
  // nothing beyond this machine (no broadcast, no multicast membership).
  int beacon = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(31859);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(beacon, reinterpret_cast<sockaddr*>(&any), sizeof any), 0)
      << "UDP port 31859 is taken";

  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  sink->set_pattern("%v");
  rex::AddSink(sink);
  const std::string up = "--online: this copy's lobby is up at 127.0.0.1 (ports 31860/31861)";

  rex::cvar::InitFromArgs({"--online_address=127.0.0.1"});
  morvane::online::StartLobbyNetwork();  // online off
  rex::cvar::InitFromArgs({"--online", "--lobby_server=lobby.example"});
  morvane::online::StartLobbyNetwork();  // a configured server
  EXPECT_EQ(Count(out.str(), "--online:"), 0u) << out.str();

  rex::cvar::SetFlag("lobby_server", "");
  morvane::online::StartLobbyNetwork();
  morvane::online::StartLobbyNetwork();
  EXPECT_EQ(Count(out.str(), up), 1u) << out.str();
  EXPECT_TRUE(CanConnect(31860));
  EXPECT_TRUE(CanConnect(31861));
  EXPECT_NE(out.str().find("no beacon socket"), std::string::npos) << out.str();
  close(beacon);
  rex::RemoveSink(sink);
  rex::cvar::ResetForTesting();
}

}  // namespace
