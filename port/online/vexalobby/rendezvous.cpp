// NAT rendezvous: clients behind home routers tell the server, over UDP on the directory port
// number, which game port they use; the server notes the public address and port each
// datagram came from, and when one client asks for another it tells both the other's public
// address and port, so that the two can reach each other.
#include <unistd.h>

#include <cerrno>

#include "vexalobby/datagrams.h"
#include "vexalobby/poller.h"
#include "vexalobby/server.h"
#include "vexalobby/sockets.h"

namespace vexalobby {

namespace {

constexpr std::int64_t kNatForgetAfter = 90'000'000'000;  // nanoseconds without a datagram
// Datagrams read in one pass; the rest wait in the socket for the next.
constexpr int kDatagramsPerPass = 256;

std::uint64_t NatKey(std::uint32_t address, std::uint16_t ownPort) {
  return (std::uint64_t{ntohl(address)} << 16) | ownPort;
}

}  // namespace

bool Server::OpenRendezvous() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  CloseOnExec(fd);
  sockaddr_in address{};
  if (!SocketAddress(options.listenAddress, options.directoryPort, address) ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  MakeNonBlocking(fd);
  rendezvousSocket = fd;
  return true;
}

void Server::ReceiveRendezvous() {
  const std::int64_t now = Now();
  // Expire from the oldest end, before new entries need the room: a call looks at the
  // entries due, not at the whole table.
  while (!natExpiry.empty() && now - natExpiry.front().first > kNatForgetAfter) {
    const std::uint64_t key = natExpiry.front().second;
    natExpiry.pop_front();
    const auto it = natTable.find(key);
    if (it == natTable.end()) continue;
    if (now - it->second.lastSeen <= kNatForgetAfter) {
      natExpiry.emplace_back(it->second.lastSeen, key);
      continue;
    }
    const auto source = natPerSource.find(it->second.source);
    if (source != natPerSource.end() && --source->second == 0) natPerSource.erase(source);
    natTable.erase(it);
  }
  if (natTable.empty()) std::deque<std::pair<std::int64_t, std::uint64_t>>().swap(natExpiry);
  char buffer[256];
  const int fd = static_cast<int>(rendezvousSocket);
  for (int read = 0; read < kDatagramsPerPass; ++read) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer, 255, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    const std::optional<NatDatagram> nat =
        ParseNatDatagram(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (!nat) continue;

    const std::uint64_t key = NatKey(from.sin_addr.s_addr, nat->ownPort);
    auto entry = natTable.find(key);
    const bool created = entry == natTable.end();
    if (created) {
      // A full table, or a source that holds its share, registers nothing more.
      std::size_t& held = natPerSource[from.sin_addr.s_addr];
      if (natTable.size() >= options.maxNatEntries || held >= options.maxNatEntriesPerSource) {
        if (held == 0) natPerSource.erase(from.sin_addr.s_addr);
        continue;
      }
      ++held;
      entry = natTable.emplace(key, NatEntry{}).first;
      natExpiry.emplace_back(now, key);
    }
    NatEntry& mine = entry->second;
    if (created || mine.address != from.sin_addr.s_addr || mine.port != from.sin_port)
      Log("vexalobby: NAT - " + Dotted(from) + " port " + std::to_string(nat->ownPort) +
          " is mapped to port " + std::to_string(ntohs(from.sin_port)));
    if (created) mine.source = from.sin_addr.s_addr;
    mine.address = from.sin_addr.s_addr;
    mine.port = from.sin_port;
    mine.lastSeen = now;

    if (!nat->request) continue;
    const auto wanted = natTable.find(NatKey(nat->wantedAddress, nat->wantedPort));
    if (wanted == natTable.end()) continue;
    const NatEntry& other = wanted->second;
    const std::string answer =
        std::string(kNatPrefix) + "ANS " + nat->address + " " + std::to_string(nat->wantedPort) +
        " " + Dotted(in_addr{other.address}) + " " + std::to_string(ntohs(other.port));
    const std::string meet = std::string(kNatPrefix) + "MEET " + Dotted(from) + " " +
                             std::to_string(nat->ownPort) + " " + Dotted(from) + " " +
                             std::to_string(ntohs(from.sin_port));
    ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from),
             sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = other.address;
    to.sin_port = other.port;
    ::sendto(fd, meet.data(), meet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
}

}  // namespace vexalobby
