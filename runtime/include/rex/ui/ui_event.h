// Window and input events, and the listeners that receive them.
#pragma once

#include <cstdint>
#include <string>

namespace rex::ui {

class Window;

struct UIEvent {
  Window* window = nullptr;
  // For a close request: whether the window may close.
  bool accept = true;
};

struct UISetupEvent {
  Window* window = nullptr;
  bool is_initial = false;
};

struct KeyEvent {
  Window* window = nullptr;
  std::string key;  // key name as binds use it: "F3", "Backtick", "A", "Escape", ...
  int32_t key_code = 0;
  bool repeat = false;
  bool handled = false;
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void OnOpened(UISetupEvent&) {}
  virtual void OnClosing(UIEvent&) {}
  virtual void OnCloseRequested(UIEvent&) {}
  virtual void OnResize(UISetupEvent&) {}
  virtual void OnDpiChanged(UISetupEvent&) {}
  virtual void OnGotFocus(UISetupEvent&) {}
  virtual void OnLostFocus(UISetupEvent&) {}
  virtual void OnMinimized(UIEvent&) {}
  virtual void OnRestored(UIEvent&) {}
  virtual void OnFileDrop(UIEvent&) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyDown(KeyEvent&) {}
  virtual void OnKeyUp(KeyEvent&) {}
  virtual void OnKeyChar(KeyEvent&) {}
  virtual void OnMouseDown(UIEvent&) {}
  virtual void OnMouseMove(UIEvent&) {}
  virtual void OnMouseUp(UIEvent&) {}
  virtual void OnMouseWheel(UIEvent&) {}
  virtual void OnTouchEvent(UIEvent&) {}
};

}  // namespace rex::ui
