// Helpers for the lobby server's tests: a server on free loopback ports, a client that speaks
// the framing over a real socket, a log collector that can wait for a line, and access to the
// server's internals for the few checks that cannot be made from outside.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vexalobby/server.h"

namespace vexalobby {

struct ServerTestAccess {
  static void AdvanceClock(Server& server, std::chrono::nanoseconds by) {
    server.clockSkew += by.count();
  }
  // A connection without a socket, for checks of records that need no network.
  static Server::Connection& AddConnection(Server& server, std::int64_t number, Server::Role role,
                                           std::string peer, std::string persona,
                                           std::string advertised = {}) {
    auto connection = std::make_unique<Server::Connection>();
    connection->socket = -1;
    connection->role = role;
    connection->peerAddress = std::move(peer);
    connection->persona = std::move(persona);
    connection->advertisedAddress = std::move(advertised);
    Server::Connection& result = *connection;
    server.connections[number] = std::move(connection);
    return result;
  }
  static void RemoveConnection(Server& server, std::int64_t number) {
    server.connections.erase(number);
  }
  static void AddRemoteGame(Server& server, std::uint32_t id, std::string host, FieldMap record) {
    server.remoteGames[id] = {std::move(host), std::move(record), server.Now()};
  }
  static const std::map<std::string, std::string>& LockerKeys(const Server& server) {
    return server.lockerKeys;
  }
  static bool AllClosed(const Server& server) {
    return server.directorySocket < 0 && server.lobbySocket < 0 && server.wakeRead < 0 &&
           server.wakeWrite < 0 && server.connections.empty();
  }
  static std::uint32_t GameIdBase(const Server& server) { return server.gameIdBase; }
  // Read only while the poll loop is idle (the test waits for its answers first).
  static const std::map<std::uint32_t, Server::RemoteGame>& RemoteGames(const Server& server) {
    return server.remoteGames;
  }
  static std::size_t NatEntries(const Server& server) { return server.natTable.size(); }
  static std::uint64_t Passes(const Server& server) { return server.passes.load(); }
};

}  // namespace vexalobby

namespace lobbytest {

using vexalobby::FieldMap;
using vexalobby::Message;

// Polls condition until it holds; false after ten seconds.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Collects the server's log lines; safe from the poll thread.
class LogLines {
 public:
  vexalobby::Server::LogSink Sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
      changed_.notify_all();
    };
  }
  // Waits until a line containing text has been logged; false after five seconds.
  bool WaitFor(const std::string& text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return CountLocked(text) > 0; });
  }
  int Count(const std::string& text) {
    std::lock_guard lock(mutex_);
    return CountLocked(text);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  int CountLocked(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// A blocking client with a five-second receive time-out, on 127.0.0.1 unless told otherwise;
// from, when given, is the loopback address it connects from.
class Client {
 public:
  explicit Client(std::uint16_t port, int receiveBuffer = 0, const char* to = "127.0.0.1",
                  const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << from;
    }
    if (receiveBuffer > 0)
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval timeout{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, to, &address.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    EXPECT_TRUE(connected_) << "cannot connect to port " << port;
  }
  ~Client() { Close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Writes bytes; false once the server has gone.
  bool SendRaw(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool SendRaw(const vexalobby::Bytes& bytes) { return SendRaw(bytes.data(), bytes.size()); }
  bool Send(std::string_view command, const FieldMap& fields = {}) {
    return SendRaw(vexalobby::Encode(command, fields, vexalobby::kZeroCode));
  }
  // The next frame; a message with an empty command on time-out or end of stream.
  Message Next() {
    Message message;
    while (!vexalobby::TakeMessage(buffer_, message)) {
      std::uint8_t chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return {};
      buffer_.insert(buffer_.end(), chunk, chunk + n);
    }
    return message;
  }
  // The next frame, which must have this command; gives its fields.
  FieldMap Expect(std::string_view command) {
    const Message message = Next();
    EXPECT_EQ(message.command, std::string(command));
    return vexalobby::ParseFields(message.payload);
  }
  // Sends a request and gives the fields of its answer.
  FieldMap Ask(std::string_view command, const FieldMap& fields = {}) {
    Send(command, fields);
    return Expect(command);
  }
  // Whether the server ends the connection (end of stream or reset) within five seconds,
  // skipping whatever it still sends.
  bool EndsByServer() {
    for (;;) {
      std::uint8_t chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
    }
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  vexalobby::Bytes buffer_;
};

// A running server on free loopback ports.
class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }
  void StartServer(vexalobby::Options options) {
    if (server) server->Stop();
    options.listenAddress = "127.0.0.1";
    options.directoryPort = 0;
    options.lobbyPort = 0;
    // Beacons, when a test turns federation on, stay on this machine.
    options.beaconAddress = "127.0.0.1";
    options.beaconPort = 0;
    options.beaconTargets = {};
    server = std::make_unique<vexalobby::Server>(std::move(options), log.Sink());
    ASSERT_TRUE(server->Start());
  }
  std::unique_ptr<Client> Lobby(int receiveBuffer = 0) {
    return std::make_unique<Client>(server->LobbyPort(), receiveBuffer);
  }
  std::unique_ptr<Client> Directory() { return std::make_unique<Client>(server->DirectoryPort()); }
  // A lobby client logged in with a persona; its "pers" answer and "+who" are read.
  std::unique_ptr<Client> Player(const std::string& name, const std::string& address = {},
                                 const std::string& xuid = {}) {
    auto client = Lobby();
    if (!address.empty()) {
      client->Send("addr", {{"ADDR", address}});
      client->Expect("addr");
    }
    client->Ask("auth", {{"NAME", name}, {"XUID", xuid}, {"PASS", "secret"}});
    client->Ask("pers", {{"PERS", name}});
    client->Expect("+who");
    return client;
  }

  LogLines log;
  std::unique_ptr<vexalobby::Server> server;
};

}  // namespace lobbytest
