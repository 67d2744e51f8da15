// Status values the runtime returns; a status of 0x40000000 or more is a failure.
#pragma once

#include <cstdint>

namespace rex {

constexpr uint32_t X_STATUS_SUCCESS = 0x00000000;
constexpr uint32_t X_STATUS_UNSUCCESSFUL = 0xC0000001;
constexpr uint32_t X_STATUS_INVALID_PARAMETER = 0xC000000D;
constexpr uint32_t X_STATUS_NO_SUCH_FILE = 0xC000000F;
constexpr uint32_t X_STATUS_NO_MEMORY = 0xC0000017;
constexpr uint32_t X_STATUS_CONFLICTING_ADDRESSES = 0xC0000018;
constexpr uint32_t X_STATUS_OBJECT_NAME_NOT_FOUND = 0xC0000034;
constexpr uint32_t X_STATUS_INVALID_IMAGE_FORMAT = 0xC000007B;
constexpr uint32_t X_STATUS_NOT_SUPPORTED = 0xC00000BB;

constexpr bool XFailed(uint32_t status) { return status >= 0x40000000; }

}  // namespace rex
