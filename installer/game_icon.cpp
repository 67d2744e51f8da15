#include "game_icon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

#include "settings_io.h"

namespace morvane::installer {

namespace {

constexpr uint32_t kMaxCount = 4096;

// Big-endian reads at absolute offsets of the front-end archive.
class ArchiveReader {
 public:
  explicit ArchiveReader(QFile& file) : file_(file) {}

  bool U32(qint64 offset, uint32_t* out) {
    uchar bytes[4];
    if (!Read(offset, bytes, 4)) return false;
    *out = qFromBigEndian<uint32_t>(bytes);
    return true;
  }

  bool Read(qint64 offset, void* out, qint64 length) {
    if (offset < 0 || offset + length > file_.size() || !file_.seek(offset)) return false;
    return file_.read(static_cast<char*>(out), length) == length;
  }

  // A zero-terminated name, at most 31 bytes read; at least one byte must be there.
  bool Name(qint64 offset, QByteArray* out) {
    if (offset < 0 || !file_.seek(offset)) return false;
    QByteArray bytes = file_.read(31);
    if (bytes.isEmpty()) return false;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    *out = bytes;
    return true;
  }

  qint64 size() const { return file_.size(); }

 private:
  QFile& file_;
};

// The body of the first resource named `wanted`, or -1.
qint64 FindResource(ArchiveReader& in, const QByteArray& wanted) {
  uint32_t count = 0, table = 0;
  if (!in.U32(8, &count) || !in.U32(12, &table) || count < 1 || count > kMaxCount) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0, nameOffset = 0, body = 0;
    QByteArray name;
    if (!in.U32(qint64(table) + 4 * qint64(i), &record) || !in.U32(record, &nameOffset) ||
        !in.U32(qint64(record) + 4, &body) || !in.Name(nameOffset, &name)) {
      return -1;
    }
    if (name == wanted) return body;
  }
  return -1;
}

// The image of one item when it is a 32-bit texture of the logo's shape; a null image otherwise.
QImage ReadLogoItem(ArchiveReader& in, qint64 item) {
  uint32_t end = 0, start = 0;
  uint32_t words[6];
  if (!in.U32(item + 44, &end) || !in.U32(item + 48, &start)) return {};
  for (int i = 0; i < 6; ++i) {
    if (!in.U32(item + 68 + 4 * i, &words[i])) return {};
  }
  const bool tiled = (words[0] >> 31) != 0;
  const uint32_t pitch = ((words[0] >> 22) & 0x1FF) * 32;
  const uint32_t width = (words[2] & 0x1FFF) + 1;
  const uint32_t height = ((words[2] >> 13) & 0x1FFF) + 1;
  if ((words[1] & 0xFF) != 0x86 || (words[5] & 0x600) != 0x200) return {};
  if (width < 512 || width > 4096 || width != 4 * height || pitch <= width - 1) return {};
  const uint32_t rows = tiled ? (height + 31) / 32 * 32 : height;
  const qint64 bytes = qint64(pitch) * rows * 4;
  if (start >= end || qint64(end - start) < bytes) return {};
  QByteArray pixels(bytes, Qt::Uninitialized);
  if (!in.Read(item + start, pixels.data(), bytes)) return {};

  QImage image(int(width), int(height), QImage::Format_ARGB32);
  const auto* data = reinterpret_cast<const uchar*>(pixels.constData());
  for (uint32_t y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t offset = tiled ? TiledOffset(x, y, pitch) : (y * pitch + x) * 4;
      const uchar* p = data + offset;
      line[x] = qRgba(p[1], p[2], p[3], p[0]);
    }
  }
  return image;
}

// A logo has a transparent surround and an opaque body.
bool LooksLikeLogo(const QImage& image) {
  const qint64 total = qint64(image.width()) * image.height();
  qint64 clear = 0, opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(line[x]);
      clear += alpha == 0;
      opaque += alpha == 255;
    }
  }
  return clear > 0.2 * total && clear < 0.8 * total && opaque > 0.15 * total;
}

QImage FindLogo(ArchiveReader& in, const QByteArray& name) {
  const qint64 body = FindResource(in, name);
  if (body < 0) return {};
  uint32_t count = 0, table = 0;
  if (!in.U32(body + 4, &count) || !in.U32(body + 8, &table) || count < 1 || count > kMaxCount) {
    return {};
  }
  std::vector<uint32_t> items(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.U32(body + table + 4 * qint64(i), &items[i])) return {};
  }
  for (uint32_t item : items) {
    QImage image = ReadLogoItem(in, body + item);
    if (!image.isNull() && LooksLikeLogo(image)) return image;
  }
  return {};
}

// The smallest rectangle holding every pixel with alpha 128 or more; the whole image if none.
QRect VisibleBox(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) < 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return image.rect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void Report(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

QString SavePng(const QImage& image, const QString& path) {
  return image.save(path, "PNG") ? QString() : Tr("cannot write %1").arg(path);
}

}  // namespace

QString FindIgnoringCase(const QString& base, const QStringList& components) {
  QDir current(base);
  for (qsizetype i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const QStringList names =
        current.entryList(last ? QDir::Files | QDir::Hidden | QDir::System
                               : QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDir::Unsorted);
    QString match;
    for (const QString& name : names) {
      if (name.compare(components[i], Qt::CaseInsensitive) == 0) {
        match = name;
        break;
      }
    }
    if (match.isEmpty()) {
      return current.path() + QLatin1Char('/') + components.mid(i).join(QLatin1Char('/'));
    }
    if (last) return current.filePath(match);
    current.setPath(current.filePath(match));
  }
  return current.path();
}

uint32_t TiledOffset(uint32_t x, uint32_t y, uint32_t pitch) {
  const uint32_t tile = (y >> 5) * (pitch >> 5) + (x >> 5);
  return (tile << 12) | (((((y >> 2) & 2) + (x >> 3)) & 3) << 6) | ((y << 7) & 0xF00) |
         ((x << 3) & 0x20) | ((y & 1) << 4) | ((x & 3) << 2);
}

QImage ReadGameLogo(const QString& gameFolder, QString* error) {
  const QString path =
      FindIgnoringCase(gameFolder, {QStringLiteral("fe"), QStringLiteral("FeMain.bin")});
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = Tr("cannot open %1").arg(path);
    return {};
  }
  ArchiveReader in(file);
  for (const char* name : {"title", "k9title"}) {
    QImage logo = FindLogo(in, QByteArray(name));
    if (!logo.isNull()) return logo;
  }
  *error = Tr("%1 has no title logo where the retail disc has it").arg(path);
  return {};
}

QImage DrawGameIcon(const QImage& logoIn, int size, bool macStyle) {
  const QImage logo = logoIn.format() == QImage::Format_ARGB32
                          ? logoIn
                          : logoIn.convertToFormat(QImage::Format_ARGB32);
  QImage canvas(1024, 1024, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  const QRectF plate = macStyle ? QRectF(100, 100, 824, 824) : QRectF(0, 0, 1024, 1024);
  const double radius = macStyle ? 185.4 : 0.0;
  QPainterPath outline;
  outline.addRoundedRect(plate, radius, radius);

  if (macStyle) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 9));
    for (int i = 0; i < 12; ++i) {
      const double v = 14 - 1.5 * i;
      const QRectF layer(plate.x() - v, plate.y() + 10 - v, plate.width() + 2 * v,
                         plate.height() + 2 * v);
      painter.drawRoundedRect(layer, radius + v, radius + v);
    }
  }

  QLinearGradient body(plate.topLeft(), plate.bottomLeft());
  body.setColorAt(0, QColor(44, 44, 49));
  body.setColorAt(1, QColor(8, 8, 10));
  painter.fillPath(outline, body);

  painter.setClipPath(outline);
  QRadialGradient glow(plate.center(), 0.62 * plate.width());
  glow.setColorAt(0, QColor(200, 28, 20, 120));
  glow.setColorAt(1, QColor(200, 28, 20, 0));
  painter.fillRect(plate, glow);

  const QRect box = VisibleBox(logo);
  if (size > 32) {
    const double width = 0.9 * plate.width();
    const double height = width * box.height() / box.width();
    const QRectF target(plate.center().x() - width / 2, plate.center().y() - height / 2, width,
                        height);
    painter.drawImage(target, logo, QRectF(box));
  } else {
    QImage part = logo.copy(box.x(), box.y(), std::min(box.width(), box.height()), box.height())
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
      QPainter fade(&part);
      fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      QLinearGradient ramp(0, 0, part.width(), 0);
      ramp.setColorAt(0, QColor(0, 0, 0, 255));
      ramp.setColorAt(0.78, QColor(0, 0, 0, 255));
      ramp.setColorAt(1, QColor(0, 0, 0, 0));
      fade.fillRect(part.rect(), ramp);
    }
    const double side = 0.88 * plate.width();
    painter.drawImage(
        QRectF(plate.center().x() - side / 2, plate.center().y() - side / 2, side, side), part);
  }

  painter.setClipping(false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 28), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  const double inner = std::max(radius - 2, 0.0);
  painter.drawRoundedRect(plate.adjusted(2, 2, -2, -2), inner, inner);
  painter.end();

  return canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString WriteIcnsFromIconset(const QString& iconsetDir, const QString& icnsPath) {
  // Element types of the PNG-carrying icon sizes, by iconset file.
  static const struct {
    const char* type;
    const char* file;
  } kElements[] = {
      {"icp4", "icon_16x16.png"},   {"ic11", "icon_16x16@2x.png"},
      {"icp5", "icon_32x32.png"},   {"ic12", "icon_32x32@2x.png"},
      {"ic07", "icon_128x128.png"}, {"ic13", "icon_128x128@2x.png"},
      {"ic08", "icon_256x256.png"}, {"ic14", "icon_256x256@2x.png"},
      {"ic09", "icon_512x512.png"}, {"ic10", "icon_512x512@2x.png"},
  };
  QByteArray body;
  for (const auto& element : kElements) {
    const QString path = QDir(iconsetDir).filePath(QLatin1String(element.file));
    QFile png(path);
    if (!png.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = png.readAll();
    uchar length[4];
    qToBigEndian<uint32_t>(uint32_t(data.size() + 8), length);
    body += QByteArray(element.type, 4);
    body += QByteArray(reinterpret_cast<const char*>(length), 4);
    body += data;
  }
  if (body.isEmpty()) return Tr("cannot read %1").arg(iconsetDir);
  uchar total[4];
  qToBigEndian<uint32_t>(uint32_t(body.size() + 8), total);
  QSaveFile out(icnsPath);
  if (!out.open(QIODevice::WriteOnly) || out.write("icns", 4) != 4 ||
      out.write(reinterpret_cast<const char*>(total), 4) != 4 || out.write(body) != body.size() ||
      !out.commit()) {
    return Tr("cannot write %1").arg(icnsPath);
  }
  return {};
}

QString WriteGameIcns(const QImage& logo, const QString& icnsPath) {
  QTemporaryDir temp;
  const QString iconset =
      temp.isValid() ? temp.filePath(QStringLiteral("morvane.iconset")) : QString();
  if (!temp.isValid() || !QDir().mkpath(iconset)) {
    return Tr("no temporary directory for the icon");
  }
  for (int s : {16, 32, 128, 256, 512}) {
    const QString name = QStringLiteral("icon_%1x%1").arg(s);
    if (QString e = SavePng(DrawGameIcon(logo, s, true), iconset + "/" + name + ".png");
        !e.isEmpty()) {
      return e;
    }
    if (QString e = SavePng(DrawGameIcon(logo, 2 * s, true), iconset + "/" + name + "@2x.png");
        !e.isEmpty()) {
      return e;
    }
  }

  const QString iconutil = QStringLiteral("/usr/bin/iconutil");
  if (!QFileInfo(iconutil).isExecutable()) return WriteIcnsFromIconset(iconset, icnsPath);

  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(iconutil, {QStringLiteral("-c"), QStringLiteral("icns"),
                         QFileInfo(iconset).absoluteFilePath(), QStringLiteral("-o"), icnsPath});
  const bool finished = child.waitForFinished(30000);
  if (finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
      QFileInfo::exists(icnsPath)) {
    return {};
  }
  child.kill();
  child.waitForFinished(1000);
  QFile::remove(icnsPath);
  const QString output = QString::fromUtf8(child.readAll()).trimmed().left(200);
  return Tr("iconutil failed: %1").arg(output);
}

QString WriteGameIconPng(const QImage& logo, const QString& path) {
  return SavePng(DrawGameIcon(logo, 256, false), path);
}

int MakeIconCommand(const QString& source, const QString& outFolder) {
  QImage logo;
  QString error;
  if (QFileInfo(source).isFile()) {
    logo = QImage(source);
  } else {
    logo = ReadGameLogo(source, &error);
  }
  if (logo.isNull()) {
    if (error.isEmpty()) error = Tr("cannot read %1").arg(source);
    Report(Tr("no icon: ") + error);
    return 1;
  }
  const QDir out(outFolder);
  if (!QDir().mkpath(outFolder) || !logo.save(out.filePath(QStringLiteral("logo.png")), "PNG")) {
    Report(Tr("cannot write into ") + out.absolutePath());
    return 1;
  }
  Report(Tr("logo: ") + QString::number(logo.width()) + QLatin1Char('x') +
         QString::number(logo.height()));
  const int sizes[] = {16, 32, 64, 128, 256, 512, 1024};
  for (int s : sizes) {
    DrawGameIcon(logo, s, true)
        .save(out.filePath(QStringLiteral("icon-macos-%1.png").arg(s)), "PNG");
  }
  for (int s : sizes) {
    DrawGameIcon(logo, s, false)
        .save(out.filePath(QStringLiteral("icon-linux-%1.png").arg(s)), "PNG");
  }
  if (QString e = WriteGameIconPng(logo, out.filePath(QStringLiteral("skarvel-kalbrun.png")));
      !e.isEmpty()) {
    Report(e);
    return 1;
  }
  if (QString e = WriteGameIcns(logo, out.filePath(QStringLiteral("morvane.icns"))); !e.isEmpty()) {
    Report(e);
    return 1;
  }
  Report(Tr("written: ") + out.absolutePath());
  return 0;
}

QString BundleInfoPlist() {
  return QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "  <key>CFBundleExecutable</key><string>skarvel-kalbrun</string>\n"
      "  <key>CFBundleIdentifier</key><string>morvane.skarvel-kalbrun</string>\n"
      "  <key>CFBundleName</key><string>Skarvel Kalbrun</string>\n"
      "  <key>CFBundlePackageType</key><string>APPL</string>\n"
      "  <key>CFBundleIconFile</key><string>morvane</string>\n"
      "  <key>LSApplicationCategoryType</key><string>public.app-category.racing-games</string>\n"
      "  <key>NSHighResolutionCapable</key><true/>\n"
      "</dict>\n"
      "</plist>\n");
}

QByteArray BundleStartScriptBytes(const QByteArray& launcherPath) {
  // Inside double quotes the shell still expands $, ` and \: escape them so that any folder
  // name reaches the launcher as it is.
  QByteArray quoted;
  for (char c : launcherPath) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return "#!/bin/sh\nexec \"" + quoted + "\" \"$@\"\n";
}

QString BundleStartScript(const QString& launcherPath) {
  return QString::fromUtf8(BundleStartScriptBytes(launcherPath.toUtf8()));
}

}  // namespace morvane::installer
