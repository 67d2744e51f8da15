#include "aes128.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane::imagedig {
namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The CBC example of NIST SP 800-38A (F.2.2).
const std::vector<uint8_t> kKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kIv = Hex("000102030405060708090a0b0c0d0e0f");
const std::vector<uint8_t> kCipher =
    Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
        "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
const std::vector<uint8_t> kPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

TEST(Aes128CbcDecrypt, DecryptsTheStandardBlock) {
  // FIPS-197 appendix C.1; with a zero IV one CBC block is one plain block decryption.
  const std::vector<uint8_t> key = Hex("000102030405060708090a0b0c0d0e0f");
  const std::vector<uint8_t> iv(16, 0);
  const std::vector<uint8_t> cipher = Hex("69c4e0d86a7b0430d8cdb78070b4c55a");
  std::vector<uint8_t> out(16);
  Aes128CbcDecrypt(key.data(), iv.data(), cipher.data(), out.data(), 16);
  EXPECT_EQ(out, Hex("00112233445566778899aabbccddeeff"));
}

TEST(Aes128CbcDecrypt, DecryptsAChainInPlaceOrNot) {
  std::vector<uint8_t> out(kCipher.size());
  Aes128CbcDecrypt(kKey.data(), kIv.data(), kCipher.data(), out.data(), out.size());
  EXPECT_EQ(out, kPlain);

  std::vector<uint8_t> same = kCipher;
  Aes128CbcDecrypt(kKey.data(), kIv.data(), same.data(), same.data(), same.size());
  EXPECT_EQ(same, kPlain);
}

TEST(Aes128CbcDecrypt, TrailingPartialBlockIsDecryptedZeroPadded) {
  // Two whole blocks and 5 bytes of the third ciphertext block, the rest of it taken as zeros.
  const size_t length = 37;
  std::vector<uint8_t> padded(kCipher.begin(), kCipher.begin() + 48);
  std::fill(padded.begin() + length, padded.end(), 0);
  std::vector<uint8_t> whole(48);
  Aes128CbcDecrypt(kKey.data(), kIv.data(), padded.data(), whole.data(), 48);

  std::vector<uint8_t> out(length + 4, 0xEE);
  Aes128CbcDecrypt(kKey.data(), kIv.data(), kCipher.data(), out.data(), length);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 32),
            std::vector<uint8_t>(kPlain.begin(), kPlain.begin() + 32));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 32, out.begin() + length),
            std::vector<uint8_t>(whole.begin() + 32, whole.begin() + length));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + length, out.end()), std::vector<uint8_t>(4, 0xEE));
}

}  // namespace
}  // namespace morvane::imagedig
