// Bounded access to texts and byte ranges in guest memory. The host mapping puts one extra page
// before guest 0xE0000000, so every bulk access is split into the pieces on either side of that
// seam; each piece is contiguous on the host.
#include "guest_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rex/memory/be.h"
#include "rex/runtime/function_dispatcher.h"

namespace sdk::crt {

namespace {

constexpr uint64_t kMemoryEnd = 0x100000000ull;
constexpr uint64_t kSeam = 0xE0000000ull;

// Length of the piece that starts at `address` and stays on one side of the seam, at most
// `size` bytes.
uint64_t PieceLength(uint64_t address, uint64_t size) {
  const uint64_t end = address < kSeam ? kSeam : kMemoryEnd;
  return std::min(size, end - address);
}

const uint8_t* Host(const uint8_t* base, uint64_t address) {
  return rex::GuestToHost(const_cast<uint8_t*>(base), static_cast<uint32_t>(address));
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

void Fault(const Routine& routine, const std::string& what) {
  throw rex::runtime::GuestFault(std::string(routine.name) + ": " + what, routine.address);
}

void CheckRange(uint32_t address, uint64_t size, const Routine& routine) {
  if (address + size > kMemoryEnd) {
    Fault(routine, "the " + std::to_string(size) + " bytes at " + Hex(address) +
                       " run past the end of guest memory");
  }
}

uint32_t TextLengthWithin(const uint8_t* base, uint32_t text, uint32_t limit,
                          const Routine& routine) {
  uint64_t address = text;
  uint64_t left = limit;
  while (left > 0) {
    if (address == kMemoryEnd) {
      Fault(routine,
            "the text at " + Hex(text) + " has no terminator before the end of guest memory");
    }
    const uint64_t piece = PieceLength(address, left);
    const void* zero = std::memchr(Host(base, address), 0, piece);
    if (zero != nullptr) {
      return static_cast<uint32_t>(address - text +
                                   (static_cast<const uint8_t*>(zero) - Host(base, address)));
    }
    address += piece;
    left -= piece;
  }
  return limit;
}

uint32_t TextLength(const uint8_t* base, uint32_t text, const Routine& routine) {
  // A text of 2^32 - 1 bytes would fill all of guest memory: no terminator can follow it.
  const uint32_t length = TextLengthWithin(base, text, 0xFFFFFFFFu, routine);
  if (length == 0xFFFFFFFFu) {
    Fault(routine,
          "the text at " + Hex(text) + " has no terminator before the end of guest memory");
  }
  return length;
}

std::string ReadTextWithin(const uint8_t* base, uint32_t text, uint32_t limit,
                           const Routine& routine) {
  const uint32_t length = TextLengthWithin(base, text, limit, routine);
  std::string out(length, '\0');
  for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<char>(rex::LoadU8(base, text + i));
  return out;
}

std::string ReadText(const uint8_t* base, uint32_t text, const Routine& routine) {
  return ReadTextWithin(base, text, TextLength(base, text, routine), routine);
}

uint8_t TextByte(const uint8_t* base, uint32_t text, uint64_t index, const Routine& routine) {
  if (text + index >= kMemoryEnd) {
    Fault(routine,
          "the text at " + Hex(text) + " has no terminator before the end of guest memory");
  }
  return rex::LoadU8(base, static_cast<uint32_t>(text + index));
}

uint16_t WideUnit(const uint8_t* base, uint32_t text, uint64_t index, const Routine& routine) {
  const uint64_t address = text + 2 * index;
  if (address + 2 > kMemoryEnd) {
    Fault(routine,
          "the wide text at " + Hex(text) + " has no terminator before the end of guest memory");
  }
  // Byte by byte: a unit may straddle the seam.
  const uint32_t a = static_cast<uint32_t>(address);
  return static_cast<uint16_t>(rex::LoadU8(base, a) << 8 | rex::LoadU8(base, a + 1));
}

uint32_t WideLength(const uint8_t* base, uint32_t text, const Routine& routine) {
  for (uint64_t i = 0;; ++i) {
    if (WideUnit(base, text, i, routine) == 0) return static_cast<uint32_t>(i);
  }
}

void WriteBytes(uint8_t* base, uint32_t dest, const void* data, uint32_t size,
                const Routine& routine) {
  CheckRange(dest, size, routine);
  const uint8_t* from = static_cast<const uint8_t*>(data);
  for (uint64_t address = dest, left = size; left > 0;) {
    const uint64_t piece = PieceLength(address, left);
    std::memcpy(const_cast<uint8_t*>(Host(base, address)), from, piece);
    from += piece;
    address += piece;
    left -= piece;
  }
}

void WriteText(uint8_t* base, uint32_t dest, const std::string& text, const Routine& routine) {
  CheckRange(dest, uint64_t(text.size()) + 1, routine);
  WriteBytes(base, dest, text.c_str(), static_cast<uint32_t>(text.size() + 1), routine);
}

void FillBytes(uint8_t* base, uint32_t dest, uint8_t value, uint32_t size, const Routine& routine) {
  CheckRange(dest, size, routine);
  for (uint64_t address = dest, left = size; left > 0;) {
    const uint64_t piece = PieceLength(address, left);
    std::memset(const_cast<uint8_t*>(Host(base, address)), value, piece);
    address += piece;
    left -= piece;
  }
}

void MoveBytes(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size, const Routine& routine) {
  CheckRange(dest, size, routine);
  CheckRange(src, size, routine);
  if (size == 0 || dest == src) return;
  const bool dest_whole = PieceLength(dest, size) == size;
  const bool src_whole = PieceLength(src, size) == size;
  if (dest_whole && src_whole) {
    std::memmove(const_cast<uint8_t*>(Host(base, dest)), Host(base, src), size);
    return;
  }
  // A range across the seam: through a host copy, which gives memmove's result for any overlap.
  std::vector<uint8_t> bytes(size);
  for (uint64_t address = src, left = size, at = 0; left > 0;) {
    const uint64_t piece = PieceLength(address, left);
    std::memcpy(bytes.data() + at, Host(base, address), piece);
    at += piece;
    address += piece;
    left -= piece;
  }
  WriteBytes(base, dest, bytes.data(), size, routine);
}

}  // namespace sdk::crt
