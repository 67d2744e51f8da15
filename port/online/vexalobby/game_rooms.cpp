// Game rooms: create, join by id or name, quick join, change, start, search, chat, leave and
// delete; kicks by the host. Rooms live on the server that created them; rooms announced by
// other servers are listed and joined through a link to their server.
#include "vexalobby/server.h"

namespace vexalobby {

namespace {

constexpr std::int64_t kFreshFor = 4'000'000'000;  // a remote room's beacon age, nanoseconds

bool IsLocked(std::string_view sysFlags) { return (ReadUnsigned(sysFlags) & kLockedFlag) != 0; }

std::string ValueOf(const FieldMap& record, const std::string& key) {
  const auto it = record.find(key);
  return it == record.end() ? std::string() : it->second;
}

}  // namespace

void Server::SendEmptyGame(Connection& connection) {
  Send(connection,
       Encode("+mgm", FieldMap{{"IDENT", "0"}, {"NAME", ""}, {"HOST", ""}, {"COUNT", "0"}},
              kZeroCode));
}

void Server::CreateGame(Connection& connection, const std::string& command,
                        const FieldMap& request) {
  LeaveGame(connection);
  Game game;
  game.id = gameIdBase | nextGame++;
  game.host = connection.persona.empty() ? "Player" : connection.persona;
  game.name = FieldOr(request, "NAME", game.host);
  game.params = FieldOr(request, "PARAMS", "");
  game.room = FieldOr(request, "ROOM", "0");
  game.custFlags = FieldOr(request, "CUSTFLAGS", "0");
  game.sysFlags = FieldOr(request, "SYSFLAGS", "0");
  game.minSize = FieldOr(request, "MINSIZE", "2");
  game.maxSize = FieldOr(request, "MAXSIZE", "2");
  game.seed = static_cast<std::uint32_t>(std::stoul(RandomHex(4), nullptr, 16));
  game.players = {connection.socket};
  connection.gameId = game.id;
  connection.userParams = FieldOr(request, "USERPARAMS", "");
  Game& stored = games[game.id] = std::move(game);
  Reply(connection, command, GameRecord(stored, connection));
  SendGameToPlayers(stored);
  SendWho(connection);
}

void Server::EnterGame(Connection& connection, Game& game, const std::string& command,
                       const FieldMap& request) {
  if (connection.gameId != game.id) {
    LeaveGame(connection);
    game.players.push_back(connection.socket);
    connection.gameId = game.id;
  }
  connection.userParams = FieldOr(request, "USERPARAMS", connection.userParams);
  Reply(connection, command, GameRecord(game, connection));
  SendGameAfterRemoteJoin(game, connection);
  SendWho(connection);
}

void Server::JoinGame(Connection& connection, const Message& message, const FieldMap& request) {
  const std::string& command = message.command;
  const std::string ident = FieldOr(request, "IDENT", "");
  const std::string wanted = FieldOr(request, "NAME", FieldOr(request, "USER", ""));
  auto matches = [&](std::uint32_t id, const std::string& name, const std::string& host) {
    if (!ident.empty()) return ident == std::to_string(id);
    return !wanted.empty() && (wanted == name || wanted == host);
  };

  for (auto& [id, game] : games) {
    if (!matches(id, game.name, game.host)) continue;
    if (IsLocked(game.sysFlags) && connection.gameId != id) {
      Log("lobby: gjoi - game " + std::to_string(id) + " is locked (race in progress)");
      Send(connection, Encode(command, FieldMap{}, "gjnf"));
      return;
    }
    // A maximum size that is no 32-bit number makes the room not joinable, as for "gqwk".
    const std::optional<std::int32_t> maxSize = ReadSigned32(game.maxSize);
    if (connection.gameId != id &&
        (!maxSize || static_cast<std::int64_t>(game.players.size()) >= *maxSize)) {
      Log("lobby: gjoi - game " + std::to_string(id) + " is full");
      Send(connection, Encode(command, FieldMap{}, "gjnf"));
      return;
    }
    EnterGame(connection, game, command, request);
    return;
  }
  for (const auto& [id, remote] : remoteGames) {
    if (!matches(id, ValueOf(remote.record, "NAME"), ValueOf(remote.record, "HOST"))) continue;
    if (JoinRemoteGame(connection, message, request, id, remote)) return;
    break;
  }
  Log("lobby: gjoi - no such game");
  Send(connection, Encode(command, FieldMap{}, "gjnf"));
}

void Server::QuickJoin(Connection& connection, const Message& message, const FieldMap& request) {
  const std::string& command = message.command;
  const std::string gs1 = FieldOr(request, "GS1", "");
  for (auto& [id, game] : games) {
    if (connection.gameId == id || IsLocked(game.sysFlags) || !MatchesGs1(gs1, game.sysFlags))
      continue;
    // A maximum size that is no 32-bit number makes the room not joinable.
    const std::optional<std::int32_t> maxSize = ReadSigned32(game.maxSize);
    if (!maxSize || static_cast<std::int64_t>(game.players.size()) >= *maxSize) continue;
    EnterGame(connection, game, command, request);
    return;
  }
  const std::int64_t now = Now();
  for (const auto& [id, remote] : remoteGames) {
    if (now - remote.lastSeen > kFreshFor) continue;
    const std::string sysFlags = ValueOf(remote.record, "SYSFLAGS");
    if (IsLocked(sysFlags) || !MatchesGs1(gs1, sysFlags)) continue;
    if (ReadUnsigned(ValueOf(remote.record, "COUNT")) >=
        ReadUnsigned(ValueOf(remote.record, "MAXSIZE")))
      continue;
    if (JoinRemoteGame(connection, message, request, id, remote)) return;
  }
  Log("lobby: gqwk - no open game");
  Send(connection, Encode(command, FieldMap{}, "nfnd"));
}

bool Server::JoinRemoteGame(Connection& connection, const Message& message, const FieldMap& request,
                            std::uint32_t id, const RemoteGame& game) {
  const std::string server = game.server;  // the entry may go while the link is made
  Connection* link = LinkTo(server);
  if (!link) {
    Log("lobby: cannot reach the server " + server + " of game " + std::to_string(id));
    return false;
  }
  DropRemote(connection, true);
  LeaveGame(connection);
  connection.hostLink = link->socket;
  connection.remoteGameId = id;
  connection.pendingJoin = link->connecting ? message.command : std::string();
  connection.userParams = FieldOr(request, "USERPARAMS", connection.userParams);
  const FieldMap fields{{"U", std::to_string(connection.number)},
                        {"NAME", connection.persona},
                        {"ADDR", AdvertisedAddress(connection)},
                        {"MADDR", connection.maddr},
                        {"XUID", connection.xuid},
                        {"PEER", connection.peerAddress},
                        {"USERPARAMS", connection.userParams},
                        {"D", HexText(Encode(message.command, message.payload, message.code))}};
  Log("lobby: " + Printable(connection.persona) + " joins game " + std::to_string(id) +
      " on the server " + server);
  Send(*link, Encode("xjoi", fields, kZeroCode));
  return true;
}

void Server::LeaveOrDelete(Connection& connection, const std::string& command) {
  Reply(connection, command, {});
  const auto it = games.find(connection.gameId);
  if (command == "gdel" && it != games.end() && it->second.host == connection.persona) {
    Game& game = it->second;
    const std::vector<std::int64_t> members = game.players;
    for (const std::int64_t socket : members) {
      Connection* member = ConnectionFor(socket);
      if (!member || member == &connection) continue;
      member->gameId = 0;
      SendEmptyGame(*member);
      SendWho(*member);
    }
    Log("lobby: game " + std::to_string(game.id) + " deleted by its host");
    game.players = {connection.socket};
  }
  LeaveGame(connection);
  SendEmptyGame(connection);
  SendWho(connection);
}

void Server::ChangeGame(Connection& connection, const std::string& command,
                        const FieldMap& request) {
  const auto it = games.find(connection.gameId);
  if (it == games.end()) {
    Reply(connection, command, {});
    return;
  }
  Game& game = it->second;
  if (game.players.empty() || game.players.front() != connection.socket) {
    connection.userParams = FieldOr(request, "USERPARAMS", connection.userParams);
    Reply(connection, command, GameRecord(game, connection));
    SendGameToPlayers(game);
    return;
  }
  const std::string kick = FieldOr(request, "KICK", "");
  if (!kick.empty()) {
    Connection* kicked = nullptr;
    for (const std::int64_t socket : game.players) {
      Connection* member = ConnectionFor(socket);
      if (member && member != &connection && member->persona == kick) {
        kicked = member;
        break;
      }
    }
    if (kicked) {
      const FieldMap notice{{"N", connection.persona}, {"T", kicked->persona}, {"F", "2"}};
      Log("lobby: kick " + Printable(kicked->persona) + " out of game " + std::to_string(game.id));
      Send(*kicked, Encode("+msg", notice, kZeroCode));
      LeaveGame(*kicked);
      SendEmptyGame(*kicked);
      SendWho(*kicked);
    } else {
      Log("lobby: kick " + Printable(kick) + " - not in the game");
    }
    Reply(connection, command, GameRecord(game, connection));
    return;
  }
  game.name = FieldOr(request, "NAME", game.name);
  game.params = FieldOr(request, "PARAMS", game.params);
  game.custFlags = FieldOr(request, "CUSTFLAGS", game.custFlags);
  game.sysFlags = FieldOr(request, "SYSFLAGS", game.sysFlags);
  game.minSize = FieldOr(request, "MINSIZE", game.minSize);
  game.maxSize = FieldOr(request, "MAXSIZE", game.maxSize);
  game.session = FieldOr(request, "SESS", game.session);
  connection.userParams = FieldOr(request, "USERPARAMS", connection.userParams);
  Reply(connection, command, GameRecord(game, connection));
  SendGameToPlayers(game);
}

void Server::StartGame(Connection& connection, const std::string& command) {
  const auto it = games.find(connection.gameId);
  if (it == games.end()) {
    Reply(connection, command, {});
    return;
  }
  const Game& game = it->second;
  Reply(connection, command, GameRecord(game, connection));
  for (const std::int64_t socket : game.players) {
    Connection* member = ConnectionFor(socket);
    if (!member) continue;
    const FieldMap record = GameRecord(game, *member);
    if (Logging())
      Log("lobby -> +ses to " + Printable(member->persona) + " " + Printable(FormatFields(record)));
    Send(*member, Encode("+ses", record, kZeroCode));
  }
}

void Server::SearchGames(Connection& connection, const std::string& command,
                         const FieldMap& request) {
  const std::uint64_t sysMask = ReadUnsigned(FieldOr(request, "SYSMASK", "0"));
  const std::uint64_t sysFlags = ReadUnsigned(FieldOr(request, "SYSFLAGS", "0"));
  const std::uint64_t custMask = ReadUnsigned(FieldOr(request, "CUSTMASK", "0"));
  const std::uint64_t custFlags = ReadUnsigned(FieldOr(request, "CUSTFLAGS", "0"));
  auto matches = [&](std::string_view roomSys, std::string_view roomCust) {
    return (sysMask & (sysFlags ^ ReadUnsigned(roomSys))) == 0 &&
           (custMask & (custFlags ^ ReadUnsigned(roomCust))) == 0;
  };
  std::vector<FieldMap> results;
  for (const auto& [id, game] : games)
    if (matches(game.sysFlags, game.custFlags)) results.push_back(GameRecord(game, connection));
  const std::int64_t now = Now();
  for (const auto& [id, remote] : remoteGames) {
    if (now - remote.lastSeen > kFreshFor) continue;
    if (!matches(ValueOf(remote.record, "SYSFLAGS"), ValueOf(remote.record, "CUSTFLAGS"))) continue;
    if (ReadUnsigned(ValueOf(remote.record, "COUNT")) >=
        ReadUnsigned(ValueOf(remote.record, "MAXSIZE")))
      continue;
    FieldMap record = remote.record;
    record["SELF"] = connection.persona;
    results.push_back(std::move(record));
  }
  Reply(connection, command, {{"COUNT", std::to_string(results.size())}});
  for (const FieldMap& result : results) {
    if (Logging()) Log("lobby -> +gam " + Printable(FormatFields(result)));
    Send(connection, Encode("+gam", result, kZeroCode));
  }
}

void Server::Chat(Connection& connection, const std::string& command, const FieldMap& request) {
  Reply(connection, command, {});
  const auto it = games.find(connection.gameId);
  if (it == games.end()) return;
  const FieldMap fields{{"N", connection.persona},
                        {"T", FieldOr(request, "TEXT", "")},
                        {"F", FieldOr(request, "ATTR", "0")}};
  const std::string priv = FieldOr(request, "PRIV", "");
  for (const std::int64_t socket : it->second.players) {
    Connection* member = ConnectionFor(socket);
    if (!member || member == &connection || (!priv.empty() && member->persona != priv)) continue;
    if (Logging())
      Log("lobby -> +msg to " + Printable(member->persona) + " " + Printable(FormatFields(fields)));
    Send(*member, Encode("+msg", fields, kZeroCode));
  }
}

}  // namespace vexalobby
