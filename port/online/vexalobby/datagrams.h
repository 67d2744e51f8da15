// The two plain-text UDP datagrams the server reads: the beacons in which lobby servers on one
// LAN announce their games, and the NAT rendezvous requests of game clients. Parsing keeps no
// state and reports nothing: a datagram that does not read gives nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexalobby/message.h"

namespace vexalobby {

inline constexpr std::string_view kBeaconPrefix = "MORVANE-GAME 1 ";
inline constexpr std::string_view kNatPrefix = "XNAT1 ";

// "MORVANE-GAME 1 <server> <id> <record in hex>"; the words read as scanf would read them with
// "%63s %lu %1999s" (words end at white space and at the first zero byte).
struct Beacon {
  std::string server;  // at most 63 characters
  std::uint64_t id = 0;
  std::string recordHex;  // at most 1999 characters
};
std::optional<Beacon> ParseBeacon(std::string_view datagram);
// The datagram announcing a game: record is written as FormatFields text, closing zero included.
std::string FormatBeacon(std::string_view server, std::uint32_t id, const FieldMap& record);

// "XNAT1 <verb> <own port> [<address> <port>]", words read as with "%7s %u %15s %u".
struct NatDatagram {
  std::string verb;           // at most 7 characters
  std::uint16_t ownPort = 0;  // 1..65535
  // Set for a request: verb "ASK", a dotted IPv4 address and a port from 1 to 65535.
  bool request = false;
  std::string address;              // the address word as written
  std::uint32_t wantedAddress = 0;  // network byte order
  std::uint16_t wantedPort = 0;
};
// nullopt unless the prefix, the verb and a valid own port are there.
std::optional<NatDatagram> ParseNatDatagram(std::string_view datagram);

// Hexadecimal text to bytes, two characters a byte, high half first; digits and a to f in either
// case give their values, any other character counts as 0 (nothing is rejected); an odd last
// character is ignored.
Bytes Unhex(std::string_view text);

}  // namespace vexalobby
