// Values fixed when the installer is built (see installer/CMakeLists.txt).
#pragma once

#include <QString>

namespace morvane::installer {

struct BuildSettings {
  // Accepted disc images: the release with 832 files, then the one with 803; lower-case hex,
  // empty when the build was not given it.
  QString discDigestFirst;
  QString discDigestSecond;
  // default.xex of the American release; empty: every disc counts as European.
  QString usXexDigest;
  // The lobby server proposed in the Network tab; may be empty.
  QString defaultLobbyServer;

  // The values this program was built with.
  static BuildSettings FromBuild();
};

}  // namespace morvane::installer
