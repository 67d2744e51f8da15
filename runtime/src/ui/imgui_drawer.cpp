#include "rex/ui/imgui_drawer.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>

#include "rex/ui/imgui_dialogs.h"
#include "rex/ui/window.h"

namespace rex::ui {

namespace {
ImGuiContext* Ctx(void* p) { return static_cast<ImGuiContext*>(p); }
}  // namespace

ImGuiDrawer::ImGuiDrawer(Window* window, int order, FontCallback font_callback,
                         StyleCallback style_callback)
    : window_(window), order_(order) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(Ctx(context_));
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written next to the program
  ImGui::StyleColorsDark();
  if (style_callback) style_callback(ImGui::GetStyle(), style_);
  if (font_callback) font_callback(io.Fonts);
  if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
  ImGui_ImplSDL2_InitForSDLRenderer(window_->sdl_window());
  observer_id_ = window_->AddEventObserver([this](const SDL_Event& e) {
    ImGui::SetCurrentContext(Ctx(context_));
    ImGui_ImplSDL2_ProcessEvent(&e);
  });
}

ImGuiDrawer::~ImGuiDrawer() {
  window_->RemoveEventObserver(observer_id_);
  SetPresenter(nullptr);
  ImGui::SetCurrentContext(Ctx(context_));
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(Ctx(context_));
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) {
    presenter_->RemoveUIDrawer(this);
    if (font_texture_) SDL_DestroyTexture(font_texture_);
    font_texture_ = nullptr;
  }
  presenter_ = presenter;
  if (presenter_) {
    presenter_->AddUIDrawer(this, order_);
    CreateFontTexture();
  }
}

void ImGuiDrawer::CreateFontTexture() {
  ImGui::SetCurrentContext(Ctx(context_));
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  font_texture_ = SDL_CreateTexture(presenter_->renderer(), SDL_PIXELFORMAT_ABGR8888,
                                    SDL_TEXTUREACCESS_STATIC, width, height);
  if (font_texture_) {
    SDL_UpdateTexture(font_texture_, nullptr, pixels, 4 * width);
    SDL_SetTextureBlendMode(font_texture_, SDL_BLENDMODE_BLEND);
  }
  io.Fonts->SetTexID(static_cast<ImTextureID>(font_texture_));
}

ImGuiIO& ImGuiDrawer::GetIO() {
  ImGui::SetCurrentContext(Ctx(context_));
  return ImGui::GetIO();
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) { dialogs_.push_back(dialog); }
void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) { std::erase(dialogs_, dialog); }

void ImGuiDrawer::Draw() {
  if (!presenter_ || dialogs_.empty()) {
    wants_keyboard_.store(false);
    return;
  }
  ImGui::SetCurrentContext(Ctx(context_));
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  for (ImGuiDialog* d : std::vector(dialogs_)) d->Draw(ImGui::GetIO());
  ImGui::Render();
  wants_keyboard_.store(ImGui::GetIO().WantCaptureKeyboard);
  RenderDrawData();
}

// Draws ImGui's triangle lists with the SDL renderer.
void ImGuiDrawer::RenderDrawData() {
  ImDrawData* data = ImGui::GetDrawData();
  SDL_Renderer* r = presenter_->renderer();
  if (!data || data->CmdListsCount == 0) return;
  float scale_x = data->FramebufferScale.x, scale_y = data->FramebufferScale.y;
  SDL_RenderSetScale(r, scale_x, scale_y);
  ImVec2 origin = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* vtx = list->VtxBuffer.Data;
    const ImDrawIdx* idx = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        cmd.UserCallback(list, &cmd);
        continue;
      }
      SDL_Rect clip{int(cmd.ClipRect.x - origin.x), int(cmd.ClipRect.y - origin.y),
                    int(cmd.ClipRect.z - cmd.ClipRect.x), int(cmd.ClipRect.w - cmd.ClipRect.y)};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(r, &clip);
      const ImDrawVert* v = vtx + cmd.VtxOffset;
      SDL_RenderGeometryRaw(r, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x,
                            int(sizeof(ImDrawVert)), reinterpret_cast<const SDL_Color*>(&v->col),
                            int(sizeof(ImDrawVert)), &v->uv.x, int(sizeof(ImDrawVert)),
                            list->VtxBuffer.Size - int(cmd.VtxOffset), idx + cmd.IdxOffset,
                            int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
    }
  }
  SDL_RenderSetClipRect(r, nullptr);
  SDL_RenderSetScale(r, 1.0f, 1.0f);
}

}  // namespace rex::ui
