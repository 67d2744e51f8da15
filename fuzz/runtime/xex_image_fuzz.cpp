// Any bytes given to the image reader: a status and, on success, an image that lies inside
// the file and the guest address space.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "rex/system/status.h"
#include "rex/system/xex_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::system::XexImage image;
  std::string why;
  uint32_t status = rex::system::ParseXex2(std::span<const uint8_t>(data, size), &image, &why);
  if (rex::XFailed(status)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (image.base_file_offset + image.base_file_size != size) std::abort();
  if (uint64_t(image.image_base) + image.image_size > 0x100000000ull) std::abort();
  if (image.entry_point < image.image_base ||
      image.entry_point - image.image_base >= image.image_size)
    std::abort();
  return 0;
}
