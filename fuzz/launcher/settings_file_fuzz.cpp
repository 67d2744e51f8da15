// Any bytes read as a settings file: every entry is well formed, lookups find it, and the
// writers' "key = value" form reads back as the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings_file.h"

using morvane::conf::Entry;
using morvane::conf::SettingsFile;
using morvane::conf::Trim;

namespace {
void Require(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SettingsFile file = SettingsFile::Parse(text);

  std::string written;
  for (const Entry& entry : file.entries()) {
    Require(!entry.key.empty() && entry.key.front() != '#');
    Require(entry.key.find_first_of("=\n") == std::string::npos);
    Require(entry.value.find('\n') == std::string::npos);
    Require(Trim(entry.key).size() == entry.key.size());
    Require(Trim(entry.value).size() == entry.value.size());
    Require(file.Find(entry.key) != nullptr);
    written += entry.key + " = " + entry.value + "\n";
  }

  const SettingsFile again = SettingsFile::Parse(written);
  Require(again.entries().size() == file.entries().size());
  for (size_t i = 0; i < file.entries().size(); ++i) {
    Require(again.entries()[i].key == file.entries()[i].key);
    Require(again.entries()[i].value == file.entries()[i].value);
  }
  return 0;
}
