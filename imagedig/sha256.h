// SHA-256 (FIPS 180-4) with a run-time choice of the CPU's SHA instructions, and the file hash
// that imagedig uses to accept a disc image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace morvane::imagedig {

// Compresses `count` consecutive 64-byte blocks into the eight chaining words.
using Sha256Compress = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);

// The plain C++ compression, correct on every processor.
void Sha256CompressPortable(uint32_t state[8], const uint8_t* blocks, size_t count);

// The compression that uses this processor's SHA instructions (x86 SHA extensions, ARMv8 SHA2),
// or nullptr when the processor has none or this build cannot use them.
Sha256Compress Sha256CompressNative();

// The fastest compression this processor supports; chosen once.
Sha256Compress Sha256CompressBest();

class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;
  static constexpr size_t kBlockSize = 64;

  explicit Sha256(Sha256Compress compress = Sha256CompressBest());

  // Compresses one 64-byte block into the chaining words.
  void Block(const uint8_t* block);
  void Update(const void* data, size_t length);
  // Pads, and writes the 32-byte digest (words big-endian). The object is spent afterwards.
  void Final(uint8_t out[kDigestSize]);

 private:
  Sha256Compress compress_;
  uint32_t state_[8];
  uint64_t bytes_ = 0;
  uint8_t buffer_[kBlockSize];
  size_t fill_ = 0;
};

// 64 lower-case hexadecimal digits.
std::string ToHex(const uint8_t digest[Sha256::kDigestSize]);

// Hexadecimal digest of a byte string.
std::string Sha256Hex(std::string_view text);

// Hashes a whole file in 4 MiB blocks. After each block of a file with a known, non-zero length,
// the percentage done goes to *percent (when given) and a "checking the image" progress line to
// `progress`; the line is erased at the end. Returns false only when the file cannot be opened
// or is neither a regular file nor a block device, leaving *hex untouched.
bool Sha256FileHex(const std::string& path, std::string* hex, int* percent = nullptr,
                   std::FILE* progress = stderr);

}  // namespace morvane::imagedig
