// AES-128 decryption (FIPS-197) in CBC mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::imagedig {

// Decrypts `length` bytes of `in` into `out` (which may be `in`) with a 16-byte key and a 16-byte
// initialisation vector. A trailing partial block of n bytes is decrypted as a zero-padded
// block; its first n bytes, combined with the previous ciphertext block, are written.
void Aes128CbcDecrypt(const uint8_t key[16], const uint8_t iv[16], const uint8_t* in, uint8_t* out,
                      size_t length);

}  // namespace morvane::imagedig
