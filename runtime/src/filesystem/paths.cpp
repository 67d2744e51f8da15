#include "rex/filesystem/paths.h"

#include <cstdlib>
#include <system_error>

namespace rex::filesystem {

std::filesystem::path GetExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::filesystem::path GetUserFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share";
  std::error_code ec;
  return std::filesystem::current_path(ec);
}

}  // namespace rex::filesystem
