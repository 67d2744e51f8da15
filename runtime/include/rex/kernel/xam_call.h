// How the system library's calls report their end: error codes, and the call that may take an
// overlapped record.
#pragma once

#include <cstdint>

namespace rex::kernel {

inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kErrorNotFound = 1168;
inline constexpr uint32_t kErrorCancelled = 1223;
inline constexpr uint32_t kErrorNoSuchUser = 1317;

// Ends a call whose work is done. With an overlapped record the call completes through it (the
// result is its status and extended error, `length` its length) and answers 997, as a started
// call does; without one it answers `result`. A failure is also left as the thread's last error.
uint32_t FinishCall(uint8_t* base, uint32_t overlapped, uint32_t result, uint32_t length = 0);

}  // namespace rex::kernel
