#include "rex/kernel/xam_network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>

#include "rex/cvar.h"
#include "rex/logging.h"

REXCVAR_DECLARE(std::string, online_address);

namespace rex::kernel::xam {

uint32_t OnlineLocalAddress() {
  const std::string& configured = REXCVAR_GET(online_address);
  if (!configured.empty()) {
    in_addr address{};
    if (inet_pton(AF_INET, configured.c_str(), &address) == 1) return address.s_addr;
    GetLogger("core")->warn("--online_address={} is not a dotted IPv4 address; ignored",
                            configured);
  }
  uint32_t found = htonl(INADDR_LOOPBACK);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* it = list; it; it = it->ifa_next) {
      if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
      if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
      found = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
      break;
    }
    freeifaddrs(list);
  }
  return found;
}

}  // namespace rex::kernel::xam
