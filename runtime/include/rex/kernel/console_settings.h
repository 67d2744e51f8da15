// The console's own settings that a title reads at start: its language and its game region.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

// XGetLanguage: r3 = the console's language number (1 English, 2 Japanese, ... 9; numbered
// from 1).
PPC_EXTERN_FUNC(__imp__XGetLanguage);
// XGetGameRegion: r3 = the console's game region (0xFF for North America).
PPC_EXTERN_FUNC(__imp__XGetGameRegion);

namespace rex::kernel {

// The console is an English one of the North American region unless set otherwise: the game's
// own language choice (and the settings file's preset) picks the language it shows.
inline constexpr uint32_t kDefaultConsoleLanguage = 1;
inline constexpr uint32_t kDefaultConsoleGameRegion = 0xFF;

struct ConsoleSettings {
  uint32_t language = kDefaultConsoleLanguage;
  uint32_t game_region = kDefaultConsoleGameRegion;
};
ConsoleSettings GetConsoleSettings();
void SetConsoleSettings(const ConsoleSettings& settings);

}  // namespace rex::kernel
