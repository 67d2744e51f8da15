// The UI thread's context: the message loop and calls posted to it from other threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rex::ui {

class Window;

class WindowedAppContext {
 public:
  virtual ~WindowedAppContext() = default;

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Runs `fn` on the UI thread and waits for it; runs it at once when called there. False when
  // the message loop has ended and nothing will run it.
  bool CallInUIThread(std::function<void()> fn);
  // Queues `fn` for the UI thread and returns at once.
  void CallInUIThreadDeferred(std::function<void()> fn);
  // Runs the queued calls; `is_final` also refuses later posts.
  void ExecutePendingFunctionsFromUIThread(bool is_final = false);
  // Leaves the message loop once the current step returns.
  void QuitFromUIThread();
  bool has_quit_been_requested() const { return quit_requested_.load(); }

  virtual int RunMainMessageLoop() = 0;

  // Windows register themselves to receive their events.
  void RegisterWindow(Window* window);
  void UnregisterWindow(Window* window);

 protected:
  WindowedAppContext() : ui_thread_(std::this_thread::get_id()) {}
  // Wakes the message loop after a post.
  virtual void NotifyUILoop() = 0;
  std::vector<Window*> windows_;

 private:
  std::thread::id ui_thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool closed_ = false;
  std::atomic<bool> quit_requested_{false};
};

// The SDL2 context: video through SDL (a real display, Xvfb, or SDL's offscreen or dummy
// driver).
class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  SDLWindowedAppContext();
  ~SDLWindowedAppContext() override;

  bool Initialize();
  int RunMainMessageLoop() override;

 protected:
  void NotifyUILoop() override;

 private:
  bool initialized_ = false;
  uint32_t wake_event_ = 0;
};

}  // namespace rex::ui
