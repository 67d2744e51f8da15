#include "vexalobby/lobby_rules.h"

#include <gtest/gtest.h>

namespace vexalobby {
namespace {

TEST(LobbyRules, NumbersReadLikeTheClientWritesThem) {
  EXPECT_EQ(ReadUnsigned("4096"), 4096u);
  EXPECT_EQ(ReadUnsigned("  12abc"), 12u);
  EXPECT_EQ(ReadUnsigned("abc"), 0u);
  EXPECT_EQ(ReadUnsigned(""), 0u);
  EXPECT_EQ(ReadUnsigned("-5"), 0u);
  EXPECT_EQ(ReadUnsigned("99999999999999999999999"), UINT64_MAX);

  EXPECT_EQ(ReadSigned32(" 4"), 4);
  EXPECT_EQ(ReadSigned32(""), 0);
  EXPECT_EQ(ReadSigned32("-3"), -3);
  EXPECT_EQ(ReadSigned32("2147483647"), 2147483647);
  EXPECT_EQ(ReadSigned32("-2147483648"), INT32_MIN);
  EXPECT_EQ(ReadSigned32("2147483648"), std::nullopt);
  EXPECT_EQ(ReadSigned32("99999999999999999999"), std::nullopt);
}

TEST(LobbyRules, FieldOrTreatsEmptyAsAbsent) {
  const FieldMap fields{{"A", "x"}, {"E", ""}};
  EXPECT_EQ(FieldOr(fields, "A", "d"), "x");
  EXPECT_EQ(FieldOr(fields, "E", "d"), "d");
  EXPECT_EQ(FieldOr(fields, "M", "d"), "d");
  EXPECT_EQ(HostPart("10.0.0.1:3658"), "10.0.0.1");
  EXPECT_EQ(HostPart("host"), "host");
}

TEST(LobbyRules, OpponentIdHashesThePersona) {
  EXPECT_EQ(OpponentId("abc"), 440920331u);
  EXPECT_EQ(OpponentId(""), 18652613u);
}

TEST(LobbyRules, RandomHexIsFreshLowerCaseHex) {
  const std::string a = RandomHex(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, RandomHex(16));
  EXPECT_EQ(HexText({0x00, 0xAB, 0x7F}), "00ab7f");
}

TEST(LobbyRules, LanAddressesForServerLinks) {
  for (const char* yes :
       {"10.1.2.3", "127.0.0.1", "172.16.0.1", "172.31.255.1", "192.168.1.23", "169.254.3.4"})
    EXPECT_TRUE(IsLanAddress(yes)) << yes;
  for (const char* no : {"172.32.0.1", "8.8.8.8", "100.64.0.1", "192.169.0.1", "", "10.1.2",
                         "10.0.0.1:31861", "host"})
    EXPECT_FALSE(IsLanAddress(no)) << no;
}

TEST(LobbyRules, MemberAddressDependsOnWhereBothSit) {
  struct Case {
    const char* what;
    bool lobby;
    const char* memberPeer;
    const char* advertised;
    const char* viewerPeer;
    const char* address;
    const char* xl;  // nullptr: no XLADDR
  };
  const Case cases[] = {
      {"LAN member", true, "192.168.1.10:5000", "192.168.1.10", "192.168.1.11:5001", "192.168.1.10",
       nullptr},
      {"public member, other viewer", true, "203.0.113.7:5000", "192.168.0.5", "198.51.100.2:6000",
       "203.0.113.7", "192.168.0.5"},
      {"public member, viewer behind the same address", true, "203.0.113.7:5000", "192.168.0.5",
       "203.0.113.7:7000", "192.168.0.5", nullptr},
      {"carrier-grade NAT range", true, "100.64.1.2:1", "10.0.0.2", "198.51.100.2:1", "10.0.0.2",
       nullptr},
      {"172.20 is private", true, "172.20.0.9:1", "172.20.0.9", "198.51.100.2:1", "172.20.0.9",
       nullptr},
      {"172.32 is public", true, "172.32.0.1:1", "10.0.0.9", "198.51.100.2:1", "172.32.0.1",
       "10.0.0.9"},
      {"player of another server", false, "203.0.113.7:5000", "192.168.0.5", "198.51.100.2:1",
       "192.168.0.5", nullptr},
      {"peer that is no address", true, "somewhere:1", "10.0.0.1", "198.51.100.2:1", "10.0.0.1",
       nullptr},
  };
  for (const Case& c : cases) {
    const MemberAddress got =
        ChooseMemberAddress(c.lobby, c.memberPeer, c.advertised, c.viewerPeer);
    EXPECT_EQ(got.address, c.address) << c.what;
    if (c.xl)
      EXPECT_EQ(got.xlAddress, std::optional<std::string>(c.xl)) << c.what;
    else
      EXPECT_FALSE(got.xlAddress) << c.what;
  }
}

TEST(LobbyRules, QuickJoinFilter) {
  EXPECT_TRUE(MatchesGs1("1", "262144"));
  EXPECT_FALSE(MatchesGs1("1", "4096"));
  EXPECT_TRUE(MatchesGs1("0", "4096"));
  EXPECT_FALSE(MatchesGs1("0", "266240"));
  EXPECT_TRUE(MatchesGs1("2", "262144"));
  EXPECT_TRUE(MatchesGs1("", "0"));
  EXPECT_TRUE(MatchesGs1("0", "junk"));
}

TEST(LobbyRules, ClipChartPagesTwentyAtATime) {
  std::vector<ChartClip> three{{"Ann", "a", 9}, {"Bob", "b", 1}, {"Cy", "c", 0}};
  Chart chart = ClipChart(three, {{"START", "1"}, {"CHAN", "7"}});
  EXPECT_EQ(chart.answer.at("RANGE"), "2");
  EXPECT_EQ(chart.answer.at("CHAN"), "7");
  EXPECT_EQ(chart.answer.at("SEQN"), "0");
  ASSERT_EQ(chart.pushes.size(), 2u);
  EXPECT_EQ(chart.pushes[0].fields,
            (FieldMap{{"R", "2"}, {"P", "1"}, {"O", "0"}, {"N", "Bob"}, {"S", "Bob"}}));
  EXPECT_EQ(chart.pushes[1].fields.at("R"), "3");
  EXPECT_EQ(chart.pushes[1].fields.at("P"), "1");  // no downloads still shows 1
  EXPECT_EQ(chart.pushes[1].clipName, "c");

  EXPECT_EQ(ClipChart(three, {{"START", "5"}}).answer.at("RANGE"), "0");
  EXPECT_TRUE(ClipChart(three, {{"START", "5"}}).pushes.empty());
  EXPECT_EQ(ClipChart(std::vector<ChartClip>(30), {}).pushes.size(), 20u);
  EXPECT_EQ(ClipChart({}, {{"START", "junk"}}).answer.at("RANGE"), "0");
}

}  // namespace
}  // namespace vexalobby
