#include "rex/kernel/console_settings.h"

#include <atomic>

namespace rex::kernel {

namespace {
std::atomic<uint32_t> g_language{kDefaultConsoleLanguage};
std::atomic<uint32_t> g_game_region{kDefaultConsoleGameRegion};
}  // namespace

ConsoleSettings GetConsoleSettings() { return {g_language.load(), g_game_region.load()}; }

void SetConsoleSettings(const ConsoleSettings& settings) {
  g_language.store(settings.language);
  g_game_region.store(settings.game_region);
}

}  // namespace rex::kernel

PPC_FUNC(__imp__XGetLanguage) { ctx.r3.u64 = rex::kernel::GetConsoleSettings().language; }

PPC_FUNC(__imp__XGetGameRegion) { ctx.r3.u64 = rex::kernel::GetConsoleSettings().game_region; }
