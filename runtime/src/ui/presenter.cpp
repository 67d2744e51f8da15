#include "rex/ui/presenter.h"

#include <SDL.h>

#include <algorithm>

#include "rex/logging.h"
#include "rex/ui/window.h"

namespace rex::ui {

std::unique_ptr<Presenter> Presenter::Create(SDL_Window* window) {
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    GetLogger("core")->warn("SDL_CreateRenderer: {}", SDL_GetError());
    return nullptr;
  }
  return std::unique_ptr<Presenter>(new Presenter(window, r));
}

Presenter::~Presenter() {
  // A renderer must go before its window: SDL frees part of it with the window and may crash on
  // what is left. Whoever destroys the window lets go of the presenter first.
  if (Window::IsLive(window_)) {
    SDL_DestroyRenderer(renderer_);
  } else {
    GetLogger("core")->warn("presenter destroyed after its window; its renderer is lost");
  }
}

void Presenter::AddUIDrawer(UIDrawer* drawer, int order) {
  auto at = std::upper_bound(drawers_.begin(), drawers_.end(), order,
                             [](int o, const auto& entry) { return o < entry.first; });
  drawers_.insert(at, {order, drawer});
}

void Presenter::RemoveUIDrawer(UIDrawer* drawer) {
  std::erase_if(drawers_, [&](const auto& entry) { return entry.second == drawer; });
}

void Presenter::Paint() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  for (auto& [order, drawer] : std::vector(drawers_)) drawer->Draw();
  SDL_RenderPresent(renderer_);
}

}  // namespace rex::ui
