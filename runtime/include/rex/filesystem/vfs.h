// The guest's devices: a guest path "device:\dir\file" names a file inside the host folder
// mounted as that device. Names are matched without regard to case, so game data extracted
// with any case is found, and no guest path leads out of its device's folder: parent steps,
// paths without a mounted device and links that point elsewhere are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace rex::filesystem {

struct MountOptions {
  bool read_only = false;      // writes, creation and removal are refused
  bool atomic_writes = false;  // a file opened for writing replaces its target only when closed
};

// Mounts `host_folder` as `device` (a name without its colon, matched without regard to case).
// False when the device is already mounted or the folder is not a usable folder.
bool MountDevice(std::string_view device, const std::filesystem::path& host_folder,
                 MountOptions options);
// False when the device is not mounted. Files already open on it stay usable.
bool UnmountDevice(std::string_view device);
bool IsDeviceMounted(std::string_view device);

// Where a guest path leads.
enum class PathState {
  kRefused,        // no mounted device, or the path would leave its device's folder
  kParentMissing,  // a folder on the way does not exist
  kMissing,        // the folder exists; the last name does not
  kExists,
};

struct ResolvedPath {
  PathState state = PathState::kRefused;
  // The host path: existing names as they are on the host, missing ones as the guest wrote
  // them. Empty when refused.
  std::filesystem::path host;
  // The device's folder (with links resolved) and its options.
  std::filesystem::path device_root;
  MountOptions options;
};

// Resolves a guest path against the mounted devices. Both '\' and '/' separate names; empty
// names and "." are skipped.
ResolvedPath ResolveGuestPath(std::string_view guest_path);

// The folder part and the last name of a guest path ("game:\a\*.dat" -> "game:\a", "*.dat").
void SplitGuestPath(std::string_view guest_path, std::string_view* folder, std::string_view* name);

// ASCII comparison without regard to case, as the guest's file names compare.
bool NamesEqual(std::string_view a, std::string_view b);
// Matches a name against a search pattern: '*' any run of characters, '?' any one character,
// without regard to case; "*.*" matches every name.
bool NameMatches(std::string_view pattern, std::string_view name);

}  // namespace rex::filesystem
