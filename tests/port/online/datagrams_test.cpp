// Reading the beacon and rendezvous datagrams, and the hex codec between servers.
#include "vexalobby/datagrams.h"

#include <gtest/gtest.h>

#include "vexalobby/lobby_rules.h"

namespace vexalobby {
namespace {

using namespace std::string_literals;

TEST(BeaconDatagram, ReadsTheThreeWordsOrNothing) {
  struct Case {
    std::string datagram;
    bool read;
    std::string server;
    std::uint64_t id;
    std::string hex;
  };
  const Case cases[] = {
      {"MORVANE-GAME 1 192.168.1.7 65537 4e414d45", true, "192.168.1.7", 65537, "4e414d45"},
      {"MORVANE-GAME 1 \t192.168.1.7\n  7   ab", true, "192.168.1.7", 7, "ab"},
      // The id is read as a whole; its low 32 bits are the caller's business.
      {"MORVANE-GAME 1 s 4294967297 ab", true, "s", 4294967297u, "ab"},
      {"MORVANE-GAME 1 s 99999999999999999999999 ab", true, "s", UINT64_MAX, "ab"},
      // A word stops after its longest length; the rest starts the next word.
      {"MORVANE-GAME 1 " + std::string(63, 'a') + "5 6", true, std::string(63, 'a'), 5, "6"},
      {"MORVANE-GAME 1 s 1 " + std::string(2100, 'f'), true, "s", 1, std::string(1999, 'f')},
      {"MORVANE-GAME 1 x", false, "", 0, ""},
      {"MORVANE-GAME 1 ", false, "", 0, ""},
      {"MORVANE-GAME 1 s 1", false, "", 0, ""},
      {"MORVANE-GAME 1 s one ab", false, "", 0, ""},
      {"MORVANE-GAME 1 s \0 1 ab"s, false, "", 0, ""},
      {"morvane-game 1 s 1 ab", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<Beacon> beacon = ParseBeacon(c.datagram);
    ASSERT_EQ(beacon.has_value(), c.read) << c.datagram.substr(0, 60);
    if (!beacon) continue;
    EXPECT_EQ(beacon->server, c.server);
    EXPECT_EQ(beacon->id, c.id);
    EXPECT_EQ(beacon->recordHex, c.hex);
  }
}

TEST(BeaconDatagram, FormatReadsBack) {
  const FieldMap record{{"IDENT", "65537"}, {"NAME", "Race night"}, {"COUNT", "3"}};
  const std::string datagram = FormatBeacon("10.0.0.4", 65537, record);
  EXPECT_TRUE(datagram.starts_with("MORVANE-GAME 1 10.0.0.4 65537 "));
  const std::optional<Beacon> beacon = ParseBeacon(datagram);
  ASSERT_TRUE(beacon);
  const Bytes text = Unhex(beacon->recordHex);
  EXPECT_EQ(std::string(text.begin(), text.end()), FormatFields(record));
}

TEST(Unhex, PairsOfCharactersGiveBytes) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {}},
      {"00ff7F", {0x00, 0xFF, 0x7F}},
      {"AbC", {0xAB}},
      {"zz1g", {0x00, 0x10}},  // other characters count as 0
  };
  for (const Case& c : cases) EXPECT_EQ(Unhex(c.text), c.bytes) << c.text;
  const Bytes all = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
  }();
  EXPECT_EQ(Unhex(HexText(all)), all);
}

TEST(NatDatagram, RegistrationsAndRequests) {
  struct Case {
    std::string datagram;
    bool read;
    std::string verb;
    std::uint16_t ownPort;
    bool request;
    std::string address;
    std::uint16_t wantedPort;
  };
  const Case cases[] = {
      {"XNAT1 REG 3658", true, "REG", 3658, false, "", 0},
      {"XNAT1 ASK 3658 1.2.3.4 3659", true, "ASK", 3658, true, "1.2.3.4", 3659},
      {"XNAT1 HELLO 1", true, "HELLO", 1, false, "", 0},
      {"XNAT1 X 65535", true, "X", 65535, false, "", 0},
      // A request that does not read is still a registration.
      {"XNAT1 ASK 3658 1.2.3.4", true, "ASK", 3658, false, "", 0},
      {"XNAT1 ASK 3658 1.2.3.4 0", true, "ASK", 3658, false, "", 0},
      {"XNAT1 ASK 3658 1.2.3.4 65536", true, "ASK", 3658, false, "", 0},
      {"XNAT1 ASK 3658 1.2.3 3659", true, "ASK", 3658, false, "", 0},
      {"XNAT1 ask 3658 1.2.3.4 3659", true, "ask", 3658, false, "", 0},
      {"XNAT1 ASKING 3658 1.2.3.4 3659", true, "ASKING", 3658, false, "", 0},
      // No own port from 1 to 65535: ignored altogether.
      {"XNAT1 REG 0", false, "", 0, false, "", 0},
      {"XNAT1 REG 65536", false, "", 0, false, "", 0},
      {"XNAT1 REG 4294967297", false, "", 0, false, "", 0},
      {"XNAT1 REG -1", false, "", 0, false, "", 0},
      {"XNAT1 REG", false, "", 0, false, "", 0},
      {"XNAT1 REGISTER 3658", false, "", 0, false, "", 0},  // the verb's eighth letter is no port
      {"XNAT1 ", false, "", 0, false, "", 0},
      {"XNAT1", false, "", 0, false, "", 0},
      {"XNAT2 REG 3658", false, "", 0, false, "", 0},
  };
  for (const Case& c : cases) {
    const std::optional<NatDatagram> nat = ParseNatDatagram(c.datagram);
    ASSERT_EQ(nat.has_value(), c.read) << c.datagram;
    if (!nat) continue;
    EXPECT_EQ(nat->verb, c.verb) << c.datagram;
    EXPECT_EQ(nat->ownPort, c.ownPort) << c.datagram;
    EXPECT_EQ(nat->request, c.request) << c.datagram;
    if (c.request) {
      EXPECT_EQ(nat->address, c.address);
      EXPECT_EQ(nat->wantedPort, c.wantedPort);
    }
  }
}

}  // namespace
}  // namespace vexalobby
