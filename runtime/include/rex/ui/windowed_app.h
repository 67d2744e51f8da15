// The base of every windowed application: its UI-thread context, name and positional options.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rex::ui {

class WindowedAppContext;

class WindowedApp {
 public:
  virtual ~WindowedApp() = default;
  WindowedApp(const WindowedApp&) = delete;
  WindowedApp& operator=(const WindowedApp&) = delete;

  WindowedAppContext& app_context() const { return app_context_; }
  const std::string& name() const { return name_; }
  const std::vector<std::string>& positional_option_names() const {
    return positional_option_names_;
  }
  const std::map<std::string, std::string>& parsed_positional_options() const {
    return parsed_positional_options_;
  }
  void SetParsedPositionalOptions(std::map<std::string, std::string> options) {
    parsed_positional_options_ = std::move(options);
  }

 protected:
  WindowedApp(WindowedAppContext& app_context, std::string name, std::string second_text,
              std::vector<std::string> positional_option_names = {})
      : app_context_(app_context),
        name_(std::move(name)),
        second_text_(std::move(second_text)),
        positional_option_names_(std::move(positional_option_names)) {}

 private:
  WindowedAppContext& app_context_;
  std::string name_;
  std::string second_text_;
  std::vector<std::string> positional_option_names_;
  std::map<std::string, std::string> parsed_positional_options_;
};

// Pairs option names with positional arguments, position by position, over the shorter list;
// a repeated name keeps its last argument.
inline std::map<std::string, std::string> PairPositionalOptions(
    const std::vector<std::string>& names, const std::vector<std::string>& args) {
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < names.size() && i < args.size(); ++i) out[names[i]] = args[i];
  return out;
}

}  // namespace rex::ui
