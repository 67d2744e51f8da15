// Builds small guest images in the XEX2 container for tests: the header, the optional headers
// asked for, and a base file stored after them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace morvane::test {

struct XexSpec {
  uint32_t entry_point = 0x82100000;
  bool has_entry_point = true;
  uint32_t image_base = 0x82000000;
  bool has_image_base = true;
  bool has_file_format_info = true;
  uint16_t encryption = 0;
  uint16_t compression = 0;
  uint32_t title_id = 0;  // 0: no execution info
  bool has_security_info = false;
  uint32_t security_image_size = 0;
  uint32_t security_load_address = 0;
  std::vector<uint8_t> base_file = std::vector<uint8_t>(0x2000, 0);
};

inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  if (out.size() < at + 4) out.resize(at + 4);
  out[at] = uint8_t(v >> 24);
  out[at + 1] = uint8_t(v >> 16);
  out[at + 2] = uint8_t(v >> 8);
  out[at + 3] = uint8_t(v);
}

inline void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}

inline std::vector<uint8_t> BuildXex2(const XexSpec& spec) {
  std::vector<std::pair<uint32_t, uint32_t>> headers;  // key, inline value or data offset
  constexpr size_t kDataArea = 0x200;
  constexpr size_t kFileFormatAt = kDataArea;
  constexpr size_t kExecInfoAt = kDataArea + 0x20;
  constexpr size_t kSecurityAt = kDataArea + 0x80;
  constexpr size_t kBaseFileAt = 0x1000;
  if (spec.has_entry_point) headers.push_back({0x00010100, spec.entry_point});
  if (spec.has_image_base) headers.push_back({0x00010201, spec.image_base});
  if (spec.has_file_format_info) headers.push_back({0x000003FF, uint32_t(kFileFormatAt)});
  if (spec.title_id) headers.push_back({0x00040006, uint32_t(kExecInfoAt)});

  std::vector<uint8_t> out(kBaseFileAt, 0);
  PutU32(out, 0, 0x58455832);  // "XEX2"
  PutU32(out, 4, 0);
  PutU32(out, 8, uint32_t(kBaseFileAt));
  PutU32(out, 16, spec.has_security_info ? uint32_t(kSecurityAt) : 0);
  PutU32(out, 20, uint32_t(headers.size()));
  for (size_t i = 0; i < headers.size(); ++i) {
    PutU32(out, 0x18 + i * 8, headers[i].first);
    PutU32(out, 0x18 + i * 8 + 4, headers[i].second);
  }
  PutU32(out, kFileFormatAt, 8);
  PutU16(out, kFileFormatAt + 4, spec.encryption);
  PutU16(out, kFileFormatAt + 6, spec.compression);
  PutU32(out, kExecInfoAt + 0x0C, spec.title_id);
  if (spec.has_security_info) {
    PutU32(out, kSecurityAt, 0x180);
    PutU32(out, kSecurityAt + 4, spec.security_image_size);
    PutU32(out, kSecurityAt + 0x110, spec.security_load_address);
  }
  out.insert(out.end(), spec.base_file.begin(), spec.base_file.end());
  return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace morvane::test
