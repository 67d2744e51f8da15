// Reading rules of the settings file morvane.conf, shared by the launcher, the installer and
// the game program's settings pages.
//
// One setting per line: "key = value". Blanks (space, tab, carriage return) around the line,
// the key and the value are dropped; "#" at the start of a line makes a comment; a line without
// "=" or with an empty key is skipped. Keys and values are byte strings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::conf {

struct Entry {
  std::string key;
  std::string value;
};

// Removes leading and trailing spaces, tabs and carriage returns.
std::string_view Trim(std::string_view text);

// One line (without its line feed) read as a setting; nullopt for blank, comment and
// malformed lines.
std::optional<Entry> ParseLine(std::string_view line);

// Whether a value tests as the given word: ASCII lower-cased, then compared exactly.
bool ValueIs(std::string_view value, std::string_view word);

class SettingsFile {
 public:
  // A missing or unreadable file reads as an empty one.
  static SettingsFile Load(const std::filesystem::path& path);
  static SettingsFile Parse(std::string_view text);

  // Every setting in file order, duplicates included.
  const std::vector<Entry>& entries() const { return entries_; }

  // The last occurrence of a key, or null.
  const std::string* Find(std::string_view key) const;
  // A value key: the last occurrence when it is not empty.
  std::optional<std::string> Value(std::string_view key) const;
  // Switch keys: the last occurrence tests as "true" / "false".
  bool IsTrue(std::string_view key) const;
  bool IsFalse(std::string_view key) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace morvane::conf
