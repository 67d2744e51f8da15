#include "vexalobby/datagrams.h"

#include <arpa/inet.h>

#include <limits>

#include "vexalobby/lobby_rules.h"

namespace vexalobby {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads words and numbers the way the scanf family does on a text that ends at its first zero
// byte: white space before a conversion is skipped, a word ends at white space or after max
// characters, a number is an optional sign and decimal digits. A number too large for 64 bits
// stands at the largest value; a negative one wraps as strtoul wraps it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  bool Word(std::size_t max, std::string& out) {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < max && !IsSpace(text_[pos_])) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool Unsigned(std::uint64_t& out) {
    SkipSpace();
    bool negative = false;
    std::size_t pos = pos_;
    if (pos < text_.size() && (text_[pos] == '+' || text_[pos] == '-'))
      negative = text_[pos++] == '-';
    if (pos >= text_.size() || text_[pos] < '0' || text_[pos] > '9') return false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    bool overflow = false;
    for (; pos < text_.size() && text_[pos] >= '0' && text_[pos] <= '9'; ++pos) {
      const auto digit = static_cast<std::uint64_t>(text_[pos] - '0');
      if (value > (kMax - digit) / 10) overflow = true;
      value = overflow ? kMax : value * 10 + digit;
    }
    pos_ = pos;
    out = overflow ? kMax : (negative ? 0 - value : value);
    return true;
  }

  // Like Unsigned, but a number written with a minus sign, or one beyond 64 bits, is out of
  // every range a caller checks: it reads as the largest value.
  bool Port(std::uint64_t& out) {
    SkipSpace();
    const bool negative = pos_ < text_.size() && text_[pos_] == '-';
    if (!Unsigned(out)) return false;
    if (negative && out != 0) out = std::numeric_limits<std::uint64_t>::max();
    return true;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsPort(std::uint64_t value) { return value >= 1 && value <= 65535; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

std::optional<Beacon> ParseBeacon(std::string_view datagram) {
  if (datagram.size() < kBeaconPrefix.size() + 1 || !datagram.starts_with(kBeaconPrefix))
    return std::nullopt;
  Scanner scan(datagram.substr(kBeaconPrefix.size()));
  Beacon beacon;
  if (!scan.Word(63, beacon.server) || !scan.Unsigned(beacon.id) ||
      !scan.Word(1999, beacon.recordHex))
    return std::nullopt;
  return beacon;
}

std::string FormatBeacon(std::string_view server, std::uint32_t id, const FieldMap& record) {
  const std::string text = FormatFields(record);
  return std::string(kBeaconPrefix) + std::string(server) + " " + std::to_string(id) + " " +
         HexText(Bytes(text.begin(), text.end()));
}

std::optional<NatDatagram> ParseNatDatagram(std::string_view datagram) {
  if (datagram.size() < kNatPrefix.size() + 1 || !datagram.starts_with(kNatPrefix))
    return std::nullopt;
  Scanner scan(datagram.substr(kNatPrefix.size()));
  NatDatagram nat;
  std::uint64_t ownPort = 0;
  if (!scan.Word(7, nat.verb) || !scan.Port(ownPort) || !IsPort(ownPort)) return std::nullopt;
  nat.ownPort = static_cast<std::uint16_t>(ownPort);
  std::uint64_t wantedPort = 0;
  if (nat.verb == "ASK" && scan.Word(15, nat.address) && scan.Port(wantedPort) &&
      IsPort(wantedPort)) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, nat.address.c_str(), &parsed) == 1) {
      nat.request = true;
      nat.wantedAddress = parsed.s_addr;
      nat.wantedPort = static_cast<std::uint16_t>(wantedPort);
    }
  }
  return nat;
}

Bytes Unhex(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>((HexValue(text[i]) << 4) | HexValue(text[i + 1])));
  return out;
}

}  // namespace vexalobby
