#include "settings_file.h"

#include <fstream>
#include <iterator>

namespace morvane::conf {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::optional<Entry> ParseLine(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;
  size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = Trim(trimmed.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return Entry{std::string(key), std::string(Trim(trimmed.substr(eq + 1)))};
}

bool ValueIs(std::string_view value, std::string_view word) {
  if (value.size() != word.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

SettingsFile SettingsFile::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return Parse(text);
}

SettingsFile SettingsFile::Parse(std::string_view text) {
  SettingsFile file;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (auto entry = ParseLine(text.substr(pos, end - pos))) {
      file.entries_.push_back(std::move(*entry));
    }
    pos = end + 1;
  }
  return file;
}

const std::string* SettingsFile::Find(std::string_view key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

std::optional<std::string> SettingsFile::Value(std::string_view key) const {
  const std::string* value = Find(key);
  if (!value || value->empty()) return std::nullopt;
  return *value;
}

bool SettingsFile::IsTrue(std::string_view key) const {
  const std::string* value = Find(key);
  return value && ValueIs(*value, "true");
}

bool SettingsFile::IsFalse(std::string_view key) const {
  const std::string* value = Find(key);
  return value && ValueIs(*value, "false");
}

}  // namespace morvane::conf
