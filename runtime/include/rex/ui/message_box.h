// Simple message boxes for start-up failures a user must see.
#pragma once

#include <string_view>

namespace rex {

enum class SimpleMessageBoxType { kHelp = 0, kWarning = 1, kError = 2 };

// Shows a modal box when a display is there. Without one (no video, or SDL's offscreen or dummy
// driver) the text is logged instead and nothing blocks.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text);

}  // namespace rex
