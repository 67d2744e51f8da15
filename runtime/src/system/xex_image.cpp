#include "rex/system/xex_image.h"

#include <fmt/format.h>

#include <algorithm>

#include "rex/system/status.h"

namespace rex::system {

namespace {

constexpr uint32_t kMagic = 0x58455832;  // "XEX2"
constexpr size_t kHeaderSize = 0x18;
constexpr size_t kSecurityLoadAddress = 0x110;

bool ReadU32(std::span<const uint8_t> f, uint64_t offset, uint32_t* out) {
  if (offset + 4 > f.size()) return false;
  *out = (uint32_t(f[offset]) << 24) | (uint32_t(f[offset + 1]) << 16) |
         (uint32_t(f[offset + 2]) << 8) | uint32_t(f[offset + 3]);
  return true;
}

bool ReadU16(std::span<const uint8_t> f, uint64_t offset, uint16_t* out) {
  if (offset + 2 > f.size()) return false;
  *out = static_cast<uint16_t>((f[offset] << 8) | f[offset + 1]);
  return true;
}

uint32_t Fail(std::string* error, uint32_t status, std::string text) {
  if (error) *error = std::move(text);
  return status;
}

}  // namespace

uint32_t ParseXex2(std::span<const uint8_t> f, XexImage* image, std::string* error) {
  uint32_t magic = 0, pe_offset = 0, security_offset = 0, count = 0;
  if (!ReadU32(f, 0, &magic) || magic != kMagic) {
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT, "not an XEX2 image (no XEX2 signature)");
  }
  if (f.size() < kHeaderSize)
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT, "XEX2 header is truncated");
  ReadU32(f, 8, &pe_offset);
  ReadU32(f, 16, &security_offset);
  ReadU32(f, 20, &count);
  if (uint64_t(kHeaderSize) + uint64_t(count) * 8 > f.size()) {
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT,
                fmt::format("XEX2 optional header table ({} entries) runs past the end of the file",
                            count));
  }
  if (pe_offset < kHeaderSize + uint64_t(count) * 8 || pe_offset >= f.size()) {
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT,
                fmt::format("XEX2 base file offset 0x{:X} lies outside the file", pe_offset));
  }

  XexImage out;
  bool have_entry = false, have_base = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0, value = 0;
    ReadU32(f, kHeaderSize + i * 8, &key);
    ReadU32(f, kHeaderSize + i * 8 + 4, &value);
    switch (key) {
      case kXexHeaderEntryPoint:
        out.entry_point = value;
        have_entry = true;
        break;
      case kXexHeaderImageBaseAddress:
        out.image_base = value;
        have_base = true;
        break;
      case kXexHeaderDefaultStackSize:
        out.stack_size = value;
        break;
      case kXexHeaderExecutionInfo:
        if (!ReadU32(f, uint64_t(value) + 0x0C, &out.title_id)) {
          return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT,
                      "XEX2 execution info lies outside the file");
        }
        break;
      case kXexHeaderFileFormatInfo: {
        uint32_t info_size = 0;
        uint16_t encryption = 0, compression = 0;
        if (!ReadU32(f, value, &info_size) || !ReadU16(f, uint64_t(value) + 4, &encryption) ||
            !ReadU16(f, uint64_t(value) + 6, &compression) || info_size < 8) {
          return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT,
                      "XEX2 file format info lies outside the file");
        }
        if (encryption != 0) {
          return Fail(error, X_STATUS_NOT_SUPPORTED,
                      fmt::format("XEX2 base file is encrypted (type {}); only plain images load",
                                  encryption));
        }
        if (compression != 0) {
          return Fail(
              error, X_STATUS_NOT_SUPPORTED,
              fmt::format("XEX2 base file is compressed (type {}); only uncompressed images load",
                          compression));
        }
        break;
      }
      default:
        break;
    }
  }
  if (!have_entry)
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT, "XEX2 image has no entry point header");

  out.base_file_offset = pe_offset;
  out.base_file_size = f.size() - pe_offset;
  out.image_size = static_cast<uint32_t>(std::min<size_t>(out.base_file_size, 0xFFFFFFFFu));
  if (security_offset) {
    uint32_t security_image_size = 0, load_address = 0;
    if (!ReadU32(f, uint64_t(security_offset) + 4, &security_image_size) ||
        !ReadU32(f, uint64_t(security_offset) + kSecurityLoadAddress, &load_address)) {
      return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT, "XEX2 security info lies outside the file");
    }
    if (!have_base) {
      out.image_base = load_address;
      have_base = true;
    }
    if (security_image_size > out.image_size) out.image_size = security_image_size;
  }
  if (!have_base)
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT, "XEX2 image has no image base address");
  if (uint64_t(out.image_base) + out.image_size > 0x100000000ull) {
    return Fail(
        error, X_STATUS_INVALID_IMAGE_FORMAT,
        fmt::format("XEX2 image at 0x{:08X} of 0x{:X} bytes runs past the guest address space",
                    out.image_base, out.image_size));
  }
  if (out.entry_point < out.image_base ||
      out.entry_point >= uint64_t(out.image_base) + out.image_size) {
    return Fail(error, X_STATUS_INVALID_IMAGE_FORMAT,
                fmt::format("XEX2 entry point 0x{:08X} lies outside the image", out.entry_point));
  }
  *image = out;
  return X_STATUS_SUCCESS;
}

}  // namespace rex::system
