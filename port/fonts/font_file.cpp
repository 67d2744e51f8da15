#include "font_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace morvane::fonts {
namespace {

constexpr std::size_t kMinFileSize = 0x3000;

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}
std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
float BeFloat(const std::uint8_t* p) { return std::bit_cast<float>(Be32(p)); }

void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}
void PutFloat(std::uint8_t* p, float v) { Put32(p, std::bit_cast<std::uint32_t>(v)); }

Record ReadRecord(const std::uint8_t* p) {
  Record r;
  r.u = BeFloat(p);
  r.v = BeFloat(p + 4);
  r.width = BeFloat(p + 8);
  r.height = BeFloat(p + 12);
  r.x = BeFloat(p + 16);
  r.y = BeFloat(p + 20);
  r.advance = BeFloat(p + 24);
  r.code = Be16(p + 28);
  return r;
}

void WriteRecord(std::uint8_t* p, const Record& r) {
  PutFloat(p, r.u);
  PutFloat(p + 4, r.v);
  PutFloat(p + 8, r.width);
  PutFloat(p + 12, r.height);
  PutFloat(p + 16, r.x);
  PutFloat(p + 20, r.y);
  PutFloat(p + 24, r.advance);
  Put16(p + 28, r.code);
}

bool Fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

}  // namespace

int ClampToInt(double v) {
  constexpr double kLimit = 1073741824.0;  // 2^30
  if (std::isnan(v)) return 0;
  return int(std::clamp(v, -kLimit, kLimit));
}

int Nearest(float v) { return ClampToInt(std::round(double(v))); }

std::uint32_t TiledOffset(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
  const std::uint32_t t = (((x >> 5) + (y >> 5) * (width >> 5)) << 9) + ((x & 4) << 3) +
                          ((x & 3) << 2) + ((y & 14) << 5) + ((y & 1) << 4);
  return ((t >> 9) << 12) + ((t & 0x1C0) << 2) + (t & 0x3C) + ((y & 16) << 7) +
         ((((y & 8) >> 2) + (x >> 3)) & 3) * 64;
}

bool Read(std::span<const std::uint8_t> bytes, Font& font, std::string* error) {
  const std::uint64_t size = bytes.size();
  const std::uint8_t* data = bytes.data();
  if (size < kMinFileSize || std::memcmp(data, "v1.4", 4) != 0)
    return Fail(error, "not a v1.4 font");

  const std::uint64_t o = Be32(data + 4);
  if (o < kFirstRecord || size < o + kTextureBlockSize)
    return Fail(error, "no texture where the header says");

  const std::uint32_t w = Be16(data + o + 32);
  const std::uint32_t h = Be16(data + o + 34);
  const std::uint64_t texels = o + Be32(data + o + 48);
  if (w == 0 || h == 0 || w % 32 != 0 || h % 32 != 0 || texels + std::uint64_t(w) * h * 4 > size)
    return Fail(error, "an atlas of an unknown size");

  std::vector<std::uint64_t> offsets(kBucketCount);
  for (std::size_t b = 0; b < kBucketCount; ++b) offsets[b] = Be32(data + kBucketTable + 4 * b);
  const std::uint64_t last = *std::max_element(offsets.begin(), offsets.end());
  if (last + kRecordSize > o) return Fail(error, "records past the texture");

  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  font.records.clear();
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
    for (std::uint64_t at = offsets[i]; at < offsets[i + 1]; at += kRecordSize)
      font.records.push_back(ReadRecord(data + at));
  }
  // When every bucket has records, none points at the fallback and the largest offset starts
  // the last bucket's run instead: those records come first and the fallback follows them.
  std::uint64_t fallbackAt = last;
  if (offsets.size() == kBucketCount) {
    const std::uint16_t lastBucket = ReadRecord(data + last).code & 127;
    while (fallbackAt + 2 * kRecordSize <= o &&
           (ReadRecord(data + fallbackAt).code & 127) == lastBucket) {
      font.records.push_back(ReadRecord(data + fallbackAt));
      fallbackAt += kRecordSize;
    }
  }
  font.fallback = ReadRecord(data + fallbackAt);

  font.header.assign(data, data + kHeaderSize);
  font.textureHeader.assign(data + o, data + o + kTextureBlockSize);
  font.width = w;
  font.height = h;
  font.pixels.resize(std::size_t(w) * h * 4);
  const std::uint8_t* tiled = data + texels;
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = font.pixels.data() + std::size_t(y) * w * 4;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* t = tiled + TiledOffset(x, y, w);
      row[4 * x + 0] = t[1];
      row[4 * x + 1] = t[2];
      row[4 * x + 2] = t[3];
      row[4 * x + 3] = t[0];
    }
  }
  return true;
}

void Write(const Font& font, std::vector<std::uint8_t>& out) {
  const std::size_t n = font.records.size();
  std::vector<std::vector<const Record*>> buckets(kBucketCount);
  for (const Record& r : font.records) buckets[r.code & 127].push_back(&r);
  for (auto& bucket : buckets)
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const Record* a, const Record* b) { return a->code < b->code; });

  const std::uint32_t w = font.width;
  const std::uint32_t h = font.height;
  const std::size_t fallbackAt = kFirstRecord + kRecordSize * n;
  std::size_t o = (fallbackAt + kRecordSize + 4095) / 4096 * 4096;
  o = std::max<std::size_t>(o, 8192);
  const std::size_t texelBytes = std::size_t(w) * h * 4;

  out.assign(o + kTextureBlockSize + texelBytes, 0);
  std::uint8_t* file = out.data();
  std::memcpy(file, font.header.data(), std::min(font.header.size(), kHeaderSize));
  Put32(file + 4, std::uint32_t(o));

  std::size_t at = kFirstRecord;
  for (std::size_t b = 0; b < kBucketCount; ++b) {
    Put32(file + kBucketTable + 4 * b, std::uint32_t(buckets[b].empty() ? fallbackAt : at));
    for (const Record* r : buckets[b]) {
      WriteRecord(file + at, *r);
      at += kRecordSize;
    }
  }
  WriteRecord(file + fallbackAt, font.fallback);

  std::uint8_t* block = file + o;
  std::memcpy(block, font.textureHeader.data(),
              std::min(font.textureHeader.size(), kTextureBlockSize));
  Put16(block + 32, std::uint16_t(w));
  Put16(block + 34, std::uint16_t(h));
  Put32(block + 44, std::uint32_t(kTextureBlockSize + texelBytes));
  Put32(block + 48, std::uint32_t(kTextureBlockSize));
  const std::uint32_t fetch0 = Be32(block + 68);
  Put32(block + 68, (fetch0 & 0x803FFFFFu) | (((w / 32) & 0x1FFu) << 22));
  const std::uint32_t fetch2 = Be32(block + 76);
  Put32(block + 76, (fetch2 & 0xFC000000u) | (((h - 1) & 0x1FFFu) << 13) | ((w - 1) & 0x1FFFu));

  // A caller that left pixels short gets transparent texels for the rest.
  std::uint8_t* tiled = block + kTextureBlockSize;
  const std::size_t have = font.pixels.size();
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t src = (std::size_t(y) * w + x) * 4;
      if (src + 4 > have) continue;
      const std::uint8_t* p = font.pixels.data() + src;
      std::uint8_t* t = tiled + TiledOffset(x, y, w);
      t[0] = p[3];
      t[1] = p[0];
      t[2] = p[1];
      t[3] = p[2];
    }
  }
}

}  // namespace morvane::fonts
