// Host folders the runtime and the game program start from.
#pragma once

#include <filesystem>

namespace rex::filesystem {

// The folder holding the running program (empty when it cannot be found).
std::filesystem::path GetExecutableFolder();
// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share, else the current folder.
std::filesystem::path GetUserFolder();

}  // namespace rex::filesystem
