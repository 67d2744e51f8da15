// Where the lobby meets the services that run beside it: links to other lobby servers on the
// LAN and the clip store. This server opens no beacon socket, no links and no clip store yet;
// these are the points the lobby commands and the poll loop call, each doing what it does
// while no link and no clip store exist. A socket opened here joins the poll loop through
// poller->Add and leaves it through Close.
#include "vexalobby/server.h"

namespace vexalobby {

namespace {
constexpr std::int64_t kForgetAfter = 4'000'000'000;  // nanoseconds without a beacon
}  // namespace

bool Server::OpenBeacon() { return false; }

void Server::Announce() {
  const std::int64_t now = Now();
  std::erase_if(remoteGames, [&](const auto& entry) { return now - entry.second.lastSeen > kForgetAfter; });
}

Server::Connection* Server::LinkTo(const std::string& address) { return nullptr; }

void Server::HandlePeer(Connection& link, const Message& message) {}

void Server::OnLinkClosed(std::int64_t link) {
  std::erase_if(links, [&](const auto& entry) { return entry.second == link; });
}

void Server::DropRemote(Connection& connection, bool notify) {
  if (notify) {
    if (Connection* link = ConnectionFor(connection.hostLink))
      Send(*link, Encode("xlea", FieldMap{{"U", std::to_string(connection.number)}}, kZeroCode));
  }
  connection.hostLink = -1;
  connection.remoteGameId = 0;
}

void Server::ForwardToHost(Connection& connection, const Message& message) {
  Connection* link = ConnectionFor(connection.hostLink);
  if (!link) {
    connection.hostLink = -1;
    connection.remoteGameId = 0;
    return;
  }
  const std::string frame = HexText(Encode(message.command, message.payload, message.code));
  Send(*link, Encode("xfwd", FieldMap{{"U", std::to_string(connection.number)}, {"D", frame}},
                     kZeroCode));
}

void Server::SendGameAfterRemoteJoin(const Game& game, Connection& joiner) {
  if (joiner.role != Role::Remote) {
    SendGameToPlayers(game);
    return;
  }
  Send(joiner, Encode("+mgm", GameRecord(game, joiner), kZeroCode));
  heldGames.push_back({Now() + 250'000'000, game.id});
}

std::vector<ChartClip> Server::ChartClips() const { return {}; }

}  // namespace vexalobby
