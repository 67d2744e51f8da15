// The lobby port's commands: the key exchange, news, login, accounts and personas, the clip
// charts, and the dispatch of every command a game client sends. Every login is accepted; the
// server keeps no accounts and remembers nothing beyond the connection.
#include <sys/socket.h>

#include "vexalobby/server.h"

namespace vexalobby {

namespace {

constexpr std::string_view kEmptyPayload("\0", 1);
// Stands in the e-mail field of every account.
constexpr std::string_view kPlaceholderMail = "player@skarvel.invalid";

}  // namespace

std::string Server::AdvertisedAddress(const Connection& connection) const {
  return connection.advertisedAddress.empty() ? HostPart(connection.peerAddress)
                                              : connection.advertisedAddress;
}

void Server::Reply(Connection& connection, const std::string& command, const FieldMap& fields) {
  if (Logging()) {
    FieldMap shown = fields;
    if (const auto it = shown.find("LKEY"); it != shown.end()) it->second.clear();
    Log("lobby -> " + Printable(command) + " " + Printable(FormatFields(shown)));
  }
  Send(connection, Encode(command, fields, kZeroCode));
}

void Server::HandleLobby(Connection& connection, const Message& message) {
  const std::string& command = message.command;

  // A player in a game of another server talks to that server about its game.
  if (connection.hostLink >= 0) {
    if (command == "gset" || command == "gsta" || command == "mesg") {
      ForwardToHost(connection, message);
      return;
    }
    if (command == "glea" || command == "gdel") {
      ForwardToHost(connection, message);
      connection.hostLink = -1;
      connection.remoteGameId = 0;
      return;
    }
    if (command == "gjoi" || command == "gcre" || command == "gqwk") DropRemote(connection, true);
  }

  if (command == "addr") {
    const FieldMap request = ParseFields(message.payload);
    if (const auto it = request.find("ADDR"); it != request.end() && !it->second.empty())
      connection.advertisedAddress = it->second;
    Send(connection, Encode("addr", kEmptyPayload, kZeroCode));
    return;
  }
  if (command == "skey") {
    const FieldMap fields{{"SKEY", "$" + RandomHex(16)}, {"DP", "XBL2/Skarvel-Feb2006"}};
    if (Logging()) Log("lobby -> skey " + Printable(FormatFields(fields)));
    Send(connection, Encode("skey", fields, kZeroCode));
    return;
  }
  if (command == "news") {
    const FieldMap fields{{"BUDDY_SERVER", connection.localAddress},
                          {"BUDDY_PORT", "0"},
                          {"BUDDY_URL", ""},
                          {"TOSAC_URL", ""},
                          {"NEWS_URL", ""},
                          {"NEWS_DATE", std::string(kFixedDate)}};
    const std::string name = FieldOr(ParseFields(message.payload), "NAME", "");
    const std::string code = name.empty() ? "new7" : "new" + name.substr(0, 1);
    if (Logging()) Log("lobby -> news/" + Printable(code) + " " + Printable(FormatFields(fields)));
    Send(connection, Encode("news", fields, code));
    return;
  }

  const FieldMap request = ParseFields(message.payload);
  if (command == "sele") {
    FieldMap fields = request;
    fields["MORE"] = "0";
    fields["SLOTS"] = "4";
    fields.try_emplace("STATS", "0");
    Reply(connection, command, fields);
  } else if (command == "auth" || command == "acct") {
    Login(connection, command, request);
  } else if (command == "pers") {
    ChoosePersona(connection, command, request);
  } else if (command == "cate") {
    Reply(connection, command,
          {{"CC", "1"}, {"IC", "1"}, {"VC", "1"}, {"R", "RANKED,1,ALL,1,DEFAULT,0,0"}});
  } else if (command == "onln" || command == "user") {
    FieldMap fields = request;
    fields["NAME"] = FieldOr(request, "PERS", FieldOr(request, "NAME", connection.persona));
    fields["ADDR"] = AdvertisedAddress(connection);
    Reply(connection, command, fields);
  } else if (command == "gcre") {
    CreateGame(connection, command, request);
  } else if (command == "gjoi") {
    JoinGame(connection, message, request);
  } else if (command == "gqwk") {
    QuickJoin(connection, message, request);
  } else if (command == "glea" || command == "gdel") {
    LeaveOrDelete(connection, command);
  } else if (command == "gset") {
    ChangeGame(connection, command, request);
  } else if (command == "gsta") {
    StartGame(connection, command);
  } else if (command == "gsea") {
    SearchGames(connection, command, request);
  } else if (command == "mesg") {
    Chat(connection, command, request);
  } else if (command == "sviw") {
    Reply(connection, command,
          {{"VIEW", FieldOr(request, "VIEW", "")},
           {"N", "1"},
           {"NAMES", "DOWNLOADS"},
           {"DESCS", "Downloads"},
           {"TYPES", "0"},
           {"PARAMS", "0"},
           {"SYMS", "D"}});
  } else if (command == "sdta") {
    const std::string pers = FieldOr(request, "PERS", "");
    std::uint64_t downloads = 0;
    for (const ChartClip& clip : ChartClips())
      if (clip.pers == pers) downloads += clip.downloads;
    Reply(connection, command,
          {{"SLOT", FieldOr(request, "SLOT", "0")}, {"STATS", std::to_string(downloads)}});
  } else if (command == "snap") {
    const Chart chart = ClipChart(ChartClips(), request);
    Reply(connection, command, chart.answer);
    for (const ChartPush& push : chart.pushes) {
      if (Logging())
        Log("lobby -> +snp " + Printable(FormatFields(push.fields)) + " (clip " +
            Printable(push.clipName) + ")");
      Send(connection, Encode("+snp", push.fields, kZeroCode));
    }
  } else {
    Log("lobby: " + Printable(command) + " not handled yet; answered empty");
    Send(connection, Encode(command, kEmptyPayload, kZeroCode));
  }
}

// A clip-store key for the connection's persona. A connection holds the keys of its login and
// of its persona, no older ones, and they go with the connection.
std::string Server::NewLockerKey(Connection& connection) {
  constexpr std::size_t kKeysHeld = 2;
  if (connection.lockerKeys.size() >= kKeysHeld) {
    lockerKeys.erase(connection.lockerKeys.front());
    connection.lockerKeys.erase(connection.lockerKeys.begin());
  }
  std::string key = RandomHex(16);
  lockerKeys[key] = connection.persona;
  connection.lockerKeys.push_back(key);
  return key;
}

void Server::Login(Connection& connection, const std::string& command, const FieldMap& request) {
  connection.persona =
      FieldOr(request, "GTAG", FieldOr(request, "NAME", FieldOr(request, "PERS", "Player")));
  connection.maddr = FieldOr(request, "MADDR", "");
  connection.xuid = FieldOr(request, "XUID", "");
  FieldMap fields = request;
  fields.erase("PASS");
  const std::string key = NewLockerKey(connection);
  fields["NAME"] = connection.persona;
  fields["PERSONAS"] = connection.persona;
  fields["LKEY"] = key;
  fields["TOS"] = "1";
  fields["SHARE"] = "1";
  fields["SPAM"] = "NN";
  fields["BORN"] = "19800101";
  fields["GEND"] = "M";
  fields["MAIL"] = kPlaceholderMail;
  fields["LAST"] = kFixedDate;
  fields["ADDR"] = AdvertisedAddress(connection);
  Reply(connection, command, fields);
}

void Server::ChoosePersona(Connection& connection, const std::string& command,
                           const FieldMap& request) {
  const std::string fallback = connection.persona.empty() ? "Player" : connection.persona;
  connection.persona = FieldOr(request, "PERS", FieldOr(request, "NAME", fallback));
  FieldMap fields = request;
  const std::string key = NewLockerKey(connection);
  fields["PERS"] = connection.persona;
  fields["NAME"] = connection.persona;
  fields["LKEY"] = key;
  fields["LAST"] = kFixedDate;
  fields["PLAST"] = kFixedDate;
  fields["ADDR"] = AdvertisedAddress(connection);
  Reply(connection, command, fields);
  if (connection.number == 0) connection.number = nextNumber++;

  // The same persona with the same XUID logging in again replaces its older connection.
  if (!connection.xuid.empty()) {
    for (auto& [number, other] : connections) {
      if (other.get() == &connection || other->role != Role::Lobby || other->socket < 0 ||
          other->persona != connection.persona || other->xuid != connection.xuid)
        continue;
      Log("lobby: " + Printable(connection.persona) + " logged in again from " +
          connection.peerAddress + " - its connection from " + other->peerAddress + " dropped");
      if (other->hostLink >= 0) DropRemote(*other, true);
      LeaveGame(*other);
      ::shutdown(static_cast<int>(other->socket), SHUT_RDWR);
    }
  }
  SendWho(connection);
}

}  // namespace vexalobby
