#include "vexalobby/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <system_error>

#include "vexalobby/locker.h"
#include "vexalobby/news.h"
#include "vexalobby/poller.h"
#include "vexalobby/sockets.h"

namespace vexalobby {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kKeepAliveAfter = 20 * kSecond;

std::string ErrorText(int error) { return std::system_category().message(error); }

constexpr std::int64_t kKeepAliveCheckEvery = kSecond / 4;
// The longest log line; the start of a longer one is logged with its length.
constexpr std::size_t kLogLineMax = 1024;
// A lobby client has this long from its connect to its persona; a client that is still
// logging in after a minute is gone or hostile, and holds a descriptor meanwhile.
constexpr std::int64_t kLoginTimeLimit = 60 * kSecond;
// A link to another server that has not connected by then counts as unreachable.
constexpr std::int64_t kLinkConnectLimit = kSecond;
// When no descriptor is left, the listeners rest this long (or until a connection ends)
// instead of waking the poll loop for a connection that cannot be taken.
constexpr int kAcceptPauseMs = 100;
// Connections taken from one listener in one pass; the rest wait for the next pass.
constexpr int kAcceptsPerPass = 64;
// Bytes read from one clip-store connection in one pass, and the longest request body kept in
// memory; a longer one goes to a file as it comes.
constexpr std::size_t kLockerReadPerPass = 256 * 1024;
constexpr std::uint64_t kBodyInMemory = 64 * 1024;
// Peers that vanish without a word are found by the system's keep-alive probes: the first
// after a minute of silence, then every ten seconds, three unanswered ones end it.
constexpr int kProbeIdleSeconds = 60;
constexpr int kProbeEverySeconds = 10;
constexpr int kProbeCount = 3;

const char* RoleWord(Server::Role role) {
  if (role == Server::Role::Directory) return "directory";
  return role == Server::Role::Locker ? "locker" : "lobby";
}

// The payload with the value of every PASS line left out, for the log.
std::string WithoutPassword(const std::string& payload) {
  std::string out;
  std::size_t pos = 0;
  while (pos < payload.size()) {
    std::size_t end = payload.find('\n', pos);
    end = end == std::string::npos ? payload.size() : end + 1;
    const std::string_view line(payload.data() + pos, end - pos);
    if (line.substr(0, 5) == "PASS=") {
      out += "PASS=";
      if (line.back() == '\n') out += '\n';
    } else {
      out += line;
    }
    pos = end;
  }
  return out;
}

}  // namespace

Server::Server(Options options_, LogSink log_)
    : nextAnnounce(std::chrono::steady_clock::now().time_since_epoch().count()),
      options(std::move(options_)),
      log(std::move(log_)) {}

Server::~Server() { Stop(); }

std::int64_t Server::Now() const {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return now.count() + clockSkew.load(std::memory_order_relaxed);
}

void Server::Log(const std::string& text) const {
  if (!log) return;
  if (Connection* peer = logPeer; peer && options.logLinesPerSecond != 0) {
    const std::int64_t now = Now();
    if (now - peer->logWindow >= kSecond) {
      if (peer->logSkipped > 0)
        log(std::string(RoleWord(peer->role)) + ": " + std::to_string(peer->logSkipped) +
            " lines about " + peer->peerAddress + " left out of the log");
      peer->logWindow = now;
      peer->logLines = 0;
      peer->logSkipped = 0;
    }
    if (peer->logLines >= options.logLinesPerSecond) {
      ++peer->logSkipped;
      return;
    }
    ++peer->logLines;
  }
  LogAlways(text);
}

void Server::LogAlways(const std::string& text) const {
  if (!log) return;
  if (text.size() <= kLogLineMax) {
    log(text);
    return;
  }
  log(text.substr(0, kLogLineMax) + "... (" + std::to_string(text.size()) + " bytes)");
}

std::int64_t Server::Listen(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    Log("vexalobby: socket: " + ErrorText(errno));
    return -1;
  }
  CloseOnExec(fd);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, options.listenAddress.c_str(), &address.sin_addr) != 1) {
    Log("vexalobby: bad listen address " + options.listenAddress);
    ::close(fd);
    return -1;
  }
  // The largest backlog the system allows (it caps the number asked for), so that a burst of
  // connects waits in the queue instead of in SYN retries.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, std::numeric_limits<int>::max()) != 0) {
    const int error = errno;
    Log("vexalobby: cannot listen on " + options.listenAddress + ":" + std::to_string(port) + ": " +
        ErrorText(error));
    ::close(fd);
    return -1;
  }
  if (port == 0) {
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
  }
  MakeNonBlocking(fd);
  return fd;
}

bool Server::Start() {
  if (running) return true;
  directorySocket = Listen(options.directoryPort);
  lobbySocket = Listen(options.lobbyPort);
  int pipeEnds[2] = {-1, -1};
  const bool piped = ::pipe(pipeEnds) == 0;
  wakeRead = pipeEnds[0];
  wakeWrite = pipeEnds[1];
  poller = std::make_unique<Poller>();
  if (directorySocket < 0 || lobbySocket < 0 || !piped || !poller->Ready()) {
    Stop();
    return false;
  }
  CloseOnExec(static_cast<int>(wakeRead));
  CloseOnExec(static_cast<int>(wakeWrite));
  if (options.lockerPort != 0) {
    lockerSocket = Listen(options.lockerPort);
    if (lockerSocket >= 0) {
      auto lookup = [this](const std::string& key) {
        const auto it = lockerKeys.find(key);
        return it == lockerKeys.end() ? std::string() : it->second;
      };
      auto sink = [this](const std::string& line) { Log(line); };
      locker = std::make_unique<Locker>(options.lockerFolder, lookup, sink);
      if (!options.newsRepository.empty()) {
        news.reset();
        news = std::make_unique<News>(options.newsRepository, sink);
      }
      Log("vexalobby: Locker (Skarvel Clips) on port " + std::to_string(options.lockerPort) +
          ", files in " + options.lockerFolder);
    }
  }
  if (!options.nodeAddress.empty()) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(options.nodeAddress.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4)
      gameIdBase = (d & 0xFFu) << 16;
    if (!OpenBeacon()) Log("vexalobby: no beacon socket; games on other servers will not be found");
  }
  if (!OpenRendezvous())
    Log("vexalobby: no UDP socket on port " + std::to_string(options.directoryPort) +
        "; players behind routers will not reach each other");
  MakeNonBlocking(static_cast<int>(wakeRead));
  for (const std::int64_t fd :
       {wakeRead, directorySocket, lobbySocket, beaconSocket, lockerSocket, rendezvousSocket})
    if (fd >= 0) poller->Add(static_cast<int>(fd));
  running = true;
  thread = std::thread([this] { Run(); });
  Log("vexalobby: directory on " + options.listenAddress + ":" +
      std::to_string(options.directoryPort) + ", lobby on port " +
      std::to_string(options.lobbyPort));
  return true;
}

void Server::Stop() {
  const bool wasRunning = running.exchange(false);
  if (wasRunning && wakeWrite >= 0) {
    const char zero = 0;
    [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(wakeWrite), &zero, 1);
  }
  if (thread.joinable()) thread.join();
  for (auto& [number, connection] : connections) {
    if (connection->socket >= 0) ::close(static_cast<int>(connection->socket));
    DropUpload(*connection);
  }
  connections.clear();
  closedSockets.clear();
  unfinished.clear();
  received.clear();
  openSockets = 0;
  queuedTotal = 0;
  acceptPaused = false;
  poller.reset();
  for (std::int64_t* fd : {&directorySocket, &lobbySocket, &lockerSocket, &beaconSocket,
                           &rendezvousSocket, &wakeRead, &wakeWrite}) {
    if (*fd >= 0) ::close(static_cast<int>(*fd));
    *fd = -1;
  }
}

Server::Connection* Server::ConnectionFor(std::int64_t socket) {
  const auto it = connections.find(socket);
  return it == connections.end() ? nullptr : it->second.get();
}

void Server::Run() {
  std::vector<Poller::Event> events;
  std::vector<std::int64_t> ready;
  std::vector<std::int64_t> writable;
  while (running) {
    passes.fetch_add(1, std::memory_order_relaxed);
    ResumeAccepting();
    int timeout = heldGames.empty() ? 1000 : 50;
    if (acceptPaused) timeout = std::min(timeout, kAcceptPauseMs);
    if (!unfinished.empty()) timeout = 0;
    if (!poller->Wait(events, timeout)) {
      if (errno == EINTR) continue;
      Log("vexalobby: poll: " + ErrorText(errno));
      return;
    }
    if (!running) break;
    SendHeldGames();
    bool directoryReady = false;
    bool lobbyReady = false;
    bool beaconReady = false;
    bool lockerReady = false;
    bool rendezvousReady = false;
    ready.swap(unfinished);
    unfinished.clear();
    writable.clear();
    for (const Poller::Event& event : events) {
      if (event.fd == directorySocket) {
        directoryReady = event.input;
      } else if (event.fd == lobbySocket) {
        lobbyReady = event.input;
      } else if (event.fd == beaconSocket) {
        beaconReady = event.input;
      } else if (event.fd == lockerSocket) {
        lockerReady = event.input;
      } else if (event.fd == rendezvousSocket) {
        rendezvousReady = event.input;
      } else if (event.fd != wakeRead) {
        if (event.input) ready.push_back(event.fd);
        if (event.output) writable.push_back(event.fd);
      }
    }
    if (directoryReady) Accept(directorySocket, Role::Directory);
    if (lobbyReady) Accept(lobbySocket, Role::Lobby);
    if (beaconReady) ReceiveBeacon();
    if (lockerReady) Accept(lockerSocket, Role::Locker);
    if (rendezvousReady) ReceiveRendezvous();
    // Connections in ascending socket order, each read before it is written.
    std::sort(ready.begin(), ready.end());
    ready.erase(std::unique(ready.begin(), ready.end()), ready.end());
    std::sort(writable.begin(), writable.end());
    auto nextWritable = writable.begin();
    auto serve = [&](std::int64_t number, bool input, bool output) {
      Connection* connection = ConnectionFor(number);
      if (!connection) return;
      if (output && connection->connecting) LinkConnected(*connection);
      if (input && connection->socket >= 0) Receive(*connection);
      if (output && connection->socket >= 0) Flush(*connection);
    };
    for (const std::int64_t number : ready) {
      for (; nextWritable != writable.end() && *nextWritable < number; ++nextWritable)
        serve(*nextWritable, false, true);
      const bool output = nextWritable != writable.end() && *nextWritable == number;
      if (output) ++nextWritable;
      serve(number, true, output);
    }
    for (; nextWritable != writable.end(); ++nextWritable) serve(*nextWritable, false, true);
    HandleFrames();
    RemoveClosed();
    if (Now() >= nextAnnounce) {
      nextAnnounce = Now() + kSecond;
      Announce();
    }
    KeepAlive();
    RemoveClosed();
  }
}

// Removes the connections closed since the last call, in the order they closed, with their
// game bookkeeping; a clean-up that closes further connections (a failed push) has them
// removed too. Nothing closed outlives the pass, so the next accept cannot meet a number
// that is still in use here.
void Server::RemoveClosed() {
  // A connection that ends frees a descriptor: accept again at once.
  if (!closedSockets.empty()) acceptResumeAt = 0;
  for (std::size_t i = 0; i < closedSockets.size(); ++i) {
    const std::int64_t number = closedSockets[i];
    Connection* connection = ConnectionFor(number);
    if (!connection || connection->socket >= 0) continue;
    connection->socket = number;
    if (connection->role == Role::Peer) {
      OnLinkClosed(number);
    } else {
      if (connection->hostLink >= 0) DropRemote(*connection, true);
      LeaveGame(*connection);
    }
    connection->socket = -1;
    EraseConnection(number);
  }
  closedSockets.clear();
}

void Server::EraseConnection(std::int64_t number) {
  const auto it = connections.find(number);
  if (it == connections.end()) return;
  for (const std::string& key : it->second->lockerKeys) lockerKeys.erase(key);
  connections.erase(it);
}

void Server::KeepAlive() {
  // A keep-alive is due after 20 s of silence; looking a few times a second is enough.
  const std::int64_t now = Now();
  if (now < nextKeepAliveCheck) return;
  nextKeepAliveCheck = now + kKeepAliveCheckEvery;
  for (auto& [number, connection] : connections) {
    if (connection->socket < 0) continue;
    if (connection->connecting && now - connection->opened > kLinkConnectLimit) {
      Log("federation: the server " + connection->peerNode + " does not answer");
      Close(*connection);
      continue;
    }
    if (connection->role != Role::Lobby) continue;
    if (connection->number == 0) {
      if (now - connection->opened > kLoginTimeLimit) {
        Log("lobby: " + connection->peerAddress + " did not log in within " +
            std::to_string(kLoginTimeLimit / kSecond) + " s; connection dropped");
        Close(*connection);
      }
      continue;
    }
    if (now - connection->lastSent < kKeepAliveAfter) continue;
    Send(*connection, Encode("~png", FieldMap{{"REF", std::to_string(nextPing++)}}, kZeroCode));
  }
}

void Server::SendHeldGames() {
  if (heldGames.empty()) return;
  const std::int64_t now = Now();
  std::vector<std::uint32_t> due;
  std::erase_if(heldGames, [&](const HeldGame& held) {
    if (held.due > now) return false;
    due.push_back(held.gameId);
    return true;
  });
  for (const std::uint32_t id : due) {
    const auto it = games.find(id);
    if (it != games.end()) SendGameToPlayers(it->second);
  }
}

void Server::Accept(std::int64_t listener, Role role) {
  for (int taken = 0; taken < kAcceptsPerPass; ++taken) {
    if (options.maxConnections != 0 && openSockets >= options.maxConnections) {
      PauseAccepting("lobby: " + std::to_string(openSockets) +
                     " connections, the most allowed; new clients wait");
      return;
    }
    sockaddr_in far{};
    socklen_t size = sizeof far;
    const int fd = ::accept(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&far), &size);
    if (fd < 0) {
      // Out of descriptors or memory the listener stays readable; waiting on it would spin.
      const int error = errno;
      if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
        PauseAccepting("lobby: cannot accept: " + ErrorText(error) + "; new clients wait");
      return;
    }
    acceptPauseLogged = false;
    ++openSockets;
    MakeNonBlocking(fd);
    CloseOnExec(fd);
    NoSigPipe(fd);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
#ifdef TCP_KEEPIDLE
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kProbeIdleSeconds, sizeof kProbeIdleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kProbeEverySeconds, sizeof kProbeEverySeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kProbeCount, sizeof kProbeCount);
#endif
    auto connection = std::make_unique<Connection>();
    connection->socket = fd;
    connection->role = role;
    connection->peerAddress = Dotted(far) + ":" + std::to_string(ntohs(far.sin_port));
    sockaddr_in near{};
    size = sizeof near;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&near), &size) == 0)
      connection->localAddress = Dotted(near);
    connection->lastSent = Now();
    connection->opened = connection->lastSent;
    if (Logging())
      Log(std::string(RoleWord(role)) + ": connection from " + connection->peerAddress);
    connections[fd] = std::move(connection);
    poller->Add(fd);
  }
}

void Server::PauseAccepting(const std::string& why) {
  if (acceptPaused) return;
  for (const std::int64_t fd : {directorySocket, lobbySocket, lockerSocket})
    if (fd >= 0) poller->Remove(static_cast<int>(fd));
  acceptPaused = true;
  acceptResumeAt = Now() + std::int64_t{kAcceptPauseMs} * 1'000'000;
  if (!acceptPauseLogged) Log(why);
  acceptPauseLogged = true;
}

void Server::ResumeAccepting() {
  if (!acceptPaused || Now() < acceptResumeAt) return;
  for (const std::int64_t fd : {directorySocket, lobbySocket, lockerSocket})
    if (fd >= 0) poller->Add(static_cast<int>(fd));
  acceptPaused = false;
}

void Server::Close(Connection& connection) {
  if (connection.socket < 0) return;
  --openSockets;
  // What a closed connection held is given back now, not at its clean-up.
  queuedTotal -= connection.outbox.size();
  Bytes().swap(connection.outbox);
  Bytes().swap(connection.inbox);
  connection.inboxRead = 0;
  connection.sendFile.reset();
  DropUpload(connection);
  poller->Remove(static_cast<int>(connection.socket));
  ::close(static_cast<int>(connection.socket));
  closedSockets.push_back(connection.socket);
  connection.socket = -1;
}

void Server::Receive(Connection& connection) {
  std::uint8_t chunk[4096];
  bool ended = false;
  // Read what has arrived, but no more than one longest frame (or a piece of a clip-store
  // request) per pass: the rest waits in the socket, which keeps a flooding client from
  // holding the poll thread or growing the inbox. A clip-store connection that has had its
  // reply reads on and drops what comes.
  const bool locker = connection.role == Role::Locker;
  std::size_t taken = 0;
  while (locker ? taken < kLockerReadPerPass : connection.inbox.size() < kMaxFrame) {
    if (locker && connection.closeAfterFlush) connection.inbox.clear();
    const ssize_t n = ::recv(static_cast<int>(connection.socket), chunk, sizeof chunk, 0);
    if (n > 0) {
      if (!locker) {
        connection.inbox.insert(connection.inbox.end(), chunk, chunk + n);
        continue;
      }
      taken += static_cast<std::size_t>(n);
      TakeLockerBytes(connection, chunk, static_cast<std::size_t>(n));
      if (connection.socket < 0) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  if (ended) {
    if (Logging())
      Log(std::string(RoleWord(connection.role)) + ": " + connection.peerAddress + " closed");
    Close(connection);
    return;
  }
  if (locker) {
    ServeLocker(connection);
    return;
  }
  received.push_back(connection.socket);
}

// The frames of the connections read in this pass, in rounds of one frame per connection, so
// that a client with one request waits for one frame of each other client at most; after
// kFramesPerPass rounds the rest waits for the next pass.
void Server::HandleFrames() {
  for (int round = 0; round < kFramesPerPass && !received.empty(); ++round) {
    std::size_t kept = 0;
    for (const std::int64_t number : received) {
      Connection* connection = ConnectionFor(number);
      if (connection && HandleOneFrame(*connection)) received[kept++] = number;
    }
    received.resize(kept);
  }
  // What was handled leaves the inbox once per pass, not once per frame.
  for (const std::int64_t number : received) {
    Connection* connection = ConnectionFor(number);
    if (!connection) continue;
    connection->inbox.erase(
        connection->inbox.begin(),
        connection->inbox.begin() + static_cast<std::ptrdiff_t>(connection->inboxRead));
    connection->inboxRead = 0;
  }
  unfinished.insert(unfinished.end(), received.begin(), received.end());
  received.clear();
}

// Handles the next whole frame of the connection; false when there is none (or the
// connection has closed).
bool Server::HandleOneFrame(Connection& connection) {
  Message message;
  if (connection.socket >= 0 && TakeMessage(connection.inbox, connection.inboxRead, message)) {
    logPeer = &connection;
    Handle(connection, message);
    logPeer = nullptr;
    return connection.socket >= 0;
  }
  connection.inbox.erase(
      connection.inbox.begin(),
      connection.inbox.begin() + static_cast<std::ptrdiff_t>(connection.inboxRead));
  connection.inboxRead = 0;
  if (connection.socket >= 0 && connection.inbox.size() >= kHeaderSize &&
      FrameLength(connection.inbox) > kMaxFrame) {
    LogAlways(std::string(RoleWord(connection.role)) + ": " + connection.peerAddress +
              " announced a frame of " + std::to_string(FrameLength(connection.inbox)) +
              " bytes, more than " + std::to_string(kMaxFrame) + "; connection dropped");
    Close(connection);
  }
  return false;
}

// A clip-store request's bytes: the head and a short body in the inbox, a longer body in a
// file in the clip folder, so that uploads do not hold their clips in memory.
void Server::TakeLockerBytes(Connection& connection, const std::uint8_t* data, std::size_t size) {
  if (connection.upload) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, connection.uploadLeft));
    connection.upload->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
    connection.upload->flush();  // what was received is on disk, none of it held here
    connection.uploadLeft -= n;
    return;
  }
  connection.inbox.insert(connection.inbox.end(), data, data + size);
  if (connection.closeAfterFlush || !locker || Locker::Oversized(connection.inbox)) return;
  const std::optional<std::size_t> head = Locker::HeadLength(connection.inbox);
  const std::uint64_t length = head ? Locker::BodyLength(connection.inbox) : 0;
  if (length <= kBodyInMemory) return;
  std::error_code error;
  std::filesystem::create_directories(options.lockerFolder, error);
  connection.uploadPath =
      (std::filesystem::path(options.lockerFolder) / (".upload-" + std::to_string(nextUpload++)))
          .string();
  connection.upload =
      std::make_unique<std::ofstream>(connection.uploadPath, std::ios::binary | std::ios::trunc);
  if (!*connection.upload) {
    LogAlways("locker: cannot write " + connection.uploadPath + "; request from " +
              connection.peerAddress + " refused");
    DropUpload(connection);
    connection.closeAfterFlush = true;
    connection.inbox.clear();
    Send(connection, Locker::BadRequest());
    return;
  }
  const auto body =
      static_cast<std::size_t>(std::min<std::uint64_t>(connection.inbox.size() - *head, length));
  connection.upload->write(reinterpret_cast<const char*>(connection.inbox.data() + *head),
                           static_cast<std::streamsize>(body));
  connection.uploadLeft = length - body;
  connection.inbox.resize(*head);
}

void Server::DropUpload(Connection& connection) {
  connection.upload.reset();
  connection.uploadLeft = 0;
  if (connection.uploadPath.empty()) return;
  std::error_code error;
  std::filesystem::remove(connection.uploadPath, error);
  connection.uploadPath.clear();
}

void Server::ServeLocker(Connection& connection) {
  if (connection.closeAfterFlush) {
    connection.inbox.clear();
    return;
  }
  if (!locker) return;
  if (connection.upload) {
    if (connection.uploadLeft > 0) return;
    connection.upload->close();
    const bool written = !connection.upload->fail();
    connection.upload.reset();
    connection.closeAfterFlush = true;
    const Bytes request = std::move(connection.inbox);
    connection.inbox.clear();
    if (!written) {
      LogAlways("locker: cannot write " + connection.uploadPath + "; request from " +
                connection.peerAddress + " refused");
      DropUpload(connection);
      Send(connection, Locker::BadRequest());
      return;
    }
    Locker::Reply reply = locker->Serve(request, connection.uploadPath);
    DropUpload(connection);  // gone already when the clip took its place
    Send(connection, reply.bytes);
    return;
  }
  if (Locker::Oversized(connection.inbox)) {
    Log("locker: request from " + connection.peerAddress + " is too large; refused");
    connection.closeAfterFlush = true;
    connection.inbox.clear();
    Send(connection, Locker::BadRequest());
    return;
  }
  if (!Locker::Complete(connection.inbox)) return;
  connection.closeAfterFlush = true;
  const Bytes request = std::move(connection.inbox);
  connection.inbox.clear();
  if (news && News::Wanted(request)) {
    Send(connection, news->Response());
    return;
  }
  Locker::Reply reply = locker->Serve(request);
  connection.sendFile = std::move(reply.file);
  connection.sendFileLeft = reply.fileBytes;
  Send(connection, reply.bytes);
}

// Moves the next piece of the file being sent into the empty outbox; false when there is none.
bool Server::NextPiece(Connection& connection) {
  if (!connection.sendFile) return false;
  if (connection.sendFileLeft == 0) {
    connection.sendFile.reset();
    return false;
  }
  constexpr std::uint64_t kPiece = 64 * 1024;
  const std::size_t want = static_cast<std::size_t>(std::min(kPiece, connection.sendFileLeft));
  connection.outbox.resize(want);
  connection.sendFile->read(reinterpret_cast<char*>(connection.outbox.data()),
                            static_cast<std::streamsize>(want));
  const auto got = static_cast<std::size_t>(connection.sendFile->gcount());
  connection.outbox.resize(got);
  queuedTotal += got;
  if (got == 0) {
    // The file shrank after its length was announced: the reply cannot be completed.
    LogAlways("locker: clip for " + connection.peerAddress + " ended early; connection dropped");
    connection.sendFile.reset();
    Close(connection);
    return false;
  }
  connection.sendFileLeft -= got;
  return true;
}

void Server::Flush(Connection& connection) {
  if (connection.connecting) {
    poller->WantOutput(static_cast<int>(connection.socket), true);
    return;
  }
  while (connection.socket >= 0) {
    if (connection.outbox.empty() && !NextPiece(connection)) break;
    const ssize_t n = ::send(static_cast<int>(connection.socket), connection.outbox.data(),
                             connection.outbox.size(), kSendFlags);
    if (n > 0) {
      connection.outbox.erase(connection.outbox.begin(), connection.outbox.begin() + n);
      queuedTotal -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (connection.outbox.size() > kMaxQueued ||
          (queuedTotal > options.maxQueuedTotal && connection.outbox.size() > kQueuedShare)) {
        LogAlways(std::string(RoleWord(connection.role)) + ": " + connection.peerAddress +
                  " does not read; " + std::to_string(connection.outbox.size()) +
                  " bytes queued, connection dropped");
        Close(connection);
        return;
      }
      poller->WantOutput(static_cast<int>(connection.socket), true);
      return;
    }
    Close(connection);
    return;
  }
  if (connection.socket < 0) return;
  poller->WantOutput(static_cast<int>(connection.socket), false);
  if (connection.closeAfterFlush) Close(connection);
}

void Server::Send(Connection& connection, const Bytes& bytes) {
  if (connection.role == Role::Remote) {
    Connection* link = ConnectionFor(connection.homeLink);
    if (!link) return;
    Send(*link,
         Encode("xfwd",
                FieldMap{{"U", std::to_string(connection.homeNumber)}, {"D", HexText(bytes)}},
                kZeroCode));
    return;
  }
  if (connection.socket < 0) return;
  connection.lastSent = Now();
  connection.outbox.insert(connection.outbox.end(), bytes.begin(), bytes.end());
  queuedTotal += bytes.size();
  Flush(connection);
}

void Server::Handle(Connection& connection, const Message& message) {
  if (connection.role == Role::Lobby && message.command == "xhlo") {
    const std::string host = HostPart(connection.peerAddress);
    const FieldMap fields = ParseFields(message.payload);
    const auto node = fields.find("NODE");
    if (!options.nodeAddress.empty() && IsLanAddress(host) && node != fields.end() &&
        node->second == host) {
      connection.role = Role::Peer;
    } else {
      Log("federation: xhlo from " + connection.peerAddress + " refused");
      return;
    }
  }
  if (connection.role == Role::Peer) {
    HandlePeer(connection, message);
    return;
  }
  if (message.command == "~png") return;
  if (Logging())
    Log(std::string(RoleWord(connection.role)) + " <- " + Printable(message.command) + " [" +
        Printable(message.code) + "] " +
        Printable(WithoutPassword(message.payload.substr(0, kLogLineMax))));
  if (connection.role == Role::Directory)
    HandleDirectory(connection, message);
  else
    HandleLobby(connection, message);
}

void Server::LeaveGame(Connection& connection) {
  const auto it = games.find(connection.gameId);
  connection.gameId = 0;
  if (it == games.end()) return;
  Game& game = it->second;
  std::erase(game.players, connection.socket);
  if (!game.players.empty()) {
    Connection* first = ConnectionFor(game.players.front());
    if (game.host == connection.persona && first) game.host = first->persona;
    SendGameToPlayers(game);
    return;
  }
  Log("lobby: game " + std::to_string(game.id) + " closed");
  games.erase(it);
}

}  // namespace vexalobby
