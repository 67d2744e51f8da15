// A window on the SDL video driver: listeners for its events and input, full screen, and the
// presenter that paints it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rex/ui/ui_event.h"

struct SDL_Window;
union SDL_Event;

namespace rex::ui {

class Presenter;
class WindowedAppContext;

class Window {
 public:
  static constexpr uint32_t kMediumDpi = 96;
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  // Null when the window cannot be created (the reason is logged).
  static std::unique_ptr<Window> Create(WindowedAppContext& app_context, const std::string& title);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowedAppContext& app_context() const { return app_context_; }
  SDL_Window* sdl_window() const { return window_; }

  const std::string& title() const { return title_; }
  void SetTitle(const std::string& title);

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  // Input listeners receive events in ascending order; a handled key event goes no further.
  void AddInputListener(WindowInputListener* listener, int order);
  void RemoveInputListener(WindowInputListener* listener);
  // Raw SDL events for the window (the overlay layer's input); returns an id for removal.
  uint64_t AddEventObserver(std::function<void(const SDL_Event&)> observer);
  void RemoveEventObserver(uint64_t id);

  bool IsFullscreen() const { return fullscreen_; }
  void SetFullscreen(bool fullscreen);
  // Shows the window; OnOpened and a first OnResize follow.
  bool Open();
  bool is_open() const { return open_; }

  // The presenter paints the window in the message loop (null: nothing paints it).
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }

  // Set when the frame is handed over by the host-side presentation path instead of being
  // emulated; the graphics system reads it.
  uint8_t host_presentation() const { return host_presentation_; }
  void set_host_presentation(uint8_t value) { host_presentation_ = value; }

  // Size in pixels (0 and 0 before the window has one).
  uint32_t GetActualPhysicalWidth() const;
  uint32_t GetActualPhysicalHeight() const;
  uint32_t GetMediumDpi() const { return kMediumDpi; }
  // The display's DPI, or 0 when SDL cannot tell.
  uint32_t GetDpi() const;

  // Asks the listeners whether the window may close, and closes it when all agree.
  void RequestClose();
  // Whether an SDL window made by Window::Create still exists (SDL frees a window's renderer
  // with the window).
  static bool IsLive(SDL_Window* window);

  // Called by the app context.
  void HandleEvent(const SDL_Event* event);
  void PaintIfDue();

 private:
  Window(WindowedAppContext& app_context, SDL_Window* window, std::string title);
  void Close();
  void SendSetup(void (WindowListener::*fn)(UISetupEvent&));
  void SendUI(void (WindowListener::*fn)(UIEvent&));
  void SendKey(void (WindowInputListener::*fn)(KeyEvent&), KeyEvent& event);

  WindowedAppContext& app_context_;
  SDL_Window* window_;
  std::string title_;
  std::vector<WindowListener*> listeners_;
  std::vector<std::pair<int, WindowInputListener*>> input_listeners_;
  std::vector<std::pair<uint64_t, std::function<void(const SDL_Event&)>>> observers_;
  uint64_t next_observer_ = 1;
  Presenter* presenter_ = nullptr;
  bool fullscreen_ = false;
  bool open_ = false;
  uint8_t host_presentation_ = 0;
  uint64_t last_paint_ms_ = 0;
};

// Key name for an SDL key event as binds spell it.
std::string KeyNameFromSdl(int32_t keycode, int32_t scancode);

}  // namespace rex::ui
