#include "rex/ui/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "rex/logging.h"
#include "rex/ui/presenter.h"
#include "rex/ui/windowed_app_context.h"

namespace rex::ui {

namespace {
std::set<SDL_Window*>& LiveWindows() {
  static std::set<SDL_Window*>* live = new std::set<SDL_Window*>();
  return *live;
}
}  // namespace

bool Window::IsLive(SDL_Window* window) { return LiveWindows().count(window) != 0; }

std::unique_ptr<Window> Window::Create(WindowedAppContext& app_context, const std::string& title) {
  SDL_Window* w = SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight,
      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) {
    GetLogger("core")->warn("SDL_CreateWindow: {}", SDL_GetError());
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(app_context, w, title));
}

Window::Window(WindowedAppContext& app_context, SDL_Window* window, std::string title)
    : app_context_(app_context), window_(window), title_(std::move(title)) {
  LiveWindows().insert(window_);
  app_context_.RegisterWindow(this);
}

Window::~Window() {
  app_context_.UnregisterWindow(this);
  LiveWindows().erase(window_);
  if (window_) SDL_DestroyWindow(window_);
}

void Window::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::AddListener(WindowListener* listener) { listeners_.push_back(listener); }
void Window::RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }

void Window::AddInputListener(WindowInputListener* listener, int order) {
  auto at = std::upper_bound(input_listeners_.begin(), input_listeners_.end(), order,
                             [](int o, const auto& entry) { return o < entry.first; });
  input_listeners_.insert(at, {order, listener});
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [&](const auto& entry) { return entry.second == listener; });
}

uint64_t Window::AddEventObserver(std::function<void(const SDL_Event&)> observer) {
  uint64_t id = next_observer_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void Window::RemoveEventObserver(uint64_t id) {
  std::erase_if(observers_, [&](const auto& entry) { return entry.first == id; });
}

void Window::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  if (window_) SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::Open() {
  if (!window_) return false;
  SDL_ShowWindow(window_);
  open_ = true;
  UISetupEvent e{this, true};
  for (WindowListener* l : std::vector(listeners_)) l->OnOpened(e);
  for (WindowListener* l : std::vector(listeners_)) l->OnResize(e);
  return true;
}

uint32_t Window::GetActualPhysicalWidth() const {
  if (!window_) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return w > 0 ? uint32_t(w) : 0;
}

uint32_t Window::GetActualPhysicalHeight() const {
  if (!window_) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return h > 0 ? uint32_t(h) : 0;
}

uint32_t Window::GetDpi() const {
  if (!window_) return 0;
  float ddpi = 0, hdpi = 0, vdpi = 0;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0 || hdpi <= 0) return 0;
  return uint32_t(std::lround(hdpi));
}

void Window::SendSetup(void (WindowListener::*fn)(UISetupEvent&)) {
  UISetupEvent e{this, false};
  for (WindowListener* l : std::vector(listeners_)) (l->*fn)(e);
}

void Window::SendUI(void (WindowListener::*fn)(UIEvent&)) {
  UIEvent e{this, true};
  for (WindowListener* l : std::vector(listeners_)) (l->*fn)(e);
}

void Window::SendKey(void (WindowInputListener::*fn)(KeyEvent&), KeyEvent& event) {
  for (auto& [order, l] : std::vector(input_listeners_)) {
    (l->*fn)(event);
    if (event.handled) break;
  }
}

void Window::RequestClose() {
  UIEvent request{this, true};
  for (WindowListener* l : std::vector(listeners_)) {
    l->OnCloseRequested(request);
    if (!request.accept) return;
  }
  Close();
}

void Window::Close() {
  if (!open_) return;
  SendUI(&WindowListener::OnClosing);
  open_ = false;
  if (window_) SDL_HideWindow(window_);
}

void Window::HandleEvent(const SDL_Event* event) {
  if (!window_) return;
  uint32_t id = SDL_GetWindowID(window_);
  uint32_t event_window = 0;
  switch (event->type) {
    case SDL_WINDOWEVENT:
      event_window = event->window.windowID;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event_window = event->key.windowID;
      break;
    case SDL_TEXTINPUT:
      event_window = event->text.windowID;
      break;
    case SDL_MOUSEMOTION:
      event_window = event->motion.windowID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      event_window = event->button.windowID;
      break;
    case SDL_MOUSEWHEEL:
      event_window = event->wheel.windowID;
      break;
    default:
      return;
  }
  // Keyboard events without a focused window (some headless drivers) go to the only window.
  if (event_window != id && event_window != 0) return;
  for (auto& [oid, observer] : std::vector(observers_)) observer(*event);

  switch (event->type) {
    case SDL_WINDOWEVENT:
      switch (event->window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestClose();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SendSetup(&WindowListener::OnResize);
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          SendSetup(&WindowListener::OnDpiChanged);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          SendSetup(&WindowListener::OnGotFocus);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          SendSetup(&WindowListener::OnLostFocus);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          SendUI(&WindowListener::OnMinimized);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          SendUI(&WindowListener::OnRestored);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent e;
      e.window = this;
      e.key_code = event->key.keysym.sym;
      e.key = KeyNameFromSdl(event->key.keysym.sym, event->key.keysym.scancode);
      e.repeat = event->key.repeat != 0;
      SendKey(event->type == SDL_KEYDOWN ? &WindowInputListener::OnKeyDown
                                         : &WindowInputListener::OnKeyUp,
              e);
      break;
    }
    default:
      break;
  }
}

void Window::PaintIfDue() {
  if (!open_ || !presenter_) return;
  constexpr uint64_t kIntervalMs = 16;
  uint64_t now = SDL_GetTicks64();
  if (now - last_paint_ms_ < kIntervalMs) return;
  last_paint_ms_ = now;
  presenter_->Paint();
}

std::string KeyNameFromSdl(int32_t keycode, int32_t scancode) {
  if (scancode == SDL_SCANCODE_GRAVE || keycode == SDLK_BACKQUOTE) return "Backtick";
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return "F" + std::to_string(keycode - SDLK_F1 + 1);
  if (keycode >= SDLK_a && keycode <= SDLK_z) return std::string(1, char('A' + (keycode - SDLK_a)));
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return std::string(1, char('0' + (keycode - SDLK_0)));
  switch (keycode) {
    case SDLK_ESCAPE:
      return "Escape";
    case SDLK_RETURN:
      return "Enter";
    case SDLK_SPACE:
      return "Space";
    case SDLK_TAB:
      return "Tab";
    case SDLK_BACKSPACE:
      return "Backspace";
    default:
      break;
  }
  const char* name = SDL_GetKeyName(keycode);
  return name ? name : "";
}

}  // namespace rex::ui
