// Feeds arbitrary bytes to the readers of the LAN beacons and the NAT rendezvous datagrams,
// as a UDP socket would hand them over, and checks what must always hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexalobby/datagrams.h"
#include "vexalobby/lobby_rules.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  if (const auto beacon = vexalobby::ParseBeacon(datagram)) {
    Check(datagram.starts_with(vexalobby::kBeaconPrefix));
    Check(!beacon->server.empty() && beacon->server.size() <= 63);
    Check(!beacon->recordHex.empty() && beacon->recordHex.size() <= 1999);
    const vexalobby::Bytes record = vexalobby::Unhex(beacon->recordHex);
    Check(record.size() == beacon->recordHex.size() / 2);
    vexalobby::ParseFields(
        std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
  }
  if (const auto nat = vexalobby::ParseNatDatagram(datagram)) {
    Check(datagram.starts_with(vexalobby::kNatPrefix));
    Check(nat->ownPort >= 1 && !nat->verb.empty() && nat->verb.size() <= 7);
    Check(!nat->request ||
          (nat->verb == "ASK" && nat->wantedPort >= 1 && nat->address.size() <= 15));
  }
  // Hex of any bytes reads back as those bytes.
  const vexalobby::Bytes bytes(data, data + size);
  Check(vexalobby::Unhex(vexalobby::HexText(bytes)) == bytes);
  return 0;
}
