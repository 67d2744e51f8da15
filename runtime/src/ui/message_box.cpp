#include "rex/ui/message_box.h"

#include <SDL.h>

#include <string>

#include "rex/logging.h"

namespace rex {

namespace {

bool HaveDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  std::string_view d(driver);
  return d != "offscreen" && d != "dummy" && d != "evdev";
}

}  // namespace

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  std::string message(text);
  if (HaveDisplay()) {
    Uint32 flags = type == SimpleMessageBoxType::kError     ? SDL_MESSAGEBOX_ERROR
                   : type == SimpleMessageBoxType::kWarning ? SDL_MESSAGEBOX_WARNING
                                                            : SDL_MESSAGEBOX_INFORMATION;
    const char* title = type == SimpleMessageBoxType::kError     ? "Error"
                        : type == SimpleMessageBoxType::kWarning ? "Warning"
                                                                 : "Information";
    if (SDL_ShowSimpleMessageBox(flags, title, message.c_str(), nullptr) == 0) return;
  }
  GetLogger("core")->info("message box (no display): {}", message);
}

}  // namespace rex
