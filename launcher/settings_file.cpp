#include "settings_file.h"

#include <cstdio>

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
  // Plain C reads: a read error (a folder in the file's place, a failing disk) must give an
  // empty file, where the C++ stream buffer would throw out of the read.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return {};
  std::string text;
  char buffer[16384];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, count);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return {};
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
