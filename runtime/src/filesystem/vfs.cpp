#include "rex/filesystem/vfs.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace rex::filesystem {

namespace {

struct Device {
  std::filesystem::path root;  // links resolved
  MountOptions options;
};

std::mutex g_mutex;
std::map<std::string, Device>& Devices() {
  static auto* devices = new std::map<std::string, Device>();
  return *devices;
}

constexpr char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

std::string Key(std::string_view device) {
  std::string key(device);
  for (char& c : key) c = FoldLower(c);
  return key;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool ValidDeviceName(std::string_view device) {
  if (device.empty()) return false;
  for (char c : device) {
    if (c == ':' || c == '\0' || IsSeparator(c)) return false;
  }
  return true;
}

std::optional<Device> FindDevice(std::string_view device) {
  std::lock_guard lock(g_mutex);
  auto it = Devices().find(Key(device));
  if (it == Devices().end()) return std::nullopt;
  return it->second;
}

// Whether `path` (links resolved) lies inside `root` or is `root`.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  const std::filesystem::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// The host name of `name` inside `folder`: the name itself when it exists as written, else
// the first (in byte order) that equals it without regard to case; empty when none does.
std::string FindName(const std::filesystem::path& folder, const std::string& name) {
  struct stat st;
  if (::lstat((folder / name).c_str(), &st) == 0) return name;
  std::error_code ec;
  std::string best;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (NamesEqual(candidate, name) && (best.empty() || candidate < best)) {
      best = std::move(candidate);
    }
  }
  return best;
}

}  // namespace

bool MountDevice(std::string_view device, const std::filesystem::path& host_folder,
                 MountOptions options) {
  if (!ValidDeviceName(device) || host_folder.empty()) return false;
  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(host_folder, ec);
  if (ec || !std::filesystem::is_directory(root, ec) || ec) return false;
  std::lock_guard lock(g_mutex);
  return Devices().emplace(Key(device), Device{std::move(root), options}).second;
}

bool UnmountDevice(std::string_view device) {
  std::lock_guard lock(g_mutex);
  return Devices().erase(Key(device)) != 0;
}

bool IsDeviceMounted(std::string_view device) {
  std::lock_guard lock(g_mutex);
  return Devices().contains(Key(device));
}

ResolvedPath ResolveGuestPath(std::string_view guest_path) {
  const size_t colon = guest_path.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view device_name = guest_path.substr(0, colon);
  if (!ValidDeviceName(device_name)) return {};
  const std::optional<Device> device = FindDevice(device_name);
  if (!device) return {};

  std::vector<std::string> names;
  const std::string_view rest = guest_path.substr(colon + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(start, end - start);
    if (name.find('\0') != std::string_view::npos) return {};
    if (name == "..") return {};
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }

  ResolvedPath result;
  result.device_root = device->root;
  result.options = device->options;
  result.state = PathState::kExists;
  std::filesystem::path current = device->root;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    if (result.state != PathState::kExists) {
      current /= names[i];
      continue;
    }
    const std::string found = FindName(current, names[i]);
    if (found.empty()) {
      current /= names[i];
      result.state = last ? PathState::kMissing : PathState::kParentMissing;
      continue;
    }
    current /= found;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) {
      // A link counts only when it ends inside the device's folder; a dangling one would let a
      // creation follow it anywhere.
      const std::filesystem::path target = std::filesystem::canonical(current, ec);
      if (ec || !Inside(target, device->root)) return {};
    }
    if (!last && !std::filesystem::is_directory(current, ec)) {
      result.state = PathState::kParentMissing;
    }
  }
  result.host = std::move(current);
  return result;
}

void SplitGuestPath(std::string_view guest_path, std::string_view* folder, std::string_view* name) {
  const size_t colon = guest_path.find(':');
  const size_t from = colon == std::string_view::npos ? 0 : colon + 1;
  size_t cut = std::string_view::npos;
  for (size_t i = guest_path.size(); i > from; --i) {
    if (IsSeparator(guest_path[i - 1])) {
      cut = i - 1;
      break;
    }
  }
  if (cut == std::string_view::npos) {
    *folder = guest_path.substr(0, from);
    *name = guest_path.substr(from);
  } else {
    *folder = guest_path.substr(0, cut);
    *name = guest_path.substr(cut + 1);
  }
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldLower(a[i]) != FoldLower(b[i])) return false;
  }
  return true;
}

bool NameMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  // Greedy matching that returns to the last '*' on a mismatch.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldLower(pattern[p]) == FoldLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace rex::filesystem
