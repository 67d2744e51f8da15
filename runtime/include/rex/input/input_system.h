// The input system: controllers and the keyboard for the guest, with a switch that keeps input
// from the guest while an overlay takes it.
#pragma once

#include <functional>
#include <memory>

namespace rex::ui {
class Window;
}

namespace rex::input {

class InputSystem {
 public:
  using ActiveCallback = std::function<bool()>;
  explicit InputSystem(bool keyboard_and_mouse) : keyboard_and_mouse_(keyboard_and_mouse) {}
  virtual ~InputSystem() = default;

  void AttachWindow(ui::Window* window) { window_ = window; }
  ui::Window* window() const { return window_; }
  void SetActiveCallback(ActiveCallback callback) { active_callback_ = std::move(callback); }
  // Whether the guest receives input now.
  bool is_active() const { return !active_callback_ || active_callback_(); }
  bool keyboard_and_mouse() const { return keyboard_and_mouse_; }

 private:
  bool keyboard_and_mouse_;
  ui::Window* window_ = nullptr;
  ActiveCallback active_callback_;
};

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool keyboard_and_mouse);

}  // namespace rex::input
