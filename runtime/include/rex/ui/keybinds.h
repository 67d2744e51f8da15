// Named key binds: a default key and an action run on the UI thread when the key goes down.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/ui/ui_event.h"

namespace rex::ui {

struct BindInfo {
  std::string name;
  std::string key;
  std::string description;
};

// Registers or replaces the bind of that name.
void RegisterBind(std::string name, std::string default_key, std::string description,
                  std::function<void()> action);
void UnregisterBind(std::string_view name);
std::vector<BindInfo> ListBinds();
// Runs the binds whose key the event names (key names compare without regard to case); marks
// the event handled when one ran. Repeats of a held key run nothing.
bool ProcessKeyEvent(KeyEvent& event);

}  // namespace rex::ui
