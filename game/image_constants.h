// Constants of the game image that code of every subsystem reads: their guest addresses, once.
// The values themselves come with the game data and are read from guest memory at every use.
#pragma once

#include <cstdint>

namespace image {

constexpr uint32_t kZeroFloat = 0x82000B30;  // f32 0
constexpr uint32_t kOneFloat = 0x82000B34;   // f32 1
constexpr uint32_t kEmptyText = 0x82010E58;  // the empty string

}  // namespace image
