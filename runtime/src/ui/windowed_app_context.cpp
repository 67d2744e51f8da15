#include "rex/ui/windowed_app_context.h"

#include <SDL.h>

#include <algorithm>
#include <future>

#include "rex/logging.h"
#include "rex/ui/window.h"

namespace rex::ui {

bool WindowedAppContext::CallInUIThread(std::function<void()> fn) {
  if (IsInUIThread()) {
    fn();
    return true;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> waiter = done->get_future();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    pending_.push_back([fn = std::move(fn), done] {
      fn();
      done->set_value();
    });
  }
  NotifyUILoop();
  waiter.wait();
  return true;
}

void WindowedAppContext::CallInUIThreadDeferred(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    pending_.push_back(std::move(fn));
  }
  NotifyUILoop();
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool is_final) {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) {
        if (is_final) closed_ = true;
        return;
      }
      fn = std::move(pending_.front());
      pending_.pop_front();
    }
    fn();
  }
}

void WindowedAppContext::QuitFromUIThread() {
  quit_requested_.store(true);
  NotifyUILoop();
}

void WindowedAppContext::RegisterWindow(Window* window) { windows_.push_back(window); }

void WindowedAppContext::UnregisterWindow(Window* window) { std::erase(windows_, window); }

SDLWindowedAppContext::SDLWindowedAppContext() = default;

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) SDL_Quit();
}

bool SDLWindowedAppContext::Initialize() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    GetLogger("core")->error("SDL video could not start: {}", SDL_GetError());
    return false;
  }
  initialized_ = true;
  wake_event_ = SDL_RegisterEvents(1);
  GetLogger("core")->debug("SDL video driver: {}", SDL_GetCurrentVideoDriver());
  return true;
}

void SDLWindowedAppContext::NotifyUILoop() {
  if (!initialized_ || wake_event_ == uint32_t(-1)) return;
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  constexpr int kFrameMs = 16;
  while (!has_quit_been_requested()) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, kFrameMs)) {
      do {
        if (e.type == SDL_QUIT) {
          // A termination signal or the last window going away: ask every window to close.
          std::vector<Window*> copy = windows_;
          for (Window* w : copy) w->RequestClose();
          continue;
        }
        std::vector<Window*> copy = windows_;
        for (Window* w : copy) {
          if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) w->HandleEvent(&e);
        }
      } while (!has_quit_been_requested() && SDL_PollEvent(&e));
    }
    ExecutePendingFunctionsFromUIThread(false);
    if (has_quit_been_requested()) break;
    std::vector<Window*> copy = windows_;
    for (Window* w : copy) {
      if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) w->PaintIfDue();
    }
  }
  return 0;
}

}  // namespace rex::ui
