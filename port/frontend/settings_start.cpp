#include "port/frontend/settings_start.h"

#include <cstdlib>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "settings_file.h"

REXCVAR_DECLARE(std::string, game_data_root);

namespace morvane::settings {

void ApplyAtStartFrom(const std::filesystem::path& conf_path) {
  conf::SettingsFile conf = conf::SettingsFile::Load(conf_path);
  if (conf.IsFalse("renderdoc")) setenv("MORVANE_NO_RENDERDOC", "1", 1);
  // A prompts style given by whoever started the game wins over the file.
  std::optional<std::string> prompts = conf.Value("prompts");
  if (prompts && !std::getenv("MORVANE_PROMPTS_ARG"))
    setenv("MORVANE_PROMPTS", prompts->c_str(), 1);
}

void ApplyAtStart() {
  const std::string& root = REXCVAR_GET(game_data_root);
  if (root.empty()) {
    rex::GetLogger("core")->debug("settings: no game data root, morvane.conf not read");
    return;
  }
  std::filesystem::path game(root);
  // "game/" and "game" name the same folder; its parent holds morvane.conf.
  if (!game.has_filename()) game = game.parent_path();
  ApplyAtStartFrom(game.parent_path() / "morvane.conf");
}

}  // namespace morvane::settings
