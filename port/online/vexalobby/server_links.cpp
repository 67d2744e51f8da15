// Lobby servers on one LAN join into one lobby. Every server announces the games it hosts in
// UDP beacons once a second and lists the games it hears about beside its own. A player who
// joins a game of another server stays connected to its own (home) server, which opens a TCP
// link to the hosting server and carries the player's messages over it; the hosting server
// keeps the player as a Remote connection without a socket and sends its replies back over
// the link. Link messages: "xhlo" (introduction), "xjoi" (a player joins), "xlea" (a player
// left) and "xfwd" (frames for or from a player).
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include "vexalobby/datagrams.h"
#include "vexalobby/locker.h"
#include "vexalobby/poller.h"
#include "vexalobby/server.h"
#include "vexalobby/sockets.h"

namespace vexalobby {

namespace {

constexpr std::int64_t kForgetAfter = 4'000'000'000;  // nanoseconds without a beacon
constexpr std::int64_t kHoldGameFor = 250'000'000;    // a remote joiner's first push
constexpr std::string_view kMulticastGroup = "239.255.77.77";
constexpr int kBeaconsPerPass = 256;  // the rest wait in the socket for the next pass

}  // namespace

bool Server::OpenBeacon() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  CloseOnExec(fd);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#ifdef SO_REUSEPORT
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
#endif
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in address{};
  if (!SocketAddress(options.beaconAddress, options.beaconPort, address) ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  if (options.beaconPort == 0) {
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      options.beaconPort = ntohs(address.sin_port);
  }
  for (const std::string& target : options.beaconTargets) {
    if (target != kMulticastGroup) continue;
    ip_mreq group{};
    ::inet_pton(AF_INET, target.c_str(), &group.imr_multiaddr);
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
    const unsigned char loop = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
  }
  MakeNonBlocking(fd);
  beaconSocket = fd;
  return true;
}

void Server::Announce() {
  const std::int64_t now = Now();
  std::erase_if(remoteGames, [&](const auto& entry) {
    if (now - entry.second.lastSeen <= kForgetAfter) return false;
    ForgetRemoteGameOf(entry.second.server);
    return true;
  });
  if (beaconSocket < 0) return;
  for (const auto& [id, game] : games) {
    if (game.players.empty()) continue;
    const Connection* host = ConnectionFor(game.players.front());
    if (!host || host->role != Role::Lobby) continue;
    Game alone = game;
    alone.players = {game.players.front()};
    FieldMap record = GameRecord(alone, *host);
    record["COUNT"] = std::to_string(game.players.size());
    record["NUMPART"] = "0";
    record.erase("SELF");
    const std::string datagram = FormatBeacon(options.nodeAddress, id, record);
    for (const std::string& target : options.beaconTargets) {
      sockaddr_in to{};
      if (!SocketAddress(target, options.beaconPort, to)) continue;
      ::sendto(static_cast<int>(beaconSocket), datagram.data(), datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }
}

void Server::ForgetRemoteGameOf(const std::string& server) {
  const auto it = remoteGamesPerServer.find(server);
  if (it != remoteGamesPerServer.end() && --it->second == 0) remoteGamesPerServer.erase(it);
}

void Server::ReceiveBeacon() {
  char buffer[2048];
  for (int read = 0; read < kBeaconsPerPass; ++read) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(static_cast<int>(beaconSocket), buffer, sizeof buffer - 1, 0,
                                 reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    const std::optional<Beacon> beacon =
        ParseBeacon(std::string_view(buffer, static_cast<std::size_t>(n)));
    // Our own beacons come back through loopback; a server may speak only for itself.
    if (!beacon || beacon->server == options.nodeAddress || !IsLanAddress(beacon->server) ||
        beacon->server != Dotted(from))
      continue;
    const Bytes text = Unhex(beacon->recordHex);
    const auto id = static_cast<std::uint32_t>(beacon->id);
    const auto old = remoteGames.find(id);
    const bool known = old != remoteGames.end();
    if (!known || old->second.server != beacon->server) {
      // A full table, or a server that holds its share, takes no further game.
      std::size_t& held = remoteGamesPerServer[beacon->server];
      if ((!known && remoteGames.size() >= options.maxRemoteGames) ||
          held >= options.maxRemoteGamesPerServer) {
        if (held == 0) remoteGamesPerServer.erase(beacon->server);
        continue;
      }
      ++held;
      if (known) ForgetRemoteGameOf(old->second.server);
    }
    remoteGames[id] = {
        beacon->server,
        ParseFields(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())),
        Now()};
    if (!known) Log("federation: game " + std::to_string(id) + " on the server " + beacon->server);
  }
}

Server::Connection* Server::LinkTo(const std::string& address) {
  if (options.nodeAddress.empty()) return nullptr;  // federation is off
  if (const auto it = links.find(address); it != links.end()) {
    Connection* link = ConnectionFor(it->second);
    if (link && link->socket >= 0) return link;
    links.erase(it);
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return nullptr;
  sockaddr_in to{};
  if (!SocketAddress(address, options.lobbyPort, to)) {
    ::close(fd);
    return nullptr;
  }
  CloseOnExec(fd);
  NoSigPipe(fd);
  // The other server accepts a link only from the address the link names as its node, so the
  // link leaves from that address where this host has it.
  sockaddr_in from{};
  if (SocketAddress(options.nodeAddress, 0, from))
    ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
  MakeNonBlocking(fd);
  // The connect finishes in the poll loop (LinkConnected); what is sent meanwhile waits in
  // the link's queue. Nothing here waits on the network.
  bool connecting = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS && errno != EWOULDBLOCK && errno != EAGAIN) {
      ::close(fd);
      return nullptr;
    }
    connecting = true;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A connection closed earlier in this pass may still be waiting for its clean-up under the
  // number the system has just handed out again; finish it first.
  if (connections.contains(fd)) RemoveClosed();
  auto connection = std::make_unique<Connection>();
  connection->socket = fd;
  connection->role = Role::Peer;
  connection->peerNode = address;
  connection->peerAddress = address + ":" + std::to_string(options.lobbyPort);
  connection->localAddress = options.nodeAddress;
  connection->lastSent = Now();
  connection->opened = connection->lastSent;
  connection->connecting = connecting;
  Connection& link = *connection;
  connections[fd] = std::move(connection);
  ++openSockets;
  poller->Add(fd);
  links[address] = fd;
  Log("federation: link to the server " + address);
  Send(link, Encode("xhlo", FieldMap{{"NODE", options.nodeAddress}}, kZeroCode));
  return &link;
}

void Server::LinkConnected(Connection& link) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(static_cast<int>(link.socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
      error != 0) {
    Log("federation: cannot link to the server " + link.peerNode + ": " +
        std::system_category().message(error));
    Close(link);
    return;
  }
  link.connecting = false;
  for (auto& [number, connection] : connections)
    if (connection->role == Role::Lobby && connection->hostLink == link.socket)
      connection->pendingJoin.clear();
}

Server::Connection* Server::RemotePlayer(std::int64_t link, std::uint32_t homeNumber) {
  for (auto& [number, connection] : connections)
    if (connection->role == Role::Remote && connection->homeLink == link &&
        connection->homeNumber == homeNumber)
      return connection.get();
  return nullptr;
}

void Server::HandlePeer(Connection& link, const Message& message) {
  const FieldMap fields = ParseFields(message.payload);
  auto field = [&](const char* key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  const std::string& command = message.command;
  if (command == "xhlo") {
    link.peerNode = field("NODE");
    Log("federation: link from the server " + Printable(link.peerNode));
    return;
  }
  if (command != "xjoi" && command != "xlea" && command != "xfwd") return;
  const std::uint64_t u = ReadUnsigned(field("U"));
  if (u > std::numeric_limits<std::uint32_t>::max()) return;  // no player has that number
  const auto homeNumber = static_cast<std::uint32_t>(u);
  // Sending may close the link while this runs; its number stays the player's key.
  const std::int64_t linkSocket = link.socket;
  const std::string via = link.peerNode;

  if (command == "xjoi") {
    if (Connection* old = RemotePlayer(linkSocket, homeNumber)) {
      const std::int64_t number = old->socket;
      LeaveGame(*old);
      EraseConnection(number);
    }
    auto remote = std::make_unique<Connection>();
    remote->socket = nextRemoteSocket--;
    remote->role = Role::Remote;
    remote->homeLink = linkSocket;
    remote->homeNumber = homeNumber;
    remote->number = homeNumber;
    remote->persona = field("NAME");
    remote->advertisedAddress = field("ADDR");
    remote->maddr = field("MADDR");
    remote->xuid = field("XUID");
    remote->peerAddress = field("PEER");
    remote->userParams = field("USERPARAMS");
    remote->localAddress = link.localAddress;
    remote->lastSent = Now();
    const std::int64_t number = remote->socket;
    Log("federation: " + Printable(remote->persona) + " of the server " + Printable(via) +
        " joins");
    connections[number] = std::move(remote);
    DeliverToRemote(number, via, Unhex(field("D")));
    return;
  }
  if (command == "xlea") {
    if (Connection* remote = RemotePlayer(linkSocket, homeNumber)) {
      const std::int64_t number = remote->socket;
      LeaveGame(*remote);
      EraseConnection(number);
    }
    return;
  }
  // "xfwd": frames from a player of the other server, or for a player of this one.
  if (Connection* remote = RemotePlayer(linkSocket, homeNumber)) {
    DeliverToRemote(remote->socket, via, Unhex(field("D")));
    return;
  }
  for (auto& [number, connection] : connections) {
    if (connection->role == Role::Lobby && connection->number == homeNumber &&
        connection->hostLink == linkSocket) {
      Send(*connection, Unhex(field("D")));
      return;
    }
  }
}

// Handles the whole frames of frames as messages of the Remote connection; a frame that leaves
// or deletes the game ends the connection and the frames after it are dropped, and so is an
// incomplete frame at the end.
void Server::DeliverToRemote(std::int64_t number, const std::string& via, const Bytes& frames) {
  Bytes buffer = frames;
  Message message;
  while (TakeMessage(buffer, message)) {
    Connection* remote = ConnectionFor(number);
    if (!remote) return;
    if (Logging())
      Log("lobby <- (" + Printable(remote->persona) + " via " + Printable(via) + ") " +
          Printable(message.command) + " " + Printable(message.payload));
    HandleLobby(*remote, message);
    if (message.command == "glea" || message.command == "gdel") {
      EraseConnection(number);
      return;
    }
  }
}

void Server::OnLinkClosed(std::int64_t link) {
  const Connection* closing = ConnectionFor(link);
  const std::string server = closing ? closing->peerNode : std::string();
  std::erase_if(links, [&](const auto& entry) { return entry.second == link; });
  std::vector<std::int64_t> remotes;
  std::vector<std::int64_t> players;
  for (const auto& [number, connection] : connections) {
    if (connection->role == Role::Remote && connection->homeLink == link) remotes.push_back(number);
    if (connection->role == Role::Lobby && connection->hostLink == link) players.push_back(number);
  }
  // Players of the other server leave their games here; nothing goes over the dead link.
  for (const std::int64_t number : remotes) {
    Connection* remote = ConnectionFor(number);
    if (!remote) continue;
    remote->homeLink = -1;
    LeaveGame(*remote);
    EraseConnection(number);
  }
  // Players of this server in a game of the other server: their game is gone.
  for (const std::int64_t number : players) {
    Connection* player = ConnectionFor(number);
    if (!player) continue;
    if (!player->pendingJoin.empty()) {
      // The link never came up: the join is refused as for a game that cannot be reached.
      const std::string command = std::exchange(player->pendingJoin, std::string());
      Log("lobby: cannot reach the server " + server + " of game " +
          std::to_string(player->remoteGameId));
      player->hostLink = -1;
      player->remoteGameId = 0;
      if (command == "gjoi") {
        Log("lobby: gjoi - no such game");
        Send(*player, Encode(command, FieldMap{}, "gjnf"));
      } else {
        Log("lobby: gqwk - no open game");
        Send(*player, Encode(command, FieldMap{}, "nfnd"));
      }
      continue;
    }
    Log("federation: the server of " + Printable(player->persona) + "'s game is gone");
    player->hostLink = -1;
    player->remoteGameId = 0;
    player->gameId = 0;
    SendEmptyGame(*player);
    SendWho(*player);
  }
}

void Server::DropRemote(Connection& connection, bool notify) {
  if (notify) {
    if (Connection* link = ConnectionFor(connection.hostLink))
      Send(*link, Encode("xlea", FieldMap{{"U", std::to_string(connection.number)}}, kZeroCode));
  }
  connection.hostLink = -1;
  connection.remoteGameId = 0;
  connection.pendingJoin.clear();
}

void Server::ForwardToHost(Connection& connection, const Message& message) {
  Connection* link = ConnectionFor(connection.hostLink);
  if (!link) {
    connection.hostLink = -1;
    connection.remoteGameId = 0;
    return;
  }
  const std::string frame = HexText(Encode(message.command, message.payload, message.code));
  Send(*link,
       Encode("xfwd", FieldMap{{"U", std::to_string(connection.number)}, {"D", frame}}, kZeroCode));
}

void Server::SendGameAfterRemoteJoin(const Game& game, Connection& joiner) {
  if (joiner.role != Role::Remote) {
    SendGameToPlayers(game);
    return;
  }
  Send(joiner, Encode("+mgm", GameRecord(game, joiner), kZeroCode));
  heldGames.push_back({Now() + kHoldGameFor, game.id});
}

std::vector<ChartClip> Server::ChartClips() const {
  std::vector<ChartClip> chart;
  if (!locker) return chart;
  for (Locker::Clip& clip : locker->Clips())
    chart.push_back({std::move(clip.pers), std::move(clip.name), clip.downloads});
  return chart;
}

}  // namespace vexalobby
