// Lobby frames and their KEY=VALUE payloads.
//
// A frame is a 12-byte header (four bytes of command, four bytes of code, the frame's total
// length as a big-endian 32-bit number) followed by the payload. The payload of every lobby
// command is a text of "KEY=VALUE\n" lines in ascending byte order of the keys, closed by one
// zero byte. Keys and values are raw bytes: nothing is quoted or escaped.
//
// These functions keep no state; malformed input is skipped, never reported.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vexalobby {

// One frame as taken from a stream. command and code are always exactly four bytes (zero
// bytes included); payload is what follows the header, the closing zero byte included.
struct Message {
  std::string command;
  std::string code;
  std::string payload;
};

// Parsed payload. std::string orders its keys byte by byte as unsigned characters.
using FieldMap = std::map<std::string, std::string>;

using Bytes = std::vector<std::uint8_t>;

// The code of every frame that carries no status: four zero bytes.
inline constexpr std::string_view kZeroCode("\0\0\0\0", 4);

// Size of the frame header.
inline constexpr std::size_t kHeaderSize = 12;

// A complete frame: the first four bytes of command and of code (shorter ones padded with
// zero bytes), the length word, then the payload unchanged.
Bytes Encode(std::string_view command, std::string_view payload, std::string_view code);
// The same with FormatFields(fields) as payload.
Bytes Encode(std::string_view command, const FieldMap& fields, std::string_view code);

// Takes one complete frame from the front of buffer into message and gives true; gives false
// (changing nothing) while the frame is incomplete. A length word below 12 counts as a bare
// header.
bool TakeMessage(Bytes& buffer, Message& message);
// The same for the frame at offset, which moves past it; buffer is left as it is.
bool TakeMessage(const Bytes& buffer, std::size_t& offset, Message& message);

// The length word of the frame at the front of buffer, which must hold a header.
std::uint32_t FrameLength(const Bytes& buffer);

// KEY=VALUE lines; trailing zero bytes and carriage returns of a line are dropped, lines
// without "=" are skipped, a repeated key keeps its last value.
FieldMap ParseFields(std::string_view text);

// KEY=VALUE lines in key order, then one zero byte.
std::string FormatFields(const FieldMap& fields);

// One printable line: a line feed becomes "|", other bytes outside 0x20..0x7E become "\xHH".
std::string Printable(std::string_view bytes);

}  // namespace vexalobby
