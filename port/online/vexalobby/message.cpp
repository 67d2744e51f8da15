#include "vexalobby/message.h"

#include <algorithm>

namespace vexalobby {

namespace {

void PutFour(Bytes& out, std::size_t at, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 4);
  for (std::size_t i = 0; i < n; ++i) out[at + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

Bytes Encode(std::string_view command, std::string_view payload, std::string_view code) {
  Bytes out(kHeaderSize + payload.size(), 0);
  PutFour(out, 0, command);
  PutFour(out, 4, code);
  const auto size = static_cast<std::uint32_t>(out.size());
  out[8] = static_cast<std::uint8_t>(size >> 24);
  out[9] = static_cast<std::uint8_t>(size >> 16);
  out[10] = static_cast<std::uint8_t>(size >> 8);
  out[11] = static_cast<std::uint8_t>(size);
  std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
  return out;
}

Bytes Encode(std::string_view command, const FieldMap& fields, std::string_view code) {
  return Encode(command, FormatFields(fields), code);
}

std::uint32_t FrameLength(const Bytes& buffer) {
  return (std::uint32_t{buffer[8]} << 24) | (std::uint32_t{buffer[9]} << 16) |
         (std::uint32_t{buffer[10]} << 8) | std::uint32_t{buffer[11]};
}

bool TakeMessage(Bytes& buffer, Message& message) {
  std::size_t offset = 0;
  if (!TakeMessage(buffer, offset, message)) return false;
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

bool TakeMessage(const Bytes& buffer, std::size_t& offset, Message& message) {
  if (buffer.size() < offset + kHeaderSize) return false;
  const std::uint8_t* at = buffer.data() + offset;
  const std::uint32_t length = (std::uint32_t{at[8]} << 24) | (std::uint32_t{at[9]} << 16) |
                               (std::uint32_t{at[10]} << 8) | std::uint32_t{at[11]};
  if (length > buffer.size() - offset) return false;
  const std::size_t n = std::max<std::size_t>(length, kHeaderSize);
  const char* bytes = reinterpret_cast<const char*>(at);
  message.command.assign(bytes, 4);
  message.code.assign(bytes + 4, 4);
  message.payload.assign(bytes + kHeaderSize, n - kHeaderSize);
  offset += n;
  return true;
}

FieldMap ParseFields(std::string_view text) {
  FieldMap fields;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t feed = text.find('\n', pos);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(pos, end - pos);
    pos = feed == std::string_view::npos ? text.size() : feed + 1;
    while (!line.empty() && (line.back() == '\0' || line.back() == '\r')) line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    fields[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return fields;
}

std::string FormatFields(const FieldMap& fields) {
  std::string text;
  for (const auto& [key, value] : fields) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  }
  text += '\0';
  return text;
}

std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n') {
      out += '|';
    } else if (b < 0x20 || b > 0x7E) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vexalobby
