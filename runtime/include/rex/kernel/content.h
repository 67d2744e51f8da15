// The console's content (saved games and other packages) over folders on the host, so that a
// save outlives the program. Under the content root (<user data root>/content):
//
//   <XUID, 16 hex digits>/<title id, 8 hex digits>/<content type, 8 hex digits>/<file name>/
//       the item's files, the folder a created or opened item is mounted from as its root name;
//   <XUID>/<title id>/<content type>.meta/<file name>.header
//       the item's display name: its UTF-16 units, big-endian, without the terminator;
//   <XUID>/<title id>/<content type>.meta/<file name>.thumbnail
//       the image set as the item's thumbnail.
//
// There is one storage device, always present. Items belong to the signed-in user. Files
// written on a mounted item replace their target only when closed, so a save interrupted
// half-way leaves the previous one whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rex/memory/be.h"

namespace rex::kernel {

inline constexpr uint32_t kContentDeviceId = 1;
inline constexpr uint32_t kContentDeviceType = 1;  // a fixed drive
inline constexpr char16_t kContentDeviceName[] = u"Hard Drive";
inline constexpr uint32_t kDisplayNameLength = 128;  // UTF-16 units
inline constexpr uint32_t kContentFileNameSize = 42;

// The console's description of a content item (308 bytes); the game knows it as
// `ContentData`.
struct XContentData {
  be<uint32_t> device_id;
  be<uint32_t> content_type;
  be<uint16_t> display_name[kDisplayNameLength];  // terminated unless all 128 units are used
  char file_name[kContentFileNameSize];           // terminated unless all 42 bytes are used
  uint8_t padding[2];
};
static_assert(sizeof(XContentData) == 308);
static_assert(offsetof(XContentData, display_name) == 8);
static_assert(offsetof(XContentData, file_name) == 264);

// XamContentGetDeviceData's record (80 bytes): +0 device id, +4 device type, +8 total bytes,
// +16 free bytes (both 64-bit), +24 the device's name, UTF-16[28].
inline constexpr uint32_t kDeviceDataSize = 80;
inline constexpr uint32_t kDeviceNameCapacity = 28;

// How XamContentCreate treats an item that exists or does not.
enum ContentDisposition : uint32_t {
  kCreateNew = 1,         // only a new item
  kCreateAlways = 2,      // a new item, or the old one emptied
  kOpenExisting = 3,      // only an existing item
  kOpenAlways = 4,        // the existing item, or a new one
  kTruncateExisting = 5,  // only an existing item, emptied
};
// What XamContentCreate did, for its optional answer.
inline constexpr uint32_t kContentCreated = 1;
inline constexpr uint32_t kContentOpened = 2;

class ContentManager {
 public:
  explicit ContentManager(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // Each answers 0 or the console's error code. `user` is a user index.
  // Creates or opens the item and mounts its folder as `root_name` (writes atomic).
  uint32_t Create(uint32_t user, std::string_view root_name, const XContentData& data,
                  uint32_t disposition, uint32_t* what_happened);
  // Unmounts an item this manager mounted.
  uint32_t Close(std::string_view root_name);
  // Removes an item that is not mounted, with its display name and thumbnail.
  uint32_t Delete(uint32_t user, const XContentData& data);
  uint32_t SetThumbnail(uint32_t user, const XContentData& data, std::span<const uint8_t> image);
  // Whether `user` created the item (the items here are all their owner's).
  uint32_t GetCreator(uint32_t user, const XContentData& data, bool* is_creator);
  // The user's items of `content_type` on `device_id` (0 = any device), in file-name order.
  uint32_t List(uint32_t user, uint32_t device_id, uint32_t content_type,
                std::vector<XContentData>* items);

  // Total and free bytes of the storage device: those of the host volume that holds the root.
  void Space(uint64_t* total, uint64_t* free) const;

  // The host folder of an item and of its metadata (tests and diagnostics).
  std::filesystem::path ItemFolder(uint32_t content_type, std::string_view file_name) const;
  std::filesystem::path MetaFolder(uint32_t content_type) const;

 private:
  // Checks the user, the device and the file name; 0 and the file name, or the error.
  uint32_t Check(uint32_t user, const XContentData& data, std::string* file_name) const;
  std::filesystem::path TitleFolder() const;

  const std::filesystem::path root_;
  std::mutex mutex_;
  // Mounted items by root name, lower-cased: their folders.
  std::map<std::string, std::filesystem::path> mounted_;
};

// The running title's content manager: the one installed, or else one over <user data
// root>/content of the runtime that owns the running kernel state. Null when neither exists.
ContentManager* content_manager();
// Installs a manager in place of the runtime's (null takes it away again).
void set_content_manager(ContentManager* manager);

// The file name of a description: up to its terminator or all 42 bytes.
std::string ContentFileName(const XContentData& data);

}  // namespace rex::kernel
