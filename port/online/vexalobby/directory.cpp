// The directory port: tells a client the lobby's address and port, a session number and a
// random mask.
#include "vexalobby/server.h"

namespace vexalobby {

void Server::HandleDirectory(Connection& connection, const Message& message) {
  if (message.command == "@tic") return;
  if (message.command == "@dir") {
    FieldMap fields;
    fields["ADDR"] =
        options.publicAddress.empty() ? connection.localAddress : options.publicAddress;
    fields["PORT"] = std::to_string(options.lobbyPort);
    fields["SESS"] = std::to_string(nextSession++);
    fields["MASK"] = RandomHex(16);
    const std::string text = FormatFields(fields);
    if (Logging()) Log("directory -> @dir " + Printable(text));
    Send(connection, Encode("@dir", text, kZeroCode));
    return;
  }
  Log("directory: " + Printable(message.command) + " not handled yet; answered empty");
  Send(connection, Encode(message.command, std::string_view("\0", 1), kZeroCode));
}

}  // namespace vexalobby
