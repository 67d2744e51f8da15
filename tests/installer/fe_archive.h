// Writes small front-end archives holding texture items, for the logo search.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <cstdint>
#include <vector>

#include "game_icon.h"

namespace morvane::installer::testing {

struct FeItem {
  QImage image;  // any size; written as 32-bit ARGB
  bool tiled = false;
  uint32_t format = 0x86;
  uint32_t word5 = 0x200;
};

struct FeResource {
  QByteArray name;
  std::vector<FeItem> items;
};

inline void PutU32(QByteArray& bytes, qsizetype at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  qToBigEndian<uint32_t>(value, reinterpret_cast<uchar*>(bytes.data() + at));
}

inline void Align(QByteArray& bytes, int to) {
  while (bytes.size() % to) bytes.append('\0');
}

inline QByteArray PixelData(const QImage& image, bool tiled, uint32_t pitch) {
  const uint32_t rows = tiled ? (image.height() + 31) / 32 * 32 : image.height();
  QByteArray data(qsizetype(pitch) * rows * 4, '\0');
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const uint32_t at = tiled ? TiledOffset(x, y, pitch) : (uint32_t(y) * pitch + x) * 4;
      data[at] = char(qAlpha(p));
      data[at + 1] = char(qRed(p));
      data[at + 2] = char(qGreen(p));
      data[at + 3] = char(qBlue(p));
    }
  }
  return data;
}

inline QByteArray BuildFeArchive(const std::vector<FeResource>& resources) {
  QByteArray out(16, '\0');
  PutU32(out, 8, uint32_t(resources.size()));
  PutU32(out, 12, 16);
  const qsizetype table = out.size();
  out.resize(table + 4 * resources.size(), '\0');
  for (size_t r = 0; r < resources.size(); ++r) {
    Align(out, 4);
    const qsizetype record = out.size();
    out.resize(record + 8, '\0');
    PutU32(out, table + 4 * r, uint32_t(record));
    PutU32(out, record, uint32_t(out.size()));
    out.append(resources[r].name);
    out.append('\0');
    Align(out, 16);
    const qsizetype body = out.size();
    PutU32(out, record + 4, uint32_t(body));
    const auto& items = resources[r].items;
    out.resize(body + 16 + 4 * items.size(), '\0');
    PutU32(out, body + 4, uint32_t(items.size()));
    PutU32(out, body + 8, 16);
    for (size_t i = 0; i < items.size(); ++i) {
      Align(out, 16);
      const qsizetype item = out.size();
      PutU32(out, body + 16 + 4 * i, uint32_t(item - body));
      const FeItem& it = items[i];
      const uint32_t width = it.image.width(), height = it.image.height();
      const uint32_t pitch = (width + 31) / 32 * 32;
      const QByteArray pixels = PixelData(it.image, it.tiled, pitch);
      out.resize(item + 128, '\0');
      PutU32(out, item + 44, 128 + uint32_t(pixels.size()));
      PutU32(out, item + 48, 128);
      PutU32(out, item + 68, (it.tiled ? 0x80000000u : 0u) | ((pitch / 32) << 22));
      PutU32(out, item + 72, it.format);
      PutU32(out, item + 76, (width - 1) | ((height - 1) << 13));
      PutU32(out, item + 88, it.word5);
      out.append(pixels);
    }
  }
  return out;
}

// A 512 x 128 logo: a transparent surround, an opaque band from x 64 to 447 and y 32 to 95, red
// in its left half and blue in its right half, with a colour pattern that shows misplaced pixels.
inline QImage SampleLogo(int width = 512, int height = 128) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = height / 4; y < height * 3 / 4; ++y) {
    for (int x = width / 8; x < width * 7 / 8; ++x) {
      const bool left = x < width / 2;
      image.setPixel(x, y, qRgba(left ? 255 : x % 7, (x * 3 + y) % 256, left ? y % 5 : 255, 255));
    }
  }
  return image;
}

}  // namespace morvane::installer::testing
