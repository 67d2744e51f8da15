// This copy's own lobby at start-up: started once per process, only with --online and no
// configured server.
#include "port/online/online_start.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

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

// The lobby starts at most once per process, so each case runs the program's start-up in a
// child process of its own; the test process itself never holds the lobby's ports or threads,
// and the cases can be repeated.

TEST(OnlineStart, LobbyPortsInUseAreReportedAndStartUpGoesOn) {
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
}

// In a child process: start-up with online off, with a configured server, then twice with
// neither. Reports each failed check on standard error and exits with 1 if there was one.
[[noreturn]] void StartUpWithAndWithoutAServer() {
  int failures = 0;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) {
      ++failures;
      fprintf(stderr, "check failed: %s\n", what.c_str());
    }
  };
  // Hold the beacon port so that this copy's lobby opens no beacon socket: the test must send
  // nothing beyond this machine (no broadcast, no multicast membership).
  int beacon = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(31859);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(beacon, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    fprintf(stderr, "UDP port 31859 is taken\n");
    _exit(1);
  }

  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  sink->set_pattern("%v");
  rex::AddSink(sink);
  const std::string up = "--online: this copy's lobby is up at 127.0.0.1 (ports 31860/31861)";

  rex::cvar::InitFromArgs({"--online_address=127.0.0.1"});
  morvane::online::StartLobbyNetwork();  // online off
  rex::cvar::InitFromArgs({"--online", "--lobby_server=lobby.example"});
  morvane::online::StartLobbyNetwork();  // a configured server
  check(Count(out.str(), "--online:") == 0, "no lobby while off or with a server");

  rex::cvar::SetFlag("lobby_server", "");
  morvane::online::StartLobbyNetwork();
  morvane::online::StartLobbyNetwork();
  rex::RemoveSink(sink);
  const std::string text = out.str();
  check(Count(text, up) == 1, "the lobby comes up once");
  check(CanConnect(31860), "directory port 31860 accepts");
  check(CanConnect(31861), "lobby port 31861 accepts");
  check(text.find("no beacon socket") != std::string::npos, "no beacon socket opened");
  fprintf(stderr, "%s%s\n", failures ? "start-up failed; its log:\n" : "start-up checked\n",
          text.c_str());
  _exit(failures ? 1 : 0);
}

TEST(OnlineStart, StartsTheOwnLobbyOnceAndOnlyWhenOnlineWithoutAServer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartUpWithAndWithoutAServer(), ::testing::ExitedWithCode(0), "start-up checked");
}

}  // namespace
