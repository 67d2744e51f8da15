#include "port/online/online_start.h"

#include <mutex>

#include "rex/cvar.h"
#include "rex/logging.h"

REXCVAR_DECLARE(bool, online);
REXCVAR_DECLARE(std::string, lobby_server);

namespace morvane::online {

void StartLobbyNetwork() {
  if (!REXCVAR_GET(online) || !REXCVAR_GET(lobby_server).empty()) return;
  static std::once_flag once;
  std::call_once(once, [] {
    // The in-process lobby is not part of the game program yet.
    rex::GetLogger("core")->warn("--online: this copy cannot host a lobby yet; set --lobby_server to play online");
  });
}

}  // namespace morvane::online
