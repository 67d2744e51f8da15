// Helpers for tests of several lobby servers on one machine: each server on its own loopback
// address (127.0.0.1, 127.0.0.2, ...) with the same port numbers, as servers on a LAN have,
// and UDP sockets for datagrams sent by hand.
#pragma once

#include <poll.h>

#include <optional>

#include "lobby_test_support.h"
#include "vexalobby/datagrams.h"

namespace lobbytest {

// A UDP socket bound to a loopback address; port 0 takes any free port.
class Udp {
 public:
  explicit Udp(const char* address, std::uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &local.sin_addr);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    socklen_t size = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
  }
  ~Udp() { ::close(fd_); }
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;

  bool bound() const { return bound_; }
  std::uint16_t port() const { return port_; }

  void SendTo(const char* address, std::uint16_t port, std::string_view text) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    ASSERT_EQ(
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(text.size()));
  }
  // The next datagram within five seconds.
  std::optional<std::string> Receive() {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, 5000) != 1) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
  std::uint16_t port_ = 0;
};

// Whether this machine answers on loopback addresses other than 127.0.0.1.
inline bool LoopbackRangeUsable() { return Udp("127.0.0.2").bound() && Udp("127.0.0.9").bound(); }

// One lobby server on a loopback address with its own log.
struct Node {
  LogLines log;
  std::unique_ptr<vexalobby::Server> server;
  std::string address;

  // Starts the server; false when it cannot (the ports are taken on this address).
  bool Start(const std::string& at, std::uint16_t lobbyPort, std::uint16_t beaconPort,
             std::vector<std::string> beaconTargets) {
    address = at;
    vexalobby::Options options;
    options.listenAddress = at;
    options.directoryPort = 0;
    options.lobbyPort = lobbyPort;
    options.nodeAddress = at;
    options.beaconAddress = at;
    options.beaconPort = beaconPort;
    options.beaconTargets = std::move(beaconTargets);
    server = std::make_unique<vexalobby::Server>(std::move(options), log.Sink());
    return server->Start();
  }
  std::unique_ptr<Client> Lobby(const char* from = nullptr) {
    return std::make_unique<Client>(server->LobbyPort(), 0, address.c_str(), from);
  }
  // A client logged in with a persona; its answers and "+who" are read.
  std::unique_ptr<Client> Player(const std::string& name) {
    auto client = Lobby();
    client->Ask("auth", {{"NAME", name}});
    client->Ask("pers", {{"PERS", name}});
    client->Expect("+who");
    return client;
  }
  // Makes the next beacons due now and wakes the poll loop through client.
  void AnnounceNow(Client& client) {
    vexalobby::ServerTestAccess::AdvanceClock(*server, std::chrono::seconds(1));
    client.Ask("cate");
  }
};

// A free TCP port on loopback, as the system hands one out now.
inline std::uint16_t FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A server on loopback with a clip store (a port of 0 means none, so a free one is picked;
// another program may take it meanwhile, hence a few tries).
inline std::unique_ptr<vexalobby::Server> StartWithClipStore(vexalobby::Options options,
                                                             LogLines& log) {
  options.listenAddress = "127.0.0.1";
  options.directoryPort = 0;
  options.lobbyPort = 0;
  options.beaconTargets = {};
  for (int attempt = 0; attempt < 5; ++attempt) {
    options.lockerPort = FreeTcpPort();
    const int refused =
        log.Count("vexalobby: cannot listen on 127.0.0.1:" + std::to_string(options.lockerPort));
    auto server = std::make_unique<vexalobby::Server>(options, log.Sink());
    if (server->Start() && log.Count("vexalobby: cannot listen on 127.0.0.1:" +
                                     std::to_string(options.lockerPort)) == refused)
      return server;
  }
  ADD_FAILURE() << "no free port for the clip store";
  return nullptr;
}

// The frames of an "xfwd" message's D field.
inline std::vector<Message> ForwardedFrames(const FieldMap& xfwd) {
  vexalobby::Bytes bytes = vexalobby::Unhex(xfwd.at("D"));
  std::vector<Message> frames;
  Message message;
  while (vexalobby::TakeMessage(bytes, message)) frames.push_back(message);
  return frames;
}

// The fields of the next frame with this command; frames before it are skipped.
inline FieldMap NextOf(Client& client, std::string_view command) {
  for (;;) {
    const Message next = client.Next();
    EXPECT_FALSE(next.command.empty()) << "no " << command << " came";
    if (next.command.empty() || next.command == command)
      return vexalobby::ParseFields(next.payload);
  }
}

inline std::string Hex(std::string_view command, const FieldMap& fields) {
  return vexalobby::HexText(vexalobby::Encode(command, fields, vexalobby::kZeroCode));
}

}  // namespace lobbytest
