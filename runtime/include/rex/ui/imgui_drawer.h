// The overlay layer: a Dear ImGui context on a window, drawn by the window's presenter, with
// the dialogs that are open on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "rex/ui/presenter.h"

struct ImFontAtlas;
struct ImGuiIO;
struct ImGuiStyle;
struct SDL_Texture;

namespace rex::ui {

class ImGuiDialog;
class Window;

// Colours and sizes of the runtime's own overlays, adjustable by the application.
struct Style {
  float font_size = 13.0f;
  float window_alpha = 0.92f;
  uint32_t accent_rgba = 0x4E9AF1FF;
};

class ImGuiDrawer final : public UIDrawer {
 public:
  using FontCallback = std::function<void(ImFontAtlas*)>;
  using StyleCallback = std::function<void(ImGuiStyle&, Style&)>;

  ImGuiDrawer(Window* window, int order, FontCallback font_callback = nullptr,
              StyleCallback style_callback = nullptr);
  ~ImGuiDrawer() override;
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;

  void SetPresenter(Presenter* presenter);
  void SetImmediateDrawer(ImmediateDrawer* drawer) { immediate_drawer_ = drawer; }
  Presenter* presenter() const { return presenter_; }
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }
  Window* window() const { return window_; }
  const Style& style() const { return style_; }

  ImGuiIO& GetIO();
  // Whether the overlay took keyboard input in its last frame (an open dialog with focus); safe
  // to read from any thread.
  bool WantsKeyboard() const { return wants_keyboard_.load(); }

  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  size_t dialog_count() const { return dialogs_.size(); }

  void Draw() override;

 private:
  void CreateFontTexture();
  void RenderDrawData();

  Window* window_;
  int order_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  Style style_;
  void* context_ = nullptr;  // ImGuiContext
  SDL_Texture* font_texture_ = nullptr;
  uint64_t observer_id_ = 0;
  std::vector<ImGuiDialog*> dialogs_;
  std::atomic<bool> wants_keyboard_{false};
};

}  // namespace rex::ui
