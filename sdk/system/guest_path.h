// Guest paths and buffers as the system library's file routines take them.
#pragma once

#include <cstdint>
#include <string>

namespace sdk::system {

// The longest path the file routines take, terminator included.
inline constexpr uint32_t kMaxPath = 260;

// The 8-bit path at `address` into *path: 0, or the error code for a missing path (address 0)
// or one with no terminator within kMaxPath bytes (or before the end of guest memory).
uint32_t ReadGuestPath(const uint8_t* base, uint32_t address, std::string* path);

// Whether `size` bytes from `address` lie inside guest memory (and the address is not 0 when
// there are any).
bool GuestRangeValid(uint32_t address, uint64_t size);

}  // namespace sdk::system
