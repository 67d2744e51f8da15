// Runtime flags: defined anywhere in the program with REXCVAR_DEFINE_*, registered before main
// runs, set from the command line, the environment and the TOML configuration file.
//
// Command line: --name=value, --name value (non-boolean flags), a bare --name (true) and
// --no-name (false) for booleans. Environment: REX_ followed by the name in upper case.
// Values from the command line or the environment win over the configuration file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rex::cvar {

enum class FlagType { kBool, kInt32, kUint32, kInt64, kDouble, kString };

struct FlagInfo {
  std::string name;
  std::string category;
  std::string help;
  FlagType type;
  void* storage;
  std::string default_text;
  std::vector<std::string> allowed;  // empty: any value
  bool set_explicitly = false;       // from the command line or the environment
  std::string last_text;             // the text the value was last set from, as given
};

// Registers a flag for as long as it lives (static objects: from program load to exit).
class FlagRegistrar {
 public:
  FlagRegistrar(const char* name, const char* category, const char* help, FlagType type,
                void* storage, std::string default_text, std::vector<std::string> allowed = {});
  ~FlagRegistrar();
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;

 private:
  std::string name_;
};

// Parses the command line into the flags and returns the positional arguments in order.
std::vector<std::string> Init(int argc, char** argv);
// Same, from a list of arguments (without the program name).
std::vector<std::string> InitFromArgs(const std::vector<std::string>& args);
// Applies REX_<NAME> environment variables.
void ApplyEnvironment();
// Applies a TOML file (top-level keys and keys inside tables, by flag name); false when the
// file cannot be read or parsed (the reason is logged).
bool LoadConfig(const std::filesystem::path& path);

// Sets a flag from text; false (with a warning in the log) for an unknown flag or a bad value.
bool SetFlag(std::string_view name, std::string_view value, bool explicit_source = true);
// The flag's value as text, or nullopt for an unknown flag.
std::optional<std::string> GetFlagText(std::string_view name);
std::optional<FlagInfo> FindFlag(std::string_view name);
std::vector<FlagInfo> ListFlags();

// Values of flags in a family that is not registered name by name (such as keybind_*), set
// from the command line: name -> value, in name order.
std::map<std::string, std::string> PrefixedFlags(std::string_view prefix);

// Called with the flag's name after its value changes.
using ChangeCallback = std::function<void(const std::string& name)>;
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
void UnregisterChangeCallback(uint64_t id);

// Puts every flag back to its default (tests).
void ResetForTesting();

namespace detail {
template <typename T>
struct FlagTypeOf;
template <>
struct FlagTypeOf<bool> {
  static constexpr FlagType value = FlagType::kBool;
};
template <>
struct FlagTypeOf<int32_t> {
  static constexpr FlagType value = FlagType::kInt32;
};
template <>
struct FlagTypeOf<uint32_t> {
  static constexpr FlagType value = FlagType::kUint32;
};
template <>
struct FlagTypeOf<int64_t> {
  static constexpr FlagType value = FlagType::kInt64;
};
template <>
struct FlagTypeOf<double> {
  static constexpr FlagType value = FlagType::kDouble;
};
template <>
struct FlagTypeOf<std::string> {
  static constexpr FlagType value = FlagType::kString;
};
std::string DefaultText(bool v);
std::string DefaultText(int32_t v);
std::string DefaultText(uint32_t v);
std::string DefaultText(int64_t v);
std::string DefaultText(double v);
std::string DefaultText(const std::string& v);
}  // namespace detail

}  // namespace rex::cvar

// REXCVAR_DEFINE(type, name, default, category, help): defines the flag and its storage
// accessor FLAGS_name_storage_(), which initialises the value with the default on first use.
#define REXCVAR_DEFINE(type, name, default_value, category, help)          \
  type& FLAGS_##name##_storage_() {                                        \
    static type value = default_value;                                     \
    return value;                                                          \
  }                                                                        \
  static ::rex::cvar::FlagRegistrar rexcvar_registrar_##name(              \
      #name, category, help, ::rex::cvar::detail::FlagTypeOf<type>::value, \
      &FLAGS_##name##_storage_(), ::rex::cvar::detail::DefaultText(type(default_value)))

#define REXCVAR_DEFINE_ALLOWED(type, name, default_value, category, help, ...)           \
  type& FLAGS_##name##_storage_() {                                                      \
    static type value = default_value;                                                   \
    return value;                                                                        \
  }                                                                                      \
  static ::rex::cvar::FlagRegistrar rexcvar_registrar_##name(                            \
      #name, category, help, ::rex::cvar::detail::FlagTypeOf<type>::value,               \
      &FLAGS_##name##_storage_(), ::rex::cvar::detail::DefaultText(type(default_value)), \
      std::vector<std::string>{__VA_ARGS__})

#define REXCVAR_DECLARE(type, name) type& FLAGS_##name##_storage_()
#define REXCVAR_GET(name) FLAGS_##name##_storage_()
