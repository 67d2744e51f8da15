// The port's start-time settings, applied before the GPU plugin, the window and the runtime.
#pragma once

#include <filesystem>

namespace morvane::settings {

// Sets, for this run, MORVANE_NO_RENDERDOC and MORVANE_PROMPTS from morvane.conf in the parent
// folder of the game data root. Problems are logged; start-up goes on.
void ApplyAtStart();
// Same, with the settings file named.
void ApplyAtStartFrom(const std::filesystem::path& conf_path);

}  // namespace morvane::settings
