// What paints a window: the presenter (an SDL renderer on the window), the drawers that draw on
// top of the guest picture, and the graphics provider that makes immediate drawers.
#pragma once

#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;

namespace rex::ui {

// Draws on top of the frame (the overlay layer), lowest order first.
class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  virtual void Draw() = 0;
};

class Presenter {
 public:
  // Null when no renderer can be made for the window (the reason is logged).
  static std::unique_ptr<Presenter> Create(SDL_Window* window);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  void AddUIDrawer(UIDrawer* drawer, int order);
  void RemoveUIDrawer(UIDrawer* drawer);
  // The guest frame (blank until a frame is handed over), then the drawers, then present.
  void Paint();

 private:
  Presenter(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::vector<std::pair<int, UIDrawer*>> drawers_;
};

// Immediate-mode 2D drawing for overlays that draw outside ImGui.
class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }

 private:
  Presenter* presenter_ = nullptr;
};

class GraphicsProvider {
 public:
  virtual ~GraphicsProvider() = default;
  virtual std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() = 0;
};

}  // namespace rex::ui
