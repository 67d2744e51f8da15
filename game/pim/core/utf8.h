// UTF-8 of runtime strings: the sequence length chosen by a lead byte, the encoded length of a
// code point, and decoding and encoding of one character. Continuation bytes are not checked;
// any lead byte from 0xF0 up, and a stray continuation byte, starts a 4-byte sequence.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace pim::utf8 {

inline uint32_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

inline uint32_t EncodedLength(uint32_t c) {
  if (static_cast<int32_t>(c) < 128) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

// The code point at `p`; `length` receives the bytes it takes.
inline uint32_t Decode(const uint8_t* base, uint32_t p, uint32_t* length) {
  const uint32_t b0 = rex::LoadU8(base, p);
  const uint32_t n = SequenceLength(static_cast<uint8_t>(b0));
  if (length) *length = n;
  switch (n) {
    case 1:
      return b0;
    case 2:
      return ((b0 << 6) & 0x7FF) | (rex::LoadU8(base, p + 1) & 0x3F);
    case 3:
      return ((((b0 << 6) & 0x3FF) | (rex::LoadU8(base, p + 1) & 0x3F)) << 6) |
             (rex::LoadU8(base, p + 2) & 0x3F);
    default:
      return ((((((b0 << 6) & 0x1FF) | (rex::LoadU8(base, p + 1) & 0x3F)) << 6) |
               (rex::LoadU8(base, p + 2) & 0x3F))
              << 6) |
             (rex::LoadU8(base, p + 3) & 0x3F);
  }
}

// Writes the 1 to 4 bytes of `c` at `p` (no terminator); answers their count.
inline uint32_t Encode(uint8_t* base, uint32_t p, uint32_t c) {
  const uint32_t n = EncodedLength(c);
  switch (n) {
    case 1:
      rex::StoreU8(base, p, static_cast<uint8_t>(c));
      break;
    case 2:
      rex::StoreU8(base, p, static_cast<uint8_t>(0xC0 | (c >> 6)));
      rex::StoreU8(base, p + 1, static_cast<uint8_t>(0x80 | (c & 0x3F)));
      break;
    case 3:
      rex::StoreU8(base, p, static_cast<uint8_t>(0xE0 | (c >> 12)));
      rex::StoreU8(base, p + 1, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
      rex::StoreU8(base, p + 2, static_cast<uint8_t>(0x80 | (c & 0x3F)));
      break;
    default:
      rex::StoreU8(base, p, static_cast<uint8_t>(0xF0 | (c >> 18)));
      rex::StoreU8(base, p + 1, static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
      rex::StoreU8(base, p + 2, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
      rex::StoreU8(base, p + 3, static_cast<uint8_t>(0x80 | (c & 0x3F)));
      break;
  }
  return n;
}

}  // namespace pim::utf8
