#include "sha256.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "image_file.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define IMAGEDIG_SHA_X86 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif
#if defined(__ARM_FEATURE_SHA2) || defined(__ARM_FEATURE_CRYPTO)
#define IMAGEDIG_SHA_ARM_TARGET
#define IMAGEDIG_SHA_ARM 1
#elif defined(__GNUC__) && !defined(__clang__)
#define IMAGEDIG_SHA_ARM_TARGET __attribute__((target("+sha2")))
#define IMAGEDIG_SHA_ARM 1
#elif defined(__clang__) && __clang_major__ >= 16
#define IMAGEDIG_SHA_ARM_TARGET __attribute__((target("sha2")))
#define IMAGEDIG_SHA_ARM 1
#endif
#endif

namespace morvane::imagedig {
namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

alignas(16) constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t LoadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

#if defined(IMAGEDIG_SHA_X86)

#define IMAGEDIG_SHA_NI __attribute__((target("sha,sse4.1")))

bool CpuHasShaNi() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9);
  const bool sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}

// Four rounds on the schedule words in `w`, whose constants are added first.
IMAGEDIG_SHA_NI inline void Rounds4(__m128i& abef, __m128i& cdgh, __m128i w, int group) {
  __m128i msg = _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(&kK[4 * group])));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
  msg = _mm_shuffle_epi32(msg, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
}

// Finishes the schedule words `next` from the group before (`prev`) and the current one (`cur`).
IMAGEDIG_SHA_NI inline void Schedule(__m128i& next, __m128i cur, __m128i prev) {
  next = _mm_add_epi32(next, _mm_alignr_epi8(cur, prev, 4));
  next = _mm_sha256msg2_epu32(next, cur);
}

IMAGEDIG_SHA_NI void CompressShaNi(uint32_t state[8], const uint8_t* data, size_t count) {
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i cdgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);            // CDAB
  cdgh = _mm_shuffle_epi32(cdgh, 0x1B);          // EFGH
  __m128i abef = _mm_alignr_epi8(tmp, cdgh, 8);  // ABEF
  cdgh = _mm_blend_epi16(cdgh, tmp, 0xF0);       // CDGH

  for (; count > 0; --count, data += 64) {
    const __m128i abef_in = abef;
    const __m128i cdgh_in = cdgh;
    const __m128i* p = reinterpret_cast<const __m128i*>(data);
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(p + 0), swap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), swap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), swap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), swap);

    Rounds4(abef, cdgh, w0, 0);
    Rounds4(abef, cdgh, w1, 1);
    w0 = _mm_sha256msg1_epu32(w0, w1);
    Rounds4(abef, cdgh, w2, 2);
    w1 = _mm_sha256msg1_epu32(w1, w2);
    // Groups 3 to 14 each finish the next group's words; up to 12 they start those 3 ahead.
    Rounds4(abef, cdgh, w3, 3);
    Schedule(w0, w3, w2);
    w2 = _mm_sha256msg1_epu32(w2, w3);
    Rounds4(abef, cdgh, w0, 4);
    Schedule(w1, w0, w3);
    w3 = _mm_sha256msg1_epu32(w3, w0);
    Rounds4(abef, cdgh, w1, 5);
    Schedule(w2, w1, w0);
    w0 = _mm_sha256msg1_epu32(w0, w1);
    Rounds4(abef, cdgh, w2, 6);
    Schedule(w3, w2, w1);
    w1 = _mm_sha256msg1_epu32(w1, w2);
    Rounds4(abef, cdgh, w3, 7);
    Schedule(w0, w3, w2);
    w2 = _mm_sha256msg1_epu32(w2, w3);
    Rounds4(abef, cdgh, w0, 8);
    Schedule(w1, w0, w3);
    w3 = _mm_sha256msg1_epu32(w3, w0);
    Rounds4(abef, cdgh, w1, 9);
    Schedule(w2, w1, w0);
    w0 = _mm_sha256msg1_epu32(w0, w1);
    Rounds4(abef, cdgh, w2, 10);
    Schedule(w3, w2, w1);
    w1 = _mm_sha256msg1_epu32(w1, w2);
    Rounds4(abef, cdgh, w3, 11);
    Schedule(w0, w3, w2);
    w2 = _mm_sha256msg1_epu32(w2, w3);
    Rounds4(abef, cdgh, w0, 12);
    Schedule(w1, w0, w3);
    w3 = _mm_sha256msg1_epu32(w3, w0);
    Rounds4(abef, cdgh, w1, 13);
    Schedule(w2, w1, w0);
    Rounds4(abef, cdgh, w2, 14);
    Schedule(w3, w2, w1);
    Rounds4(abef, cdgh, w3, 15);

    abef = _mm_add_epi32(abef, abef_in);
    cdgh = _mm_add_epi32(cdgh, cdgh_in);
  }

  tmp = _mm_shuffle_epi32(abef, 0x1B);      // FEBA
  cdgh = _mm_shuffle_epi32(cdgh, 0xB1);     // DCHG
  abef = _mm_blend_epi16(tmp, cdgh, 0xF0);  // DCBA
  cdgh = _mm_alignr_epi8(cdgh, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), abef);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), cdgh);
}

#elif defined(IMAGEDIG_SHA_ARM)

bool CpuHasArmSha2() {
#if defined(__APPLE__) || defined(__ARM_FEATURE_SHA2) || defined(__ARM_FEATURE_CRYPTO)
  return true;  // every processor this build targets has them
#elif defined(__linux__) && defined(AT_HWCAP)
  return (getauxval(AT_HWCAP) & (1ul << 6)) != 0;  // HWCAP_SHA2
#else
  return false;
#endif
}

IMAGEDIG_SHA_ARM_TARGET void CompressArmSha2(uint32_t state[8], const uint8_t* data, size_t count) {
  uint32x4_t abcd = vld1q_u32(&state[0]);
  uint32x4_t efgh = vld1q_u32(&state[4]);
  for (; count > 0; --count, data += 64) {
    const uint32x4_t abcd_in = abcd;
    const uint32x4_t efgh_in = efgh;
    uint32x4_t w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(data + 16 * i)));
    }
    for (int group = 0; group < 16; ++group) {
      uint32x4_t& cur = w[group & 3];
      const uint32x4_t msg = vaddq_u32(cur, vld1q_u32(&kK[4 * group]));
      if (group < 12) cur = vsha256su0q_u32(cur, w[(group + 1) & 3]);
      const uint32x4_t abcd_before = abcd;
      abcd = vsha256hq_u32(abcd, efgh, msg);
      efgh = vsha256h2q_u32(efgh, abcd_before, msg);
      if (group < 12) cur = vsha256su1q_u32(cur, w[(group + 2) & 3], w[(group + 3) & 3]);
    }
    abcd = vaddq_u32(abcd, abcd_in);
    efgh = vaddq_u32(efgh, efgh_in);
  }
  vst1q_u32(&state[0], abcd);
  vst1q_u32(&state[4], efgh);
}

#endif

}  // namespace

void Sha256CompressPortable(uint32_t state[8], const uint8_t* data, size_t count) {
  for (; count > 0; --count, data += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(data + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      const uint32_t ch = (e & f) ^ (~e & g);
      const uint32_t t1 = h + s1 + ch + kK[i] + w[i];
      const uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const uint32_t t2 = s0 + maj;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

Sha256Compress Sha256CompressNative() {
#if defined(IMAGEDIG_SHA_X86)
  static const bool has = CpuHasShaNi();
  return has ? &CompressShaNi : nullptr;
#elif defined(IMAGEDIG_SHA_ARM)
  static const bool has = CpuHasArmSha2();
  return has ? &CompressArmSha2 : nullptr;
#else
  return nullptr;
#endif
}

Sha256Compress Sha256CompressBest() {
  static const Sha256Compress best = [] {
    const Sha256Compress native = Sha256CompressNative();
    return native ? native : &Sha256CompressPortable;
  }();
  return best;
}

Sha256::Sha256(Sha256Compress compress) : compress_(compress) {
  std::memcpy(state_, kInitial, sizeof state_);
}

void Sha256::Block(const uint8_t* block) { compress_(state_, block, 1); }

void Sha256::Update(const void* data, size_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  bytes_ += length;
  if (fill_ > 0) {
    const size_t take = std::min(length, kBlockSize - fill_);
    std::memcpy(buffer_ + fill_, in, take);
    fill_ += take;
    in += take;
    length -= take;
    if (fill_ < kBlockSize) return;
    Block(buffer_);
    fill_ = 0;
  }
  const size_t blocks = length / kBlockSize;
  if (blocks > 0) {
    compress_(state_, in, blocks);
    in += blocks * kBlockSize;
    length -= blocks * kBlockSize;
  }
  std::memcpy(buffer_, in, length);
  fill_ = length;
}

void Sha256::Final(uint8_t out[kDigestSize]) {
  const uint64_t bits = bytes_ * 8;
  buffer_[fill_++] = 0x80;
  if (fill_ > kBlockSize - 8) {
    std::memset(buffer_ + fill_, 0, kBlockSize - fill_);
    Block(buffer_);
    fill_ = 0;
  }
  std::memset(buffer_ + fill_, 0, kBlockSize - 8 - fill_);
  for (int i = 0; i < 8; ++i) buffer_[kBlockSize - 1 - i] = uint8_t(bits >> (8 * i));
  Block(buffer_);
  fill_ = 0;
  for (int i = 0; i < 8; ++i) StoreBe32(out + 4 * i, state_[i]);
}

std::string ToHex(const uint8_t digest[Sha256::kDigestSize]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * Sha256::kDigestSize, '0');
  for (size_t i = 0; i < Sha256::kDigestSize; ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

std::string Sha256Hex(std::string_view text) {
  Sha256 hash;
  hash.Update(text.data(), text.size());
  uint8_t digest[Sha256::kDigestSize];
  hash.Final(digest);
  return ToHex(digest);
}

bool Sha256FileHex(const std::string& path, std::string* hex, int* percent, std::FILE* progress) {
  int fd = -1;
  try {
    fd = OpenImageFile(path);
  } catch (const std::exception&) {
    return false;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const uint64_t length = end > 0 ? uint64_t(end) : 0;
  ::lseek(fd, 0, SEEK_SET);

  constexpr size_t kChunk = 4 * 1024 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  Sha256 hash;
  uint64_t done = 0;
  for (;;) {
    // A block is filled whole unless the file ends, so progress comes once per 4 MiB.
    size_t got = 0;
    while (got < kChunk) {
      const ssize_t n = ::read(fd, buffer.get() + got, kChunk - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got == 0) break;
    hash.Update(buffer.get(), got);
    done += got;
    if (length > 0) {
      const unsigned pct = unsigned(done * 100 / length);
      if (percent) *percent = int(pct);
      if (progress) std::fprintf(progress, "\rchecking the image: %3d%%", int(pct));
    }
    if (got < kChunk) break;
  }
  ::close(fd);
  if (length > 0 && progress) std::fputs("\r\x1b[K", progress);

  uint8_t digest[Sha256::kDigestSize];
  hash.Final(digest);
  *hex = ToHex(digest);
  return true;
}

}  // namespace morvane::imagedig
