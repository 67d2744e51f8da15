// Small stateless rules of the lobby commands: field defaults, number reading, addresses
// shown in game records, opponent ids, the quick-join filter and the clip chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexalobby/message.h"

namespace vexalobby {

// The date that stands in every date field of the lobby's answers.
inline constexpr std::string_view kFixedDate = "2006.2.10-0:00:00";

// System flag of a game whose race is in progress: no new member may join.
inline constexpr std::uint64_t kLockedFlag = 0x1000;
// System flag that quick join's GS1 filter tests.
inline constexpr std::uint64_t kGs1Flag = 0x40000;

// The value of key when present and not empty, else fallback.
std::string FieldOr(const FieldMap& fields, const std::string& key, std::string_view fallback);

// The text before the first ":", or all of it.
std::string HostPart(std::string_view address);

// Unsigned decimal: leading blanks skipped, digits up to the first other character; no
// digits gives 0; a number too large for 64 bits stops at the largest value.
std::uint64_t ReadUnsigned(std::string_view text);

// Signed decimal as quick join reads a game's maximum size: leading blanks, an optional sign,
// digits; no digits gives 0; nullopt when the number does not fit in 32 bits.
std::optional<std::int32_t> ReadSigned32(std::string_view text);

// Bytes as lower-case hexadecimal, two digits per byte.
std::string HexText(const Bytes& bytes);

// count random bytes from the system's random device as 2 * count lower-case hex digits.
std::string RandomHex(std::size_t count);

// The id under which the game knows a player: FNV-1a of the persona, top bit cleared, never
// 0 (0 and 1 both give 1).
std::uint32_t OpponentId(std::string_view persona);

// Whether a dotted IPv4 address lies in a private, loopback or link-local range (10/8,
// 127/8, 172.16/12, 192.168/16, 169.254/16). Text that is no dotted address is not.
bool IsLanAddress(std::string_view address);

// Where a viewer finds a member of its game. A member that reached the server from a public
// address other than the viewer's is shown at that address, with its own announced address
// as the extra local address; every other member at its announced address.
struct MemberAddress {
  std::string address;                   // ADDRn and LADDRn
  std::optional<std::string> xlAddress;  // XLADDRn, only for a member outside
};
MemberAddress ChooseMemberAddress(bool memberIsLobbyClient, std::string_view memberPeer,
                                  std::string_view memberAdvertised, std::string_view viewerPeer);

// Quick join's filter: GS1 "1" wants the flag set, "0" wants it clear, anything else passes.
bool MatchesGs1(std::string_view gs1, std::string_view sysFlags);

// The chart of most downloaded clips: the answer to a chart request and one push per clip.
struct ChartClip {
  std::string pers;
  std::string name;
  std::uint64_t downloads = 0;
};
struct ChartPush {
  FieldMap fields;
  std::string clipName;
};
struct Chart {
  FieldMap answer;
  std::vector<ChartPush> pushes;
};
Chart ClipChart(const std::vector<ChartClip>& clips, const FieldMap& request);

}  // namespace vexalobby
