#include "sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imagedig/temp_dir.h"

namespace morvane::imagedig {
namespace {

struct Engine {
  const char* name;
  Sha256Compress compress;
};

std::vector<Engine> Engines() {
  std::vector<Engine> engines{{"portable", &Sha256CompressPortable}};
  if (Sha256CompressNative()) engines.push_back({"native", Sha256CompressNative()});
  return engines;
}

std::string HashWith(Sha256Compress compress, const std::string& data, size_t piece = 0) {
  Sha256 hash(compress);
  if (piece == 0) {
    hash.Update(data.data(), data.size());
  } else {
    for (size_t at = 0; at < data.size(); at += piece) {
      hash.Update(data.data() + at, std::min(piece, data.size() - at));
    }
  }
  uint8_t digest[Sha256::kDigestSize];
  hash.Final(digest);
  return ToHex(digest);
}

std::string RandomBytes(std::mt19937_64& rng, size_t length) {
  std::string bytes(length, '\0');
  for (char& c : bytes) c = char(rng());
  return bytes;
}

class Sha256EngineTest : public testing::TestWithParam<Engine> {};

// The test vectors of FIPS 180-4 (one-block, two-block, padding across a block, a long message).
TEST_P(Sha256EngineTest, MatchesStandardVectors) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "o"
       "pqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HashWith(GetParam().compress, c.message), c.digest) << c.message.size() << " bytes";
    // The same message fed in uneven pieces, so that the block buffer fills across calls.
    EXPECT_EQ(HashWith(GetParam().compress, c.message, 7), c.digest) << c.message.size();
    EXPECT_EQ(HashWith(GetParam().compress, c.message, 65), c.digest) << c.message.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha256EngineTest, testing::ValuesIn(Engines()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256, NativeAndPortableAgreeOnRandomData) {
  const Sha256Compress native = Sha256CompressNative();
  if (!native) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937_64 rng(20240611);
  // Every length around the padding boundaries, then longer random lengths.
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (int i = 0; i < 40; ++i) lengths.push_back(size_t(rng() % 300000));
  for (const size_t length : lengths) {
    const std::string data = RandomBytes(rng, length);
    ASSERT_EQ(HashWith(native, data), HashWith(&Sha256CompressPortable, data)) << length;
  }
  // Raw compression of many blocks at once, from a start state that is not the initial one.
  const std::string blocks = RandomBytes(rng, 64 * 1000);
  uint32_t a[8], b[8];
  for (int i = 0; i < 8; ++i) a[i] = b[i] = uint32_t(rng());
  native(a, reinterpret_cast<const uint8_t*>(blocks.data()), 1000);
  Sha256CompressPortable(b, reinterpret_cast<const uint8_t*>(blocks.data()), 1000);
  EXPECT_EQ(std::vector<uint32_t>(a, a + 8), std::vector<uint32_t>(b, b + 8));
}

TEST(Sha256, BestIsNativeWhenAvailable) {
  const Sha256Compress native = Sha256CompressNative();
  EXPECT_EQ(Sha256CompressBest(), native ? native : &Sha256CompressPortable);
}

TEST(Sha256, HexOfText) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class Sha256FileTest : public testing::Test {
 protected:
  // Runs Sha256FileHex with its progress lines going to a temporary stream.
  bool HashFile(const std::string& path, std::string* hex, int* percent) {
    std::FILE* progress = std::tmpfile();
    const bool ok = Sha256FileHex(path, hex, percent, progress);
    std::rewind(progress);
    progress_.clear();
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, progress)) > 0)
      progress_.append(buffer, got);
    std::fclose(progress);
    return ok;
  }

  test::TempDir dir_;
  std::string progress_;
};

TEST_F(Sha256FileTest, HashesAFileWithOneProgressLinePerBlock) {
  std::mt19937_64 rng(7);
  const std::string data = RandomBytes(rng, 9 * 1024 * 1024 + 5);  // three 4 MiB blocks
  test::WriteFile(dir_ / "image.iso", data);
  std::string hex;
  int percent = -1;
  ASSERT_TRUE(HashFile(dir_ / "image.iso", &hex, &percent));
  EXPECT_EQ(hex, HashWith(&Sha256CompressPortable, data));
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(progress_,
            "\rchecking the image:  44%\rchecking the image:  88%\rchecking the image: 100%"
            "\r\x1b[K");
}

TEST_F(Sha256FileTest, EmptyFileHashesWithoutProgress) {
  test::WriteFile(dir_ / "empty.iso", "");
  std::string hex;
  int percent = -1;
  ASSERT_TRUE(HashFile(dir_ / "empty.iso", &hex, &percent));
  EXPECT_EQ(hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(percent, -1);
  EXPECT_EQ(progress_, "");
}

TEST_F(Sha256FileTest, MissingFileLeavesTheOutputAlone) {
  std::string hex = "untouched";
  EXPECT_FALSE(HashFile(dir_ / "missing.iso", &hex, nullptr));
  EXPECT_EQ(hex, "untouched");
  EXPECT_EQ(progress_, "");
}

}  // namespace
}  // namespace morvane::imagedig
