// The game record every member of a room receives, built for each receiver because the
// addresses a member must use depend on where it sits, and the "+who" self description.
#include "vexalobby/server.h"

namespace vexalobby {

FieldMap Server::GameRecord(const Game& game, const Connection& viewer) const {
  FieldMap record{{"IDENT", std::to_string(game.id)},
                  {"NAME", game.name},
                  {"HOST", game.host},
                  {"SELF", viewer.persona},
                  {"PARAMS", game.params},
                  {"PLATPARAMS", ""},
                  {"ROOM", game.room},
                  {"CUSTFLAGS", game.custFlags},
                  {"SYSFLAGS", game.sysFlags},
                  {"PRIV", "0"},
                  {"MINSIZE", game.minSize},
                  {"MAXSIZE", game.maxSize},
                  {"SEED", std::to_string(game.seed)},
                  {"WHEN", std::string(kFixedDate)},
                  {"AUTH", ""},
                  {"NUMPART", "0"}};
  if (!game.session.empty()) record["SESS"] = game.session;
  std::size_t i = 0;
  for (const std::int64_t socket : game.players) {
    const auto it = connections.find(socket);
    if (it == connections.end()) continue;
    const Connection& member = *it->second;
    const std::string n = std::to_string(i++);
    const MemberAddress address =
        ChooseMemberAddress(member.role == Role::Lobby, member.peerAddress,
                            AdvertisedAddress(member), viewer.peerAddress);
    record["OPID" + n] = std::to_string(OpponentId(member.persona));
    record["OPPO" + n] = member.persona;
    record["ADDR" + n] = address.address;
    record["LADDR" + n] = address.address;
    if (address.xlAddress) record["XLADDR" + n] = *address.xlAddress;
    record["MADDR" + n] = member.maddr;
    record["OPPART" + n] = "0";
    record["OPPARAM" + n] = member.userParams;
    record["OPFLAG" + n] = "0";
    record["PRES" + n] = "0";
  }
  record["COUNT"] = std::to_string(i);
  return record;
}

void Server::SendGameToPlayers(const Game& game) {
  for (const std::int64_t socket : game.players) {
    Connection* member = ConnectionFor(socket);
    if (!member) continue;
    const FieldMap record = GameRecord(game, *member);
    if (Logging())
      Log("lobby -> +mgm to " + Printable(member->persona) + " " + Printable(FormatFields(record)));
    Send(*member, Encode("+mgm", record, kZeroCode));
  }
}

void Server::SendWho(Connection& connection) {
  const std::string address = AdvertisedAddress(connection);
  const FieldMap fields{{"I", std::to_string(connection.number)},
                        {"N", connection.persona},
                        {"M", connection.persona},
                        {"F", "0"},
                        {"A", address},
                        {"LA", address},
                        {"P", "0"},
                        {"S", ""},
                        {"X", connection.xuid},
                        {"MA", connection.maddr},
                        {"G", std::to_string(connection.gameId)},
                        {"AT", ""},
                        {"CL", "0"},
                        {"LV", "0"},
                        {"MD", "0"},
                        {"HW", "0"},
                        {"RP", "0"}};
  if (Logging()) Log("lobby -> +who " + Printable(FormatFields(fields)));
  Send(connection, Encode("+who", fields, kZeroCode));
}

}  // namespace vexalobby
