#include "rex/ui/keybinds.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace rex::ui {

namespace {

struct Bind {
  BindInfo info;
  std::function<void()> action;
};

struct Registry {
  std::mutex mutex;
  std::vector<Bind> binds;
};

Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void RegisterBind(std::string name, std::string default_key, std::string description,
                  std::function<void()> action) {
  std::lock_guard lock(registry().mutex);
  auto& binds = registry().binds;
  std::erase_if(binds, [&](const Bind& b) { return b.info.name == name; });
  binds.push_back(Bind{BindInfo{std::move(name), std::move(default_key), std::move(description)},
                       std::move(action)});
}

void UnregisterBind(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  std::erase_if(registry().binds, [&](const Bind& b) { return b.info.name == name; });
}

std::vector<BindInfo> ListBinds() {
  std::lock_guard lock(registry().mutex);
  std::vector<BindInfo> out;
  for (const Bind& b : registry().binds) out.push_back(b.info);
  return out;
}

bool ProcessKeyEvent(KeyEvent& event) {
  if (event.repeat || event.key.empty()) return false;
  std::vector<std::function<void()>> to_run;
  {
    std::lock_guard lock(registry().mutex);
    for (const Bind& b : registry().binds) {
      if (SameKey(b.info.key, event.key)) to_run.push_back(b.action);
    }
  }
  // Outside the lock: an action may register or unregister binds.
  for (auto& action : to_run) action();
  if (!to_run.empty()) event.handled = true;
  return !to_run.empty();
}

}  // namespace rex::ui
