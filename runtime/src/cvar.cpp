#include "rex/cvar.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include "rex/logging.h"

// The runtime's own flags: folders, logging, window, input and online options that the launcher
// passes to the game program.
REXCVAR_DEFINE(std::string, game_data_root, "", "Storage",
               "Folder holding the game data (default.xex)");
REXCVAR_DEFINE(std::string, user_data_root, "", "Storage", "Folder for saves and user data");
REXCVAR_DEFINE(std::string, update_data_root, "", "Storage", "Folder holding title update data");
REXCVAR_DEFINE(std::string, cache_root, "", "Storage", "Folder for caches");
REXCVAR_DEFINE(std::string, metadata_root, "", "Storage", "Folder for title metadata");
REXCVAR_DEFINE(std::string, log_file, "", "Logging", "Log file path (empty: no log file)");
REXCVAR_DEFINE(std::string, log_level, "info", "Logging",
               "trace, debug, info, warn, error, critical or off");
REXCVAR_DEFINE(bool, log_verbose, false, "Logging", "Turn an info log level into trace");
REXCVAR_DEFINE(int32_t, log_max_file_size_mb, 0, "Logging",
               "Size at which the log file is rotated (0: never)");
REXCVAR_DEFINE(int32_t, log_max_files, 1, "Logging", "Rotated log files kept");
REXCVAR_DEFINE(bool, log_noisy, false, "Logging", "Log high-volume diagnostics too");
REXCVAR_DEFINE(bool, fullscreen, false, "Display", "Start in full screen");
REXCVAR_DEFINE(int32_t, rexcrt_heap_size_mb, 256, "Kernel", "Size of the guest C runtime heap");
REXCVAR_DEFINE(bool, mnk_mode, false, "Input", "Play with keyboard and mouse");
REXCVAR_DEFINE(int32_t, keyboard_player, 0, "Input", "Player slot the keyboard drives");
// Keys that stand in for the pad's controls in keyboard play: key names, comma separated.
REXCVAR_DEFINE(std::string, keybind_a, "Space", "Input", "Keys for the pad's A");
REXCVAR_DEFINE(std::string, keybind_b, "Backspace", "Input", "Keys for the pad's B");
REXCVAR_DEFINE(std::string, keybind_x, "E", "Input", "Keys for the pad's X");
REXCVAR_DEFINE(std::string, keybind_y, "R", "Input", "Keys for the pad's Y");
REXCVAR_DEFINE(std::string, keybind_left_shoulder, "Q", "Input",
               "Keys for the pad's left shoulder");
REXCVAR_DEFINE(std::string, keybind_right_shoulder, "F", "Input",
               "Keys for the pad's right shoulder");
REXCVAR_DEFINE(std::string, keybind_left_trigger, "S", "Input", "Keys for the pad's left trigger");
REXCVAR_DEFINE(std::string, keybind_right_trigger, "W", "Input",
               "Keys for the pad's right trigger");
REXCVAR_DEFINE(std::string, keybind_lstick_up, "", "Input", "Keys for the pad's left stick up");
REXCVAR_DEFINE(std::string, keybind_lstick_down, "", "Input", "Keys for the pad's left stick down");
REXCVAR_DEFINE(std::string, keybind_lstick_left, "A", "Input",
               "Keys for the pad's left stick left");
REXCVAR_DEFINE(std::string, keybind_lstick_right, "D", "Input",
               "Keys for the pad's left stick right");
REXCVAR_DEFINE(std::string, keybind_lstick_press, "C", "Input",
               "Keys for the pad's left stick press");
REXCVAR_DEFINE(std::string, keybind_rstick_up, "I", "Input", "Keys for the pad's right stick up");
REXCVAR_DEFINE(std::string, keybind_rstick_down, "K", "Input",
               "Keys for the pad's right stick down");
REXCVAR_DEFINE(std::string, keybind_rstick_left, "J", "Input",
               "Keys for the pad's right stick left");
REXCVAR_DEFINE(std::string, keybind_rstick_right, "L", "Input",
               "Keys for the pad's right stick right");
REXCVAR_DEFINE(std::string, keybind_rstick_press, "V", "Input",
               "Keys for the pad's right stick press");
REXCVAR_DEFINE(std::string, keybind_dpad_up, "Up", "Input", "Keys for the pad's d-pad up");
REXCVAR_DEFINE(std::string, keybind_dpad_down, "Down", "Input", "Keys for the pad's d-pad down");
REXCVAR_DEFINE(std::string, keybind_dpad_left, "Left", "Input", "Keys for the pad's d-pad left");
REXCVAR_DEFINE(std::string, keybind_dpad_right, "Right", "Input", "Keys for the pad's d-pad right");
REXCVAR_DEFINE(std::string, keybind_start, "Enter", "Input", "Keys for the pad's Start");
REXCVAR_DEFINE(std::string, keybind_back, "Escape", "Input", "Keys for the pad's Back");
REXCVAR_DEFINE(std::string, keybind_guide, "", "Input", "Keys for the pad's Guide");
REXCVAR_DEFINE(std::string, gamertag, "", "Kernel", "Name of the signed-in player");
REXCVAR_DEFINE(bool, online, false, "Network", "Enable online play");
REXCVAR_DEFINE(std::string, online_address, "", "Network", "Address of the online service");
REXCVAR_DEFINE(std::string, lobby_server, "", "Network", "Address of a lobby server to use");
REXCVAR_DEFINE(bool, vulkan_async_skip_incomplete_frames, true, "GPU",
               "Skip presenting frames the GPU has not finished");

namespace rex::cvar {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, FlagInfo, std::less<>> flags;
  std::map<std::string, std::string> prefixed;
  std::map<uint64_t, std::pair<std::string, ChangeCallback>> callbacks;
  uint64_t next_callback = 1;
};

// Created on first use, so flags defined in any translation unit can register before main.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

// Families of flags accepted by name prefix.
constexpr std::string_view kPrefixFamilies[] = {"keybind_"};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<bool> ParseBool(std::string_view v) {
  std::string s = Lower(v);
  if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
  if (s == "false" || s == "0" || s == "no" || s == "off") return false;
  return std::nullopt;
}

template <typename T>
bool ParseNumber(std::string_view v, T& out) {
  if (v.empty()) return false;
  const char* first = v.data();
  const char* last = v.data() + v.size();
  if constexpr (std::is_floating_point_v<T>) {
    std::string s(v);
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    out = static_cast<T>(d);
    return true;
  } else {
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      first += 2;
      base = 16;
    }
    auto [ptr, ec] = std::from_chars(first, last, out, base);
    return ec == std::errc() && ptr == last;
  }
}

std::string ValueText(const FlagInfo& f) {
  switch (f.type) {
    case FlagType::kBool:
      return *static_cast<bool*>(f.storage) ? "true" : "false";
    case FlagType::kInt32:
      return std::to_string(*static_cast<int32_t*>(f.storage));
    case FlagType::kUint32:
      return std::to_string(*static_cast<uint32_t*>(f.storage));
    case FlagType::kInt64:
      return std::to_string(*static_cast<int64_t*>(f.storage));
    case FlagType::kDouble:
      return fmt::format("{}", *static_cast<double*>(f.storage));
    case FlagType::kString:
      return *static_cast<std::string*>(f.storage);
  }
  return {};
}

// Stores a value into a flag; the registry lock is held.
bool StoreValue(FlagInfo& f, std::string_view value) {
  if (!f.allowed.empty()) {
    bool ok = false;
    for (const auto& a : f.allowed) ok = ok || a == value;
    if (!ok) return false;
  }
  switch (f.type) {
    case FlagType::kBool: {
      auto b = ParseBool(value);
      if (!b) return false;
      *static_cast<bool*>(f.storage) = *b;
      return true;
    }
    case FlagType::kInt32:
      return ParseNumber(value, *static_cast<int32_t*>(f.storage));
    case FlagType::kUint32:
      return ParseNumber(value, *static_cast<uint32_t*>(f.storage));
    case FlagType::kInt64:
      return ParseNumber(value, *static_cast<int64_t*>(f.storage));
    case FlagType::kDouble:
      return ParseNumber(value, *static_cast<double*>(f.storage));
    case FlagType::kString:
      *static_cast<std::string*>(f.storage) = std::string(value);
      return true;
  }
  return false;
}

void NotifyChanged(const std::string& name) {
  std::vector<ChangeCallback> to_call;
  {
    std::lock_guard lock(registry().mutex);
    for (auto& [id, entry] : registry().callbacks) {
      if (entry.first == name) to_call.push_back(entry.second);
    }
  }
  for (auto& cb : to_call) cb(name);
}

bool IsPrefixFamily(std::string_view name) {
  for (auto prefix : kPrefixFamilies) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// Sets a flag; `from_file` values do not replace values given explicitly.
bool SetFlagImpl(std::string_view name, std::string_view value, bool explicit_source,
                 bool from_file) {
  std::string key(name);
  bool changed = false;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().flags.find(name);
    if (it == registry().flags.end()) {
      if (IsPrefixFamily(name)) {
        if (!from_file || !registry().prefixed.count(key))
          registry().prefixed[key] = std::string(value);
        return true;
      }
      GetLogger("core")->warn("Unknown flag --{} ignored", name);
      return false;
    }
    FlagInfo& f = it->second;
    if (from_file && f.set_explicitly) return true;
    std::string before = ValueText(f);
    if (!StoreValue(f, value)) {
      GetLogger("core")->warn("Flag --{}: invalid value \"{}\" ignored", name, value);
      return false;
    }
    f.last_text = std::string(value);
    if (explicit_source) f.set_explicitly = true;
    changed = ValueText(f) != before;
  }
  if (changed) NotifyChanged(key);
  return true;
}

FlagType TypeOf(std::string_view name, bool* known) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().flags.find(name);
  *known = it != registry().flags.end();
  return *known ? it->second.type : FlagType::kString;
}

}  // namespace

namespace detail {
std::string DefaultText(bool v) { return v ? "true" : "false"; }
std::string DefaultText(int32_t v) { return std::to_string(v); }
std::string DefaultText(uint32_t v) { return std::to_string(v); }
std::string DefaultText(int64_t v) { return std::to_string(v); }
std::string DefaultText(double v) { return fmt::format("{}", v); }
std::string DefaultText(const std::string& v) { return v; }
}  // namespace detail

FlagRegistrar::FlagRegistrar(const char* name, const char* category, const char* help,
                             FlagType type, void* storage, std::string default_text,
                             std::vector<std::string> allowed)
    : name_(name) {
  std::lock_guard lock(registry().mutex);
  FlagInfo info{name_, category, help, type, storage, default_text, std::move(allowed)};
  info.last_text = std::move(default_text);
  registry().flags[name_] = std::move(info);
}

FlagRegistrar::~FlagRegistrar() {
  std::lock_guard lock(registry().mutex);
  registry().flags.erase(name_);
}

std::vector<std::string> InitFromArgs(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      positional.push_back(arg);
      continue;
    }
    std::string_view body(arg);
    body.remove_prefix(2);
    size_t eq = body.find('=');
    if (eq != std::string_view::npos) {
      SetFlagImpl(body.substr(0, eq), body.substr(eq + 1), true, false);
      continue;
    }
    bool known = false;
    FlagType type = TypeOf(body, &known);
    if (!known && body.size() > 3 && body.substr(0, 3) == "no-") {
      bool negated_known = false;
      FlagType negated = TypeOf(body.substr(3), &negated_known);
      if (negated_known && negated == FlagType::kBool) {
        SetFlagImpl(body.substr(3), "false", true, false);
        continue;
      }
    }
    if (known && type == FlagType::kBool) {
      SetFlagImpl(body, "true", true, false);
      continue;
    }
    if ((known || IsPrefixFamily(body)) && i + 1 < args.size()) {
      SetFlagImpl(body, args[++i], true, false);
      continue;
    }
    SetFlagImpl(body, "", true, false);  // unknown or missing value: warned about there
  }
  return positional;
}

std::vector<std::string> Init(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return InitFromArgs(args);
}

void ApplyEnvironment() {
  std::vector<std::pair<std::string, std::string>> found;
  {
    std::lock_guard lock(registry().mutex);
    for (auto& [name, info] : registry().flags) {
      std::string env = "REX_";
      for (char c : name) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (const char* value = std::getenv(env.c_str())) found.emplace_back(name, value);
    }
  }
  for (auto& [name, value] : found) SetFlagImpl(name, value, true, false);
}

bool LoadConfig(const std::filesystem::path& path) {
  toml::table table;
  try {
    table = toml::parse_file(path.string());
  } catch (const toml::parse_error& e) {
    GetLogger("core")->warn("Config {}: {}", path.string(), e.description());
    return false;
  } catch (const std::exception& e) {
    GetLogger("core")->warn("Config {}: {}", path.string(), e.what());
    return false;
  }
  std::function<void(const toml::table&)> apply = [&](const toml::table& t) {
    for (auto&& [key, node] : t) {
      std::string name(key.str());
      if (const toml::table* inner = node.as_table()) {
        apply(*inner);
        continue;
      }
      std::string text;
      if (auto s = node.value<std::string>()) {
        text = *s;
      } else if (auto b = node.value_exact<bool>()) {
        text = *b ? "true" : "false";
      } else if (auto i = node.value_exact<int64_t>()) {
        text = std::to_string(*i);
      } else if (auto d = node.value_exact<double>()) {
        text = fmt::format("{}", *d);
      } else {
        continue;  // arrays, dates: no flag takes them
      }
      bool known = false;
      TypeOf(name, &known);
      if (known || IsPrefixFamily(name)) SetFlagImpl(name, text, false, true);
    }
  };
  apply(table);
  return true;
}

bool SetFlag(std::string_view name, std::string_view value, bool explicit_source) {
  return SetFlagImpl(name, value, explicit_source, false);
}

std::optional<std::string> GetFlagText(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().flags.find(name);
  if (it == registry().flags.end()) {
    auto p = registry().prefixed.find(std::string(name));
    if (p != registry().prefixed.end()) return p->second;
    return std::nullopt;
  }
  return ValueText(it->second);
}

std::optional<FlagInfo> FindFlag(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().flags.find(name);
  if (it == registry().flags.end()) return std::nullopt;
  return it->second;
}

std::vector<FlagInfo> ListFlags() {
  std::lock_guard lock(registry().mutex);
  std::vector<FlagInfo> out;
  for (auto& [name, info] : registry().flags) out.push_back(info);
  return out;
}

std::map<std::string, std::string> PrefixedFlags(std::string_view prefix) {
  std::lock_guard lock(registry().mutex);
  std::map<std::string, std::string> out;
  for (auto& [name, value] : registry().prefixed) {
    if (name.compare(0, prefix.size(), prefix) == 0) out[name] = value;
  }
  return out;
}

uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  std::lock_guard lock(registry().mutex);
  uint64_t id = registry().next_callback++;
  registry().callbacks[id] = {std::string(name), std::move(callback)};
  return id;
}

void UnregisterChangeCallback(uint64_t id) {
  std::lock_guard lock(registry().mutex);
  registry().callbacks.erase(id);
}

void ResetForTesting() {
  std::lock_guard lock(registry().mutex);
  for (auto& [name, info] : registry().flags) {
    StoreValue(info, info.default_text);
    info.set_explicitly = false;
    info.last_text = info.default_text;
  }
  registry().prefixed.clear();
}

}  // namespace rex::cvar
