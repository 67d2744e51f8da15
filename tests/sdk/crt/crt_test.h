// A guest fixture for the C runtime's text routines: texts and junk-filled buffers in guest
// memory, texts read back, and texts that run into the end of guest memory without a terminator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/guest_fixture.h"

namespace morvane::test {

class CrtTest : public GuestTest {
 protected:
  static constexpr uint8_t kJunk = 0xDB;

  // A buffer of `size` junk bytes, followed by more junk.
  uint32_t Buffer(uint32_t size) {
    const uint32_t a = Alloc(size + 16);
    for (uint32_t i = 0; i < size + 16; ++i) PlaceU8(a + i, kJunk);
    return a;
  }
  // The bytes of `text` and a terminator, with junk behind them.
  uint32_t Text(std::string_view text) {
    const uint32_t a = Buffer(static_cast<uint32_t>(text.size()) + 1);
    PlaceBytes(a, text.data(), text.size());
    PlaceU8(a + static_cast<uint32_t>(text.size()), 0);
    return a;
  }
  // The units of `text` (big-endian) and a zero unit, with junk behind them.
  uint32_t Wide(std::u16string_view text) {
    const uint32_t a = Buffer(2 * static_cast<uint32_t>(text.size()) + 2);
    for (size_t i = 0; i < text.size(); ++i) PlaceU16(a + 2 * static_cast<uint32_t>(i), text[i]);
    PlaceU16(a + 2 * static_cast<uint32_t>(text.size()), 0);
    return a;
  }
  // The bytes of `text` placed so that its last byte is the last byte of guest memory: no
  // terminator follows.
  uint32_t AtTop(std::string_view text) {
    const uint32_t a = static_cast<uint32_t>(0x100000000ull - text.size());
    PlaceBytes(a, text.data(), text.size());
    return a;
  }
  // The units of `text` ending at the end of guest memory, likewise.
  uint32_t WideAtTop(std::u16string_view text) {
    const uint32_t a = static_cast<uint32_t>(0x100000000ull - 2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) PlaceU16(a + 2 * static_cast<uint32_t>(i), text[i]);
    return a;
  }
  // The text at `a` up to its terminator (at most `limit` bytes).
  std::string Read(uint32_t a, uint32_t limit = 4096) const {
    std::string out;
    for (uint32_t i = 0; i < limit && U8(a + i) != 0; ++i) out += static_cast<char>(U8(a + i));
    return out;
  }
  // `n` bytes at `a`, terminators and junk included.
  std::string Bytes(uint32_t a, uint32_t n) const {
    std::string out;
    for (uint32_t i = 0; i < n; ++i) out += static_cast<char>(U8(a + i));
    return out;
  }
};

// The sign of a comparison result: -1, 0 or 1.
inline int Sign(int64_t v) { return (v > 0) - (v < 0); }

}  // namespace morvane::test
