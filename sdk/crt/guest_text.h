// Bounded access to texts and byte ranges in guest memory for the C runtime's stand-ins. Guest
// memory ends at 2^32; a text without a terminator before that end, or a range that runs past
// it, raises a GuestFault that names the routine instead of wrapping round to address 0.
#pragma once

#include <cstdint>
#include <string>

namespace sdk::crt {

// The routine on whose behalf an access is made, for the fault's message and address.
struct Routine {
  const char* name;
  uint32_t address;
};

[[noreturn]] void Fault(const Routine& routine, const std::string& what);

// Faults unless the `size` bytes from `address` lie inside guest memory.
void CheckRange(uint32_t address, uint64_t size, const Routine& routine);

// Number of bytes before the terminator of the byte text at `text`.
uint32_t TextLength(const uint8_t* base, uint32_t text, const Routine& routine);
// The same, looking at no more than `limit` bytes: `limit` when none of them is the terminator.
uint32_t TextLengthWithin(const uint8_t* base, uint32_t text, uint32_t limit,
                          const Routine& routine);
// The byte text at `text`, without its terminator.
std::string ReadText(const uint8_t* base, uint32_t text, const Routine& routine);
// At most `limit` bytes of the text at `text`, stopping before a terminator.
std::string ReadTextWithin(const uint8_t* base, uint32_t text, uint32_t limit,
                           const Routine& routine);

// Byte `index` of the text at `text`, for routines that walk a text themselves; faults when the
// text reaches the end of guest memory without a terminator.
uint8_t TextByte(const uint8_t* base, uint32_t text, uint64_t index, const Routine& routine);
// Unit `index` of the UTF-16 text at `text`, likewise.
uint16_t WideUnit(const uint8_t* base, uint32_t text, uint64_t index, const Routine& routine);

// Number of UTF-16 units before the terminating zero unit of the text at `text`.
uint32_t WideLength(const uint8_t* base, uint32_t text, const Routine& routine);

// Writes `size` bytes from host memory to guest memory at `dest`.
void WriteBytes(uint8_t* base, uint32_t dest, const void* data, uint32_t size,
                const Routine& routine);
// Writes the text and a terminator at `dest`.
void WriteText(uint8_t* base, uint32_t dest, const std::string& text, const Routine& routine);
// Sets `size` bytes at `dest` to `value`.
void FillBytes(uint8_t* base, uint32_t dest, uint8_t value, uint32_t size, const Routine& routine);
// Copies `size` bytes from `src` to `dest` as if through a temporary buffer, so overlapping
// ranges in either direction end with the source's original bytes.
void MoveBytes(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size, const Routine& routine);

// ASCII case folding of the C locale: only A-Z and a-z change.
constexpr uint8_t FoldLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }
constexpr uint8_t FoldUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }
// The blanks the C locale skips before a number: space, \t, \n, \v, \f and \r.
constexpr bool IsBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace sdk::crt
