// The lobby server: a directory port that tells clients where the lobby is, and a lobby port
// where they log in, pick a persona and meet in game rooms.
//
// One object owns every socket and one poll thread. After Start everything (connections,
// games, tables) is touched by the poll thread alone, so nothing here takes a lock; Start,
// Stop and the destructor are the only calls from other threads. Connections refer to each
// other by socket number only, so any of them may go at any time and a lookup simply fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vexalobby/lobby_rules.h"
#include "vexalobby/message.h"

namespace vexalobby {

class Locker;
class News;
class Poller;

struct Options {
  std::string listenAddress = "0.0.0.0";  // where the listeners bind (dotted IPv4)
  std::uint16_t directoryPort = 31860;    // 0: any free port (see Server::DirectoryPort)
  std::uint16_t lobbyPort = 31861;        // 0: any free port (see Server::LobbyPort)
  std::string publicAddress;              // lobby address the directory hands out; empty:
                                          // the address the client reached
  std::string nodeAddress;                // this server's LAN address; empty: no federation
  std::uint16_t beaconPort = 31859;       // 0: any free port (see Server::BeaconPort)
  // Where the beacon socket binds, and where beacons go (each on beaconPort). The defaults
  // reach every server on the LAN: the socket hears broadcasts and the multicast group, and
  // beacons go to the broadcast address and the group (whose membership is joined only when
  // the group is a target). Servers on one machine use loopback addresses instead.
  std::string beaconAddress = "0.0.0.0";
  std::vector<std::string> beaconTargets = {"255.255.255.255", "239.255.77.77"};
  std::uint16_t lockerPort = 0;  // 0: no clip store and no news page
  std::string lockerFolder = "locker";
  std::string newsRepository;  // "owner/name"; empty: no news page
  // Most client connections held at once; 0: as many as the descriptor limit allows. At the
  // limit further clients wait in the listen queue until a connection ends.
  std::size_t maxConnections = 0;
  // Log lines that one client's messages may add each second; the rest are counted and the
  // count logged. 0: no limit.
  std::size_t logLinesPerSecond = 100;
  // Replies queued for all clients together. Beyond it a client that does not read loses its
  // connection once it has more than kQueuedShare waiting.
  std::size_t maxQueuedTotal = 64 * 1024 * 1024;
  // Rendezvous entries held in total, and per source address.
  std::size_t maxNatEntries = 65536;
  std::size_t maxNatEntriesPerSource = 64;
  // Games of other servers held in total, and per server.
  std::size_t maxRemoteGames = 4096;
  std::size_t maxRemoteGamesPerServer = 256;
};

// What one connection may hold: a frame longer than kMaxFrame drops the connection, and so
// does a send queue that grows beyond kMaxQueued because the client does not read.
inline constexpr std::size_t kMaxFrame = 64 * 1024;
inline constexpr std::size_t kMaxQueued = 1024 * 1024;
inline constexpr std::size_t kQueuedShare = 64 * 1024;
// Frames handled for one connection in one pass of the poll loop; the rest waits for the
// next pass, so that every connection gets its turn.
inline constexpr int kFramesPerPass = 4;

class Server {
 public:
  enum class Role { Directory = 0, Lobby = 1, Peer = 2, Remote = 3, Locker = 4 };

  struct Connection {
    std::int64_t socket = -1;  // -1 once closed; a pseudo number for a Remote player
    Role role = Role::Lobby;
    std::string peerAddress;   // "a.b.c.d:port" of the far end
    std::string localAddress;  // dotted address of this end
    std::string persona;
    std::string advertisedAddress;
    std::uint32_t number = 0;
    std::string maddr;
    std::string xuid;
    std::string userParams;
    std::uint32_t gameId = 0;
    std::int64_t hostLink = -1;
    std::uint32_t remoteGameId = 0;
    std::int64_t homeLink = -1;
    std::uint32_t homeNumber = 0;
    std::string peerNode;
    std::int64_t lastSent = 0;            // monotonic nanoseconds
    std::int64_t opened = 0;              // monotonic nanoseconds
    bool connecting = false;              // an outgoing link whose connect has not finished
    std::string pendingJoin;              // "gjoi" or "gqwk" waiting for its link to connect
    std::vector<std::string> lockerKeys;  // the clip-store keys handed to this client
    std::int64_t logWindow = 0;           // start of the second the log budget counts
    std::size_t logLines = 0;             // lines logged in that second
    std::size_t logSkipped = 0;           // lines left out in that second
    Bytes inbox;
    std::size_t inboxRead = 0;  // bytes at the front of the inbox already handled
    Bytes outbox;
    // A fetched clip that follows the outbox, read a piece at a time as the client takes it.
    std::unique_ptr<std::ifstream> sendFile;
    std::uint64_t sendFileLeft = 0;
    // A clip-store upload whose body goes straight to a file in the clip folder.
    std::unique_ptr<std::ofstream> upload;
    std::string uploadPath;
    std::uint64_t uploadLeft = 0;
    bool closeAfterFlush = false;
  };

  struct RemoteGame {
    std::string server;
    FieldMap record;
    std::int64_t lastSeen = 0;
  };

  struct Game {
    std::uint32_t id = 0;
    std::string name;
    std::string host;
    std::string params;
    std::string room;
    std::string custFlags;
    std::string sysFlags;
    std::string minSize;
    std::string maxSize;
    std::string session;
    std::uint32_t seed = 0;
    std::vector<std::int64_t> players;  // socket numbers, the host first
  };

  using LogSink = std::function<void(const std::string&)>;

  Server(Options options, LogSink log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listeners and starts the poll thread; true also when already running.
  bool Start();
  // Ends the poll thread and closes every socket; any time, also twice; never from the poll
  // thread itself.
  void Stop();

  // The ports the listeners are bound to (the chosen free port when the option was 0).
  std::uint16_t DirectoryPort() const { return options.directoryPort; }
  std::uint16_t LobbyPort() const { return options.lobbyPort; }
  std::uint16_t BeaconPort() const { return options.beaconPort; }
  std::uint16_t LockerPort() const { return options.lockerPort; }

  // A log line; while a client's messages are handled it counts against that client's budget.
  void Log(const std::string& text) const;
  // A log line outside every budget (why a connection is dropped).
  void LogAlways(const std::string& text) const;

  // The record of a game as the viewer sees it.
  FieldMap GameRecord(const Game& game, const Connection& viewer) const;

 private:
  friend struct ServerTestAccess;

  struct NatEntry {
    std::uint32_t source = 0;  // the address it was registered from, for the per-source count
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::int64_t lastSeen = 0;
  };
  struct HeldGame {
    std::int64_t due = 0;
    std::uint32_t gameId = 0;
  };

  std::int64_t Now() const;
  bool Logging() const { return static_cast<bool>(log); }

  // Core: sockets, the poll loop, sending and receiving.
  std::int64_t Listen(std::uint16_t& port);
  void Run();
  void Accept(std::int64_t listener, Role role);
  void PauseAccepting(const std::string& why);
  void ResumeAccepting();
  void HandleFrames();
  bool HandleOneFrame(Connection& connection);
  void LinkConnected(Connection& link);
  void CheckDeadlines();
  void Receive(Connection& connection);
  void Flush(Connection& connection);
  void Send(Connection& connection, const Bytes& bytes);
  void Close(Connection& connection);
  void Handle(Connection& connection, const Message& message);
  Connection* ConnectionFor(std::int64_t socket);
  void LeaveGame(Connection& connection);
  void SendHeldGames();
  void KeepAlive();
  void RemoveClosed();
  // Forgets a connection and the clip-store keys it was given.
  void EraseConnection(std::int64_t number);

  // Directory.
  void HandleDirectory(Connection& connection, const Message& message);

  // Lobby commands.
  void HandleLobby(Connection& connection, const Message& message);
  void Reply(Connection& connection, const std::string& command, const FieldMap& fields);
  std::string AdvertisedAddress(const Connection& connection) const;
  void Login(Connection& connection, const std::string& command, const FieldMap& request);
  void ChoosePersona(Connection& connection, const std::string& command, const FieldMap& request);
  std::vector<ChartClip> ChartClips() const;
  std::string NewLockerKey(Connection& connection);

  // Game rooms.
  void CreateGame(Connection& connection, const std::string& command, const FieldMap& request);
  void JoinGame(Connection& connection, const Message& message, const FieldMap& request);
  void QuickJoin(Connection& connection, const Message& message, const FieldMap& request);
  void EnterGame(Connection& connection, Game& game, const std::string& command,
                 const FieldMap& request);
  void LeaveOrDelete(Connection& connection, const std::string& command);
  void ChangeGame(Connection& connection, const std::string& command, const FieldMap& request);
  void StartGame(Connection& connection, const std::string& command);
  void SearchGames(Connection& connection, const std::string& command, const FieldMap& request);
  void Chat(Connection& connection, const std::string& command, const FieldMap& request);
  bool JoinRemoteGame(Connection& connection, const Message& message, const FieldMap& request,
                      std::uint32_t id, const RemoteGame& game);
  void SendEmptyGame(Connection& connection);

  // Game records and pushes.
  void SendGameToPlayers(const Game& game);
  void SendWho(Connection& connection);

  // Where the lobby meets links to other servers on the LAN.
  bool OpenBeacon();
  void Announce();
  void ReceiveBeacon();
  void ForgetRemoteGameOf(const std::string& server);
  Connection* LinkTo(const std::string& address);
  void HandlePeer(Connection& link, const Message& message);
  void DeliverToRemote(std::int64_t remote, const std::string& via, const Bytes& frames);
  Connection* RemotePlayer(std::int64_t link, std::uint32_t homeNumber);
  void OnLinkClosed(std::int64_t link);
  void DropRemote(Connection& connection, bool notify);
  void ForwardToHost(Connection& connection, const Message& message);
  void SendGameAfterRemoteJoin(const Game& game, Connection& joiner);

  // NAT rendezvous on the directory port number (UDP).
  bool OpenRendezvous();
  void ReceiveRendezvous();

  // The clip store's connections: one request each.
  void ServeLocker(Connection& connection);
  bool NextPiece(Connection& connection);
  void TakeLockerBytes(Connection& connection, const std::uint8_t* data, std::size_t size);
  void DropUpload(Connection& connection);

  std::map<std::uint32_t, RemoteGame> remoteGames;
  std::map<std::string, std::int64_t> links;
  std::int64_t beaconSocket = -1;
  std::map<std::uint64_t, NatEntry> natTable;
  std::map<std::uint32_t, std::size_t> natPerSource;  // entries by source address
  // Entries by the time they were last known fresh, oldest first; one item per entry, moved
  // on when the entry turns out to have been refreshed since.
  std::deque<std::pair<std::int64_t, std::uint64_t>> natExpiry;
  std::map<std::string, std::size_t> remoteGamesPerServer;
  std::int64_t rendezvousSocket = -1;
  std::int64_t nextRemoteSocket = -2;
  std::uint32_t gameIdBase = 0;
  std::int64_t nextAnnounce = 0;
  Options options;
  LogSink log;
  std::int64_t directorySocket = -1;
  std::int64_t lobbySocket = -1;
  std::int64_t lockerSocket = -1;
  std::unique_ptr<Locker> locker;
  std::unique_ptr<News> news;
  std::map<std::string, std::string> lockerKeys;
  std::int64_t wakeRead = -1;
  std::int64_t wakeWrite = -1;
  std::map<std::int64_t, std::unique_ptr<Connection>> connections;
  std::thread thread;
  std::atomic<bool> running{false};
  std::uint32_t nextSession = 100000;
  std::uint32_t nextNumber = 1;
  std::uint32_t nextPing = 1;
  std::map<std::uint32_t, Game> games;
  std::uint32_t nextGame = 1;
  std::vector<HeldGame> heldGames;
  std::unique_ptr<Poller> poller;           // readiness of every open socket
  std::vector<std::int64_t> closedSockets;  // closed since the last clean-up, in order
  std::int64_t nextKeepAliveCheck = 0;
  std::size_t openSockets = 0;     // client connections and links with a socket
  std::size_t queuedTotal = 0;     // bytes in every outbox
  std::uint64_t nextUpload = 1;    // numbers the upload files
  bool acceptPaused = false;       // listeners out of the poller
  bool acceptPauseLogged = false;  // said once until the next accept succeeds
  std::int64_t acceptResumeAt = 0;
  std::vector<std::int64_t> unfinished;  // connections with frames left for the next pass
  std::vector<std::int64_t> received;    // connections read in this pass
  // Added to every clock reading; lets tests move time forward without waiting.
  std::atomic<std::int64_t> clockSkew{0};
  Connection* logPeer = nullptr;         // whose messages are being handled, for the log budget
  std::atomic<std::uint64_t> passes{0};  // passes of the poll loop, for tests
};

}  // namespace vexalobby
