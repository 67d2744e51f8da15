// The game's icon: the title logo read out of the front-end archive, drawn on a rounded plate,
// and written as PNG files and an icns file; also the application bundle's fixed texts.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace morvane::installer {

// Resolves `components` below `base`, each matched without regard to case. An unmatched
// component and the rest are joined on as given.
QString FindIgnoringCase(const QString& base, const QStringList& components);

// Pixel (x, y) of a tiled texture with a row pitch of `pitch` pixels: its byte offset.
uint32_t TiledOffset(uint32_t x, uint32_t y, uint32_t pitch);

// The title logo from "fe/FeMain.bin" below `gameFolder`, as 32-bit ARGB; or a null image with
// `error` set.
QImage ReadGameLogo(const QString& gameFolder, QString* error);

// A size x size icon of the logo on a dark plate; `macStyle` adds the margin, the rounded
// corners and the shadow.
QImage DrawGameIcon(const QImage& logo, int size, bool macStyle);

// Writes an icns file of the macStyle icons. Uses the system's iconutil where there is one,
// else writes the file itself. Empty on success, else the message.
QString WriteGameIcns(const QImage& logo, const QString& icnsPath);

// Writes an icns file from the PNG files of an iconset folder (icon_16x16.png ...
// icon_512x512@2x.png). Empty on success, else the message.
QString WriteIcnsFromIconset(const QString& iconsetDir, const QString& icnsPath);

// A 256 x 256 PNG of the icon without the plate's margin. Empty on success, else the message.
QString WriteGameIconPng(const QImage& logo, const QString& path);

// The --make-icon mode: draws the icons of a game folder or a picture into `outFolder`.
// Returns the exit status; reports on standard output.
int MakeIconCommand(const QString& source, const QString& outFolder);

// The bundle's property list and its start script for the launcher at `launcherPath`.
QString BundleInfoPlist();
QString BundleStartScript(const QString& launcherPath);
// The same for a launcher path given as the bytes of its name.
QByteArray BundleStartScriptBytes(const QByteArray& launcherPath);

}  // namespace morvane::installer
