#include "vexalobby/lobby_rules.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <random>

namespace vexalobby {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to four dotted unsigned numbers; gives false unless all four are there. Text after
// the fourth number is ignored.
bool ReadFourNumbers(std::string_view text, std::uint64_t (&out)[4]) {
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    std::uint64_t value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
      value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[pos] - '0'),
                                      std::numeric_limits<std::uint32_t>::max());
      ++pos;
    }
    out[i] = value;
  }
  return true;
}

void FillRandom(unsigned char* out, std::size_t count) {
  static const int device = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  std::size_t got = 0;
  while (device >= 0 && got < count) {
    const ssize_t n = ::read(device, out + got, count - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < count) {
    std::random_device fallback;
    for (; got < count; ++got) out[got] = static_cast<unsigned char>(fallback());
  }
}

}  // namespace

std::string FieldOr(const FieldMap& fields, const std::string& key, std::string_view fallback) {
  const auto it = fields.find(key);
  if (it != fields.end() && !it->second.empty()) return it->second;
  return std::string(fallback);
}

std::string HostPart(std::string_view address) {
  return std::string(address.substr(0, address.find(':')));
}

std::uint64_t ReadUnsigned(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

std::optional<std::int32_t> ReadSigned32(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string HexText(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string RandomHex(std::size_t count) {
  Bytes bytes(count);
  FillRandom(bytes.data(), count);
  return HexText(bytes);
}

std::uint32_t OpponentId(std::string_view persona) {
  std::uint32_t hash = 2166136261u;
  for (const char c : persona) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  hash &= 0x7FFFFFFFu;
  return hash <= 1 ? 1 : hash;
}

bool IsLanAddress(std::string_view address) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, std::string(address).c_str(), &parsed) != 1) return false;
  const std::uint32_t a = ntohl(parsed.s_addr);
  const unsigned first = a >> 24;
  const unsigned second = (a >> 16) & 0xFF;
  return first == 10 || first == 127 || (first == 172 && second >= 16 && second <= 31) ||
         (first == 192 && second == 168) || (first == 169 && second == 254);
}

MemberAddress ChooseMemberAddress(bool memberIsLobbyClient, std::string_view memberPeer,
                                  std::string_view memberAdvertised, std::string_view viewerPeer) {
  const std::string seen = HostPart(memberPeer);
  bool outside = false;
  std::uint64_t n[4];
  if (memberIsLobbyClient && ReadFourNumbers(seen, n)) {
    const std::uint64_t a = n[0];
    const std::uint64_t b = n[1];
    outside = a != 0 && a != 10 && a != 127 && !(a == 172 && b >= 16 && b <= 31) &&
              !(a == 192 && b == 168) && !(a == 169 && b == 254) &&
              !(a == 100 && b >= 64 && b <= 127) && seen != HostPart(viewerPeer);
  }
  if (outside) return {seen, std::string(memberAdvertised)};
  return {std::string(memberAdvertised), std::nullopt};
}

bool MatchesGs1(std::string_view gs1, std::string_view sysFlags) {
  if (gs1 != "0" && gs1 != "1") return true;
  const bool set = (ReadUnsigned(sysFlags) & kGs1Flag) != 0;
  return gs1 == "1" ? set : !set;
}

Chart ClipChart(const std::vector<ChartClip>& clips, const FieldMap& request) {
  const std::size_t n = clips.size();
  const std::size_t first = static_cast<std::size_t>(
      std::min<std::uint64_t>(ReadUnsigned(FieldOr(request, "START", "0")), n));
  const std::size_t range = std::min<std::size_t>(n - first, 20);
  Chart chart;
  chart.answer = {{"CHAN", FieldOr(request, "CHAN", "0")},
                  {"SEQN", FieldOr(request, "SEQN", "0")},
                  {"RANGE", std::to_string(range)},
                  {"DESC", "Clips"},
                  {"CC", "1"},
                  {"CN0", "DOWNLOADS"},
                  {"CD0", "Downloads"},
                  {"CP0", ""},
                  {"CW0", "8"},
                  {"CT0", "0"}};
  for (std::size_t i = first; i < first + range; ++i) {
    const ChartClip& clip = clips[i];
    ChartPush push;
    push.fields = {{"R", std::to_string(i + 1)},
                   {"P", std::to_string(clip.downloads <= 1 ? 1 : clip.downloads)},
                   {"O", "0"},
                   {"N", clip.pers},
                   {"S", clip.pers}};
    push.clipName = clip.name;
    chart.pushes.push_back(std::move(push));
  }
  return chart;
}

}  // namespace vexalobby
