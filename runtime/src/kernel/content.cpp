#include "rex/kernel/content.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "rex/filesystem/vfs.h"
#include "rex/kernel/user.h"
#include "rex/kernel/xam_call.h"
#include "rex/logging.h"
#include "rex/system/kernel_state.h"
#include "rex/system/runtime.h"

namespace rex::kernel {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxRootNameLength = 64;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A file name becomes a folder name on the host: it must stay one name inside its folder.
bool UsableFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

bool UsableRootName(std::string_view name) {
  if (name.empty() || name.size() > kMaxRootNameLength) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == ':' || c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

uint32_t ErrorOf(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device ? kErrorDiskFull : kErrorAccessDenied;
}

// Writes a small file whole or not at all: beside it first, then renamed over it.
bool WriteWhole(const fs::path& path, const void* data, size_t size, std::error_code& ec) {
  fs::path temp = path;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      ec = std::make_error_code(std::errc::permission_denied);
      return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      ec = std::make_error_code(std::errc::no_space_on_device);
      fs::remove(temp, ec);
      ec = std::make_error_code(std::errc::no_space_on_device);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  return !ec;
}

std::vector<uint16_t> DisplayNameOf(const XContentData& data) {
  std::vector<uint16_t> units;
  for (uint32_t i = 0; i < kDisplayNameLength && data.display_name[i] != 0; ++i)
    units.push_back(data.display_name[i]);
  return units;
}

// Reads an item's display name; empty when the header is missing or not a display name.
bool ReadDisplayName(const fs::path& header, std::vector<uint16_t>* units) {
  std::ifstream in(header, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes(2 * kDisplayNameLength + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const size_t n = static_cast<size_t>(in.gcount());
  if (n % 2 != 0 || n > 2 * kDisplayNameLength) return false;
  units->clear();
  for (size_t i = 0; i < n; i += 2) {
    const uint16_t unit = static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]);
    if (unit == 0) return false;
    units->push_back(unit);
  }
  return true;
}

std::atomic<ContentManager*> g_installed{nullptr};

}  // namespace

std::string ContentFileName(const XContentData& data) {
  return std::string(data.file_name, strnlen(data.file_name, kContentFileNameSize));
}

ContentManager::ContentManager(fs::path root) : root_(std::move(root)) {}

fs::path ContentManager::TitleFolder() const {
  system::KernelState* kernel = system::kernel_state();
  const uint32_t title = kernel ? kernel->title_id() : 0;
  return root_ / fmt::format("{:016X}", SignedInUserXuid()) / fmt::format("{:08X}", title);
}

fs::path ContentManager::ItemFolder(uint32_t content_type, std::string_view file_name) const {
  return TitleFolder() / fmt::format("{:08X}", content_type) / fs::path(std::string(file_name));
}

fs::path ContentManager::MetaFolder(uint32_t content_type) const {
  return TitleFolder() / fmt::format("{:08X}.meta", content_type);
}

uint32_t ContentManager::Check(uint32_t user, const XContentData& data,
                               std::string* file_name) const {
  if (!IsUserSignedIn(user)) return kErrorNoSuchUser;
  if (data.device_id != kContentDeviceId) return kErrorDeviceNotConnected;
  *file_name = ContentFileName(data);
  if (!UsableFileName(*file_name)) return kErrorInvalidName;
  return 0;
}

uint32_t ContentManager::Create(uint32_t user, std::string_view root_name, const XContentData& data,
                                uint32_t disposition, uint32_t* what_happened) {
  std::string name;
  if (uint32_t error = Check(user, data, &name)) return error;
  if (!UsableRootName(root_name)) return kErrorInvalidParameter;
  if (disposition < kCreateNew || disposition > kTruncateExisting) return kErrorInvalidParameter;

  std::lock_guard lock(mutex_);
  if (filesystem::IsDeviceMounted(root_name)) return kErrorAlreadyExists;
  const fs::path folder = ItemFolder(data.content_type, name);
  const fs::path meta = MetaFolder(data.content_type);
  std::error_code ec;
  const bool exists = fs::is_directory(folder, ec);
  if (exists && disposition == kCreateNew) return kErrorAlreadyExists;
  if (!exists && (disposition == kOpenExisting || disposition == kTruncateExisting))
    return kErrorPathNotFound;

  const bool empty_it =
      exists && (disposition == kCreateAlways || disposition == kTruncateExisting);
  if (empty_it) {
    std::vector<fs::path> old_files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
      old_files.push_back(entry.path());
    if (ec) return ErrorOf(ec);
    for (const fs::path& path : old_files) {
      fs::remove_all(path, ec);
      if (ec) return ErrorOf(ec);
    }
  }
  if (!exists) {
    fs::create_directories(folder, ec);
    if (ec) return ErrorOf(ec);
  }
  if (!exists || disposition == kCreateAlways) {
    // The description's display name goes with a new or replaced item.
    const std::vector<uint16_t> units = DisplayNameOf(data);
    std::vector<uint8_t> bytes;
    for (uint16_t u : units) {
      bytes.push_back(static_cast<uint8_t>(u >> 8));
      bytes.push_back(static_cast<uint8_t>(u));
    }
    fs::create_directories(meta, ec);
    if (ec || !WriteWhole(meta / (name + ".header"), bytes.data(), bytes.size(), ec)) {
      const uint32_t error = ErrorOf(ec);
      if (!exists) fs::remove_all(folder, ec);
      return error;
    }
  }
  if (!filesystem::MountDevice(root_name, folder, {.read_only = false, .atomic_writes = true})) {
    GetLogger("kernel")->error("content: cannot mount {} as {}", folder.string(), root_name);
    if (!exists) {
      // A new item that cannot be used is not left behind to be listed.
      fs::remove_all(folder, ec);
      fs::remove(meta / (name + ".header"), ec);
    }
    return kErrorAccessDenied;
  }
  mounted_[Lower(root_name)] = folder;
  if (what_happened) *what_happened = exists ? kContentOpened : kContentCreated;
  return 0;
}

uint32_t ContentManager::Close(std::string_view root_name) {
  std::lock_guard lock(mutex_);
  auto it = mounted_.find(Lower(root_name));
  if (it == mounted_.end()) return kErrorNotFound;
  filesystem::UnmountDevice(root_name);
  mounted_.erase(it);
  return 0;
}

uint32_t ContentManager::Delete(uint32_t user, const XContentData& data) {
  std::string name;
  if (uint32_t error = Check(user, data, &name)) return error;
  std::lock_guard lock(mutex_);
  const fs::path folder = ItemFolder(data.content_type, name);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return kErrorPathNotFound;
  // Files of a mounted item may be open: it is not removed under them.
  for (const auto& [root_name, mounted] : mounted_) {
    if (mounted == folder) return kErrorAccessDenied;
  }
  fs::remove_all(folder, ec);
  if (ec) return ErrorOf(ec);
  const fs::path meta = MetaFolder(data.content_type);
  fs::remove(meta / (name + ".header"), ec);
  fs::remove(meta / (name + ".thumbnail"), ec);
  return 0;
}

uint32_t ContentManager::SetThumbnail(uint32_t user, const XContentData& data,
                                      std::span<const uint8_t> image) {
  std::string name;
  if (uint32_t error = Check(user, data, &name)) return error;
  if (image.empty()) return kErrorInvalidParameter;
  std::lock_guard lock(mutex_);
  std::error_code ec;
  if (!fs::is_directory(ItemFolder(data.content_type, name), ec)) return kErrorPathNotFound;
  const fs::path meta = MetaFolder(data.content_type);
  fs::create_directories(meta, ec);
  if (ec || !WriteWhole(meta / (name + ".thumbnail"), image.data(), image.size(), ec))
    return ErrorOf(ec);
  return 0;
}

uint32_t ContentManager::GetCreator(uint32_t user, const XContentData& data, bool* is_creator) {
  std::string name;
  if (uint32_t error = Check(user, data, &name)) return error;
  std::error_code ec;
  if (!fs::is_directory(ItemFolder(data.content_type, name), ec)) return kErrorPathNotFound;
  *is_creator = true;
  return 0;
}

uint32_t ContentManager::List(uint32_t user, uint32_t device_id, uint32_t content_type,
                              std::vector<XContentData>* items) {
  if (!IsUserSignedIn(user)) return kErrorNoSuchUser;
  if (device_id != 0 && device_id != kContentDeviceId) return kErrorDeviceNotConnected;
  items->clear();
  std::lock_guard lock(mutex_);
  const fs::path folder = TitleFolder() / fmt::format("{:08X}", content_type);
  const fs::path meta = MetaFolder(content_type);
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code type_ec;
    if (!entry.is_directory(type_ec)) continue;
    std::string name = entry.path().filename().string();
    if (!UsableFileName(name) || name.size() > kContentFileNameSize) {
      GetLogger("kernel")->warn("content: {} is not an item (its name does not fit)",
                                entry.path().string());
      continue;
    }
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    XContentData data{};
    data.device_id = kContentDeviceId;
    data.content_type = content_type;
    std::memcpy(data.file_name, name.data(), name.size());
    std::vector<uint16_t> units;
    if (!ReadDisplayName(meta / (name + ".header"), &units)) {
      // An item without a usable display name is still listed, under its file name.
      GetLogger("kernel")->warn("content: {} has no readable display name; using its file name",
                                (folder / name).string());
      units.assign(name.begin(), name.end());
    }
    for (size_t i = 0; i < units.size() && i < kDisplayNameLength; ++i)
      data.display_name[i] = units[i];
    items->push_back(data);
  }
  return 0;
}

void ContentManager::Space(uint64_t* total, uint64_t* free) const {
  *total = *free = 0;
  std::error_code ec;
  fs::path at = root_;
  while (!at.empty() && !fs::exists(at, ec)) {
    if (at == at.parent_path()) break;
    at = at.parent_path();
  }
  const fs::space_info info = fs::space(at.empty() ? fs::path(".") : at, ec);
  if (ec) return;
  *total = info.capacity;
  *free = info.available;
}

ContentManager* content_manager() {
  if (ContentManager* installed = g_installed.load()) return installed;
  system::KernelState* kernel = system::kernel_state();
  Runtime* runtime = kernel ? kernel->runtime() : nullptr;
  if (!runtime || runtime->user_data_root().empty()) return nullptr;
  // One manager per user data root, kept for the life of the process.
  static std::mutex mutex;
  static std::map<fs::path, std::unique_ptr<ContentManager>>* managers =
      new std::map<fs::path, std::unique_ptr<ContentManager>>();
  std::lock_guard lock(mutex);
  auto& manager = (*managers)[runtime->user_data_root()];
  if (!manager) manager = std::make_unique<ContentManager>(runtime->user_data_root() / "content");
  return manager.get();
}

void set_content_manager(ContentManager* manager) { g_installed.store(manager); }

}  // namespace rex::kernel
