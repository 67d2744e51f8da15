// Online play at start-up.
#pragma once

namespace morvane::online {

// With --online and no --lobby_server, starts this copy's own lobby (once per process).
// Failures are logged and never stop start-up.
void StartLobbyNetwork();

}  // namespace morvane::online
