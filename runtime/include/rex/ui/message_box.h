// Simple message boxes for start-up failures a user must see.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rex {

enum class SimpleMessageBoxType { kHelp = 0, kWarning = 1, kError = 2 };

// Shows a modal dialog and returns once the user has closed it, whenever a display is there:
// SDL's message box, or, where SDL's cannot open on that display (no fonts it can use, no
// helper program), a dialog of our own drawn in an SDL window. Without a display (SDL's
// offscreen or dummy driver, or no display to connect to) the text is logged instead as
// "message box (no display): <text>" and nothing blocks.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text);

namespace ui {

// The title of a message box of the given kind: "Error", "Warning" or "Information".
const char* MessageBoxTitle(SimpleMessageBoxType type);

// Whether a dialog can be shown: SDL's video is up on a driver that reaches a display, or SDL's
// video is not up and the environment names a display to connect to.
bool MessageBoxHasDisplay();

// What ShowSimpleMessageBox decides on and does, replaceable so that tests can watch the
// decision and the dialog request without a dialog popping up.
struct MessageBoxSeam {
  std::function<bool()> has_display;
  // Shows the dialog and blocks until it is closed; false (with a reason) when it could not.
  std::function<bool(SimpleMessageBoxType type, const std::string& title, const std::string& text,
                     std::string* reason)>
      show;
};

// Replaces the seam for the life of the object; a member left empty keeps the real behaviour.
class ScopedMessageBoxSeam {
 public:
  explicit ScopedMessageBoxSeam(MessageBoxSeam seam);
  ~ScopedMessageBoxSeam();
  ScopedMessageBoxSeam(const ScopedMessageBoxSeam&) = delete;
  ScopedMessageBoxSeam& operator=(const ScopedMessageBoxSeam&) = delete;

 private:
  MessageBoxSeam previous_;
};

}  // namespace ui
}  // namespace rex
