// Reading a guest image in the XEX2 container. Supported: a base file stored uncompressed and
// unencrypted after the headers. Everything else is refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace rex::system {

struct XexImage {
  uint32_t entry_point = 0;
  uint32_t image_base = 0;
  uint32_t image_size = 0;  // bytes the image takes in guest memory
  uint32_t title_id = 0;    // 0 when the execution info is absent
  uint32_t stack_size = 0;  // default stack size; 0 when absent
  size_t base_file_offset = 0;
  size_t base_file_size = 0;
};

// Optional header keys read here.
constexpr uint32_t kXexHeaderEntryPoint = 0x00010100;
constexpr uint32_t kXexHeaderImageBaseAddress = 0x00010201;
constexpr uint32_t kXexHeaderDefaultStackSize = 0x00020200;
constexpr uint32_t kXexHeaderExecutionInfo = 0x00040006;
constexpr uint32_t kXexHeaderFileFormatInfo = 0x000003FF;

// Status X_STATUS_SUCCESS with `image` filled, or a failure status with `error` saying why.
uint32_t ParseXex2(std::span<const uint8_t> file, XexImage* image, std::string* error);

}  // namespace rex::system
