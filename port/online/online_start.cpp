#include "port/online/online_start.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "rex/cvar.h"
#include "rex/kernel/xam_network.h"
#include "rex/logging.h"
#include "vexalobby/server.h"

REXCVAR_DECLARE(bool, online);
REXCVAR_DECLARE(std::string, lobby_server);
REXCVAR_DECLARE(std::string, online_address);

namespace morvane::online {

namespace {

// This copy's own lobby; destroyed at exit, which stops it.
struct State {
  std::mutex mutex;
  uint32_t local_address = 0;  // network byte order
  std::unique_ptr<vexalobby::Server> server;
};

State& state() {
  static State s;
  return s;
}

std::atomic<bool> g_started{false};

std::string ToString(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

void StartLobbyNetwork() {
  if (!REXCVAR_GET(online)) return;
  if (!REXCVAR_GET(lobby_server).empty()) return;
  if (g_started.exchange(true)) return;

  const uint32_t local = rex::kernel::xam::OnlineLocalAddress();
  const std::string dotted = ToString(local);
  vexalobby::Options options;
  options.listenAddress = REXCVAR_GET(online_address).empty() ? "0.0.0.0" : dotted;
  options.directoryPort = 31860;
  options.lobbyPort = 31861;
  options.publicAddress.clear();
  options.nodeAddress = dotted;
  options.beaconPort = 31859;
  options.lockerPort = 0;
  options.lockerFolder = "locker";
  options.newsRepository.clear();

  auto server = std::make_unique<vexalobby::Server>(
      options, [](const std::string& line) { rex::GetLogger("core")->info("lobby: {}", line); });
  if (!server->Start()) {
    rex::GetLogger("core")->warn(
        "--online: could not start a lobby here (ports 31860/31861 in use?)");
    return;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.local_address = local;
  s.server = std::move(server);
  rex::GetLogger("core")->info("--online: this copy's lobby is up at {} (ports 31860/31861)",
                               dotted);
}

}  // namespace morvane::online
